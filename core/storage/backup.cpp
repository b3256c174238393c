/*
 * Builds, stamps, seals and reopens the text of a backup. On export a record becomes a JSON
 * document, gains its time and checksum, is indented and, when the session holds a key, is
 * encrypted into an envelope carrying the slots that give the key back. On import the envelope
 * tests pick the route, openBackupText returns the decrypted text, and the checksum is recomputed
 * over the same canonical form that stamping hashed. The functions share no state, but stamping
 * has to come before sealing because the checksum lies inside the encrypted text.
 */
#include "storage/backup.h"

#include <openssl/crypto.h>

#include <chrono>
#include <cstdio>

#include "document/document_json.h"
#include "document/validation.h"
#include "storage/vault_config.h"
#include "support/base64.h"
#include "support/json_parse.h"
#include "support/json_text.h"
#include "support/utf16.h"

namespace genogram::storage {


Json backupDocument(const PatientRecord& r) {
    Json j = Json::object();
    j["version"] = kBackupVersion;
    j["patientId"] = r.id;
    // The index person's identity is the authority; the record's copies stand in without one.
    const document::Identity* identity = nullptr;
    // The first person flagged as patient wins. The pointer leads into r.document, so it is valid
    // only as long as r is.
    for (const auto& n : r.document.nodes) {
        if (const auto* p = n->person(); p != nullptr && p->metadata.isPatient) {
            identity = &p->metadata.identity;
            break;
        }
    }
    // The choice is made once for all three members: when an index person exists, a blank name
    // there is exported blank and not filled from the record.
    j["firstName"] = identity != nullptr ? identity->firstName : r.firstName;
    j["lastName"] = identity != nullptr ? identity->lastName : r.lastName;
    j["birthDate"] = identity != nullptr ? identity->birthDate : r.birthDate;
    document::writeDocumentInto(j, r.document);
    return j;
}

std::string canonicalBackupText(const Json& document) {
    if (!document.is_object()) return support::toJsonText(document);
    Json copy = Json::object();
    // Only top-level names are skipped, so a nested member called "checksum" still counts in the
    // hash.
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key() == "checksum" || it.key() == "exportedAt") continue;
        copy[it.key()] = it.value();
    }
    return support::toJsonText(copy);
}

std::string backupChecksum(std::string_view text) {
    // The FNV offset basis, which is also the result for an empty text: "811c9dc5". The unsigned
    // 32-bit product wraps, as FNV needs.
    std::uint32_t h = 2166136261u;
    for (char16_t unit : support::toUtf16(text)) {
        // XOR comes before the product, as FNV-1a requires. Each UTF-16 unit goes in whole, so a
        // character above U+FFFF takes two rounds and accented text can hash differently than it
        // would byte by byte.
        h ^= unit;
        h *= 16777619u;
    }
    // Eight digits and the terminator; the zero padding keeps the length fixed for small values.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", h);
    return buf;
}

Json stampBackup(Json document, support::Millis now) {
    // The hash skips both members anyway. Erasing them lets a document that was already stamped
    // take them at its end again.
    document.erase("exportedAt");
    document.erase("checksum");
    const std::string sum = backupChecksum(canonicalBackupText(document));
    document["exportedAt"] = support::formatIsoTime(now);
    document["checksum"] = sum;
    return document;
}

ChecksumStatus checkBackupChecksum(const Json& document) {
    if (!document.is_object()) return ChecksumStatus::absent;
    const auto it = document.find("checksum");
    // A checksum that is not a string counts as absent, not as a mismatch. The comparison below is
    // exact, so upper-case digits would not match.
    if (it == document.end() || !it->is_string()) return ChecksumStatus::absent;
    return backupChecksum(canonicalBackupText(document)) == it->get_ref<const std::string&>()
               ? ChecksumStatus::ok
               : ChecksumStatus::mismatch;
}

const char* checksumWord(ChecksumStatus status) {
    switch (status) {
        case ChecksumStatus::absent: return "absent";
        case ChecksumStatus::ok: return "ok";
        case ChecksumStatus::mismatch: return "mismatch";
    }
    return "absent";
}

std::string plainBackupText(const PatientRecord& record, support::Millis now) {
    return support::toIndentedJsonText(stampBackup(backupDocument(record), now));
}

Result<std::string> sealBackupText(const std::string& plainText, const VaultSession& session) {
    // Having no key is not enough to write plain text: mustSeal has to say no as well.
    if (!session.hasKey()) {
        if (session.mustSeal()) return Failure{"coffre.err.exportVerrouille", {}};
        return plainText;
    }
    // The text is sealed with the session's own key. The slots and the iteration count written
    // below let openBackupText recover that key from a password or recovery code, so the file
    // opens without this vault's configuration.
    const SealedText sealed = seal(session.key(), plainText);
    const VaultConfig& c = session.config();
    Json envelope = Json::object();
    envelope["app"] = "vuvezoduzo";
    envelope["vault"] = 2;
    envelope["kdf"] = Json{{"iterations", c.iterations}};
    envelope["password"] = slotToJson(c.password);
    envelope["iv"] = sealed.iv;
    envelope["data"] = sealed.data;
    if (c.recovery) envelope["recovery"] = slotToJson(*c.recovery);
    return support::toIndentedJsonText(envelope);
}

