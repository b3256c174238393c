/*
 * Turns a backup text or file into a reading that says what can be done with it. BackupImport
 * keeps the text and the last result: loadFile checks the size, reads the bytes and passes them to
 * loadText, after which read can run repeatedly on the same text, for instance with a password
 * once needsPassword came back. readBackup parses, then readParsed opens an envelope if there is
 * one and checks size, checksum, structure and version in that order. Questions and refusals are
 * collected as steps, and the document is filled only when nothing was refused.
 */
#include "storage/backup_import.h"

#include <openssl/crypto.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "document/document_json.h"
#include "i18n/translate.h"
#include "storage/import_size.h"
#include "support/js_number.h"
#include "support/json_parse.h"
#include "support/json_text.h"

namespace genogram::storage {

namespace {

// The values are positional and must follow the field order of BackupReaderWords. The closing
// number is what readParsed hands to readDocument as defaultNextId.
constexpr BackupReaderWords kRestoreWords{
    "accueil.restaurer.motDePasse", "accueil.restaurer.sommeFausse",
    "accueil.restaurer.echec",      "detail",
    "accueil.restaurer.illisible",  2,
};
constexpr BackupReaderWords kImportWords{
    "imports.motDePasse",      "imports.sommeFausse",
    "imports.echec",           "motif",
    "imports.pasUnVuvezoduzo", 1,
};

// Bounds of the reader itself, just past the content checks' limits: a file
// within those reads whole and gets the content check's precise message, and
// nothing deeper or larger is ever built (the parser is iterative, so nesting
// never reaches the call stack). No bound on text length: a sealed file's
// `data` is the whole document.
support::JsonLimits readerLimits() {
    support::JsonLimits limits;
    limits.maxDepth = document::ValidationLimits::depth + 8;
    limits.maxValues = 4 * document::ValidationLimits::values;
    return limits;
}

std::string text(std::string_view s) {
    return std::string(s);
}

BackupRead refused(Failure message, std::string detail,
                   std::optional<Failure> reason = std::nullopt) {
    // The single refuse step is what refusal() finds at the back of the list; the technical detail
    // travels beside the message.
    BackupRead out;
    out.steps.push_back({BackupStep::Kind::refuse, std::move(message)});
    out.detail = std::move(detail);
    out.reason = std::move(reason);
    return out;
}

BackupRead unreadable(BackupReader reader, std::string detail,
                      std::optional<Failure> reason = std::nullopt) {
    return refused(Failure{text(readerWords(reader).unreadable), {}}, std::move(detail),
                   std::move(reason));
}

Failure contentFailure(BackupReader reader, std::string message) {
    const auto& words = readerWords(reader);
    return Failure{text(words.contentFailure), {{text(words.contentParam), std::move(message)}}};
}

// A text the reader stopped at: the content check's message for its limits
// (deep nesting, too many values), "not readable" for anything else.
BackupRead parseRefusal(BackupReader reader, const support::JsonParseResult& parsed,
                        std::string_view what) {
    if (auto limited = document::limitMessage(parsed.limit)) {
        // contentFailure gets a copy of the message, so the original can still be moved into
        // invalid below. A caller then sees the same shape as after a failed content check.
        BackupRead out = refused(contentFailure(reader, *limited), {});
        out.invalid = std::move(limited);
        return out;
    }
    return unreadable(reader, text(what) + " : " + parsed.error + " (octet " +
                                  std::to_string(parsed.offset) + ")");
}

BackupRead readParsed(Json content, const BackupReadOptions& options, const VaultSession& session,
                      const std::optional<std::string>& password) {
    const BackupReader reader = options.reader;
    // Has to come before the next test: isEncryptedBackup rejects a newer envelope, which would
    // then be validated as if it were a plain document.
    if (isNewerEnvelope(content))
        return unreadable(reader, "enveloppe d’une version plus récente");
    if (isEncryptedBackup(content)) {
        // Records whether openBackupText got as far as wanting a password, which it does not when
        // the session's key opens the file.
        bool asked = false;
        auto plain = openBackupText(content, session, [&]() -> std::optional<std::string> {
            asked = true;
            return password;
        });
        if (!plain.ok()) {
            // A password was wanted and none was given, so the caller is told to ask and read
            // again. When one was given, the failure is final for this reading.
            if (asked && !password) {
                BackupRead out;
                out.needsPassword = true;
                return out;
            }
            return unreadable(reader, i18n::translate(plain.failure().key), plain.failure());
        }
        auto inner = support::parseJson(plain.value(), readerLimits());
        // Wiped before the result is looked at, so the decrypted text does not linger on the
        // failure paths either.
        OPENSSL_cleanse(plain.value().data(), plain.value().size());
        if (!inner.value) {
            // Only a limit keeps its own message; other unparsable text is reported as a failed
            // decryption. The empty label is harmless, since parseRefusal uses it only when no
            // limit was hit.
            if (document::limitMessage(inner.limit))
                return parseRefusal(reader, inner, "");
            const Failure wrong{"coffre.err.dechiffrement", {}};
            return unreadable(reader, i18n::translate(wrong.key), wrong);
        }
        // One layer only: an envelope found inside an envelope is not opened but goes on to the
        // content checks.
        content = std::move(*inner.value);
    }
    // Zero means no bound. The size is that of the compact text, so indentation does not count,
    // and for a sealed file it measures the decrypted document and not the envelope.
    if (options.maxContentBytes != 0) {
        const std::size_t bytes = support::toJsonText(content).size();
        if (auto tooLarge = sizeRefusal(bytes, options.maxContentBytes, reader)) {
            return refused(std::move(*tooLarge), "contenu trop volumineux");
        }
    }

    BackupRead out;
    const auto& words = readerWords(reader);
    // Set at this point only, which tells a reading whose content was checked from one refused
    // earlier.
    out.checked = true;
    out.checksum = checkBackupChecksum(content);
    // A wrong checksum is a question, not a refusal, and the checks go on: a structure error can
    // still follow it in the list.
    if (out.checksum == ChecksumStatus::mismatch) {
        out.steps.push_back({BackupStep::Kind::ask, Failure{text(words.checksumQuestion), {}}});
    }
    out.invalid = document::validateGenogram(content);
    if (out.invalid) {
        out.steps.push_back({BackupStep::Kind::refuse, contentFailure(reader, *out.invalid)});
        return out;
    }
    out.newerVersion = document::newerVersion(content);
    if (out.newerVersion) {
        // Comes after the checksum question when both apply, so a reading can hold two questions
        // in that order.
        out.steps.push_back({BackupStep::Kind::ask,
                             Failure{"imports.versionPlusRecente",
                                     {{"version", support::jsNumberToString(*out.newerVersion)}}}});
    }
    out.document = document::readDocument(content, {words.defaultNextId});
    // Moved only after readDocument has used it; the other way round, the document would be built
    // from an emptied value.
    out.content = std::move(content);
    return out;
}

}  // namespace

const BackupReaderWords& readerWords(BackupReader reader) {
    return reader == BackupReader::restore ? kRestoreWords : kImportWords;
}

const Failure* BackupRead::refusal() const {
    // Looking at the last step is enough, because reading stops as soon as a refusal is added. The
    // pointer leads into steps and is valid only while they stay unchanged.
    if (steps.empty() || steps.back().kind != BackupStep::Kind::refuse)
        return nullptr;
    return &steps.back().text;
}

bool BackupRead::unreadable(BackupReader reader) const {
    const Failure* f = refusal();
    // Compares the message key alone, so a content failure does not count, while an oversized file
    // in the restore reader does.
    return f != nullptr && f->key == readerWords(reader).unreadable;
}

std::optional<Failure> sizeRefusal(std::size_t bytes, std::size_t cap, BackupReader reader) {
    // The cap is inclusive: a text of exactly that many bytes passes.
    if (bytes <= cap)
        return std::nullopt;
    // The home screen tells a file far too large apart from no other unreadable file.
    if (reader == BackupReader::restore)
        return Failure{text(kRestoreWords.unreadable), {}};
    return importSizeRefusal(bytes, cap);
}

BackupRead passwordRefused(BackupReader reader) {
    const Failure cancelled{"coffre.err.importChiffre", {}};
    return unreadable(reader, i18n::translate(cancelled.key), cancelled);
}

BackupRead unreadableReading(BackupReader reader, std::string detail) {
    return unreadable(reader, std::move(detail));
}

BackupRead readBackup(std::string_view text, const BackupReadOptions& options,
                      const VaultSession& session, const std::optional<std::string>& password) {
    const BackupReader reader = options.reader;
    if (auto tooLarge = sizeRefusal(text.size(), options.maxFileBytes, reader)) {
        return refused(std::move(*tooLarge),
                       "fichier trop volumineux (" + std::to_string(text.size()) + " octets)");
    }
    // An absent password and an empty one differ. Without one, a sealed text may answer
    // needsPassword; an empty one is refused here before any parsing, even when the text is not
    // sealed.
    if (password && password->empty())
        return passwordRefused(reader);
    try {
        auto parsed = support::parseJson(text, readerLimits());
        if (!parsed.value)
            return parseRefusal(reader, parsed, "pas du JSON");
        // The value is moved on, so the parsed tree is not duplicated for a large file.
        return readParsed(std::move(*parsed.value), options, session, password);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it must be caught first to keep its own
        // wording. The handler after it also takes the JSON library's type errors, such as an
        // envelope whose iv is a number.
        return unreadable(reader, "mémoire insuffisante");
    } catch (const std::exception& e) {
        return unreadable(reader, e.what());
    }
}

BackupImport::~BackupImport() {
    OPENSSL_cleanse(text_.data(), text_.size());
}

bool BackupImport::loadFile(const std::string& path) {
    // Cleared first so that, after a failing return, read() hands back the refusal stored in
    // result_ and not a reading of the previous text.
    loaded_ = false;
    const std::size_t cap = options_.maxFileBytes;
    // Going through u8string makes the path UTF-8 on every platform, whatever the system code
    // page.
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    // The size first: a file over the cap is refused before a byte is read.
    std::error_code error;
    // A path that is not a regular file, or whose size cannot be read, skips this check; the loop
    // below still holds it to the cap.
    if (std::filesystem::is_regular_file(file, error)) {
        const auto size = std::filesystem::file_size(file, error);
        if (!error) {
            if (auto tooLarge = sizeRefusal(static_cast<std::size_t>(size), cap, options_.reader)) {
                result_ = refused(std::move(*tooLarge),
                                  "fichier trop volumineux (" + std::to_string(size) + " octets)");
                return false;
            }
        }
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        result_ = unreadable(options_.reader, "ouverture du fichier impossible");
        return false;
    }
    try {
        std::string bytes;
        char buffer[65536];
        // Never more than one byte past the cap, whatever the file does meanwhile.
        while (bytes.size() <= cap && in) {
            // The extra byte is what shows that a file is too long. With a cap of 100000 the reads
            // ask for 65536 and then at most 34465 bytes, and a total of 100001 makes loadText
            // refuse.
            in.read(buffer,
                    static_cast<std::streamsize>(std::min(sizeof buffer, cap + 1 - bytes.size())));
            bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
            if (in.gcount() == 0)
                break;
        }
        // Reaching the end sets only the eof and fail bits; bad() singles out a real read error,
        // so a partial text is not taken for the whole file.
        if (in.bad()) {
            result_ = unreadable(options_.reader, "lecture du fichier impossible");
            return false;
        }
        return loadText(std::move(bytes));
    } catch (const std::bad_alloc&) {
        result_ = unreadable(options_.reader, "mémoire insuffisante");
        return false;
    }
}

bool BackupImport::loadText(std::string loaded) {
    // The old text is wiped before the assignment, which could otherwise release its buffer with
    // the content still in it.
    OPENSSL_cleanse(text_.data(), text_.size());
    text_ = std::move(loaded);
    loaded_ = false;
    if (auto tooLarge = sizeRefusal(text_.size(), options_.maxFileBytes, options_.reader)) {
        result_ = refused(std::move(*tooLarge),
                          "fichier trop volumineux (" + std::to_string(text_.size()) + " octets)");
        text_.clear();
        return false;
    }
    loaded_ = true;
    return true;
}

const BackupRead& BackupImport::read(const VaultSession& session,
                                     const std::optional<std::string>& password) {
    // With nothing loaded, the refusal left by the last load is the answer.
    if (!loaded_)
        return result_;
    // Each call starts again from the kept text, so a first read without a password can be
    // followed by one with it. The returned reference shows the new result after the next call.
    result_ = readBackup(text_, options_, session, password);
    return result_;
}

}  // namespace genogram::storage