bool isEncryptedBackup(const Json& value) {
    if (!value.is_object()) return false;
    const auto vault = value.find("vault");
    const auto data = value.find("data");
    // Compared as a number, so 2 and 2.0 both pass while 1.5 does not.
    return vault != value.end() && vault->is_number() &&
           (vault->get<double>() == 1 || vault->get<double>() == 2) && data != value.end() &&
           data->is_string();
}

// Does not look at the data member, so an envelope with another layout is still recognised. No
// value satisfies both this test and isEncryptedBackup.
bool isNewerEnvelope(const Json& value) {
    if (!value.is_object()) return false;
    const auto app = value.find("app");
    const auto vault = value.find("vault");
    return app != value.end() && *app == "vuvezoduzo" && vault != value.end() &&
           vault->is_number() && vault->get<double>() > 2;
}

Result<std::string> openBackupText(const Json& envelope, const VaultSession& session,
                                   const PasswordPrompt& askPassword) {
    const Failure wrong{"coffre.err.dechiffrement", {}};
    // The default stands in only for an absent member; one of another type makes value() throw,
    // which readBackup turns into an unreadable result.
    const SealedText body{envelope.value("iv", std::string()), envelope.value("data", std::string())};
    // Failing here is no error: the file may come from another vault, so the password is tried
    // next.
    if (session.hasKey()) {
        // The tag proves the key: what the text holds is its reader's concern.
        if (auto text = open(session.key(), body)) return std::move(*text);
    }
    std::optional<std::string> password = askPassword ? askPassword() : std::nullopt;
    // The typed password (and its recovery-code form) is wiped once used.
    struct Wipe {
        std::string* text;
        // Running in the destructor covers each return below, and OPENSSL_cleanse is not dropped
        // as a dead store.
        ~Wipe() {
            if (text != nullptr) OPENSSL_cleanse(text->data(), text->size());
        }
    };
    // Declared after the password so that it is destroyed first, while the string it points to
    // still exists.
    const Wipe wipePassword{password ? &*password : nullptr};
    if (!password || password->empty()) return Failure{"coffre.err.importChiffre", {}};
    const Json kdf = envelope.value("kdf", Json::object());
    const auto iterations = iterationsFromJson(kdf.is_object() ? kdf.value("iterations", Json()) : Json());
    if (!iterations) return wrong;

    std::optional<std::string> text;
    const double vault = envelope.value("vault", Json(0)).get<double>();
    if (vault == 2) {
        std::optional<SecureBytes> master;
        if (auto slot = slotFromJson(envelope.value("password", Json()))) {
            master = openKeySlot(*password, *slot, *iterations);
        }
        // A typed recovery code opens the slot the file carries for it.
        std::string normalised = normalizeRecoveryCode(*password);
        const Wipe wipeCode{&normalised};
        // Reached only when the password slot did not open, and only for a text as long as a
        // recovery code, which spares an ordinary wrong password a second slot attempt.
        if (!master && normalised.size() == kRecoveryLength) {
            if (auto slot = slotFromJson(envelope.value("recovery", Json()))) {
                master = openKeySlot(normalised, *slot, *iterations);
            }
        }
        if (master) text = open(*master, body);
    } else {
        // Vault 1 has no slots: the key comes straight from the password and the salt, so a
        // recovery code cannot open it.
        const auto salt = support::base64Decode(kdf.value("salt", std::string()));
        if (salt) text = open(deriveKey(*password, *salt, *iterations), body);
    }
    // A wrong password, an unusable slot or salt and a damaged body all end in the same message.
    if (!text) return wrong;
    return std::move(*text);
}

std::string manualExportFileName(support::Millis now) {
    // The first ten characters of the ISO time are YYYY-MM-DD.
    return "vuvezoduzo-" + support::formatIsoTime(now).substr(0, 10) + ".json";
}

std::string siblingSafetyCopyFileName(int year, int month, int day, int hour, int minute) {
    // With the usual digit widths the name takes 56 characters and a terminator; snprintf would
    // cut a longer one to fit.
    char buf[64];
    std::snprintf(buf, sizeof buf, "vuvezoduzo-avant-migration-fratrie-%04d-%02d-%02d-%02dh%02d.json",
                  year, month, day, hour, minute);
    return buf;
}

}  // namespace genogram::storage
