// Backup files from the command line: checking, sealing and opening them.
#include <iostream>
#include <memory>

#include "cli_common.h"
#include "backup_input.h"
#include "document_io.h"
#include "password_file.h"
#include "commands.h"
#include "document/validation.h"
#include "i18n/translate.h"
#include "storage/backup.h"
#include "storage/vault_config.h"
#include "support/js_number.h"
#include "support/json_parse.h"
#include "support/json_text.h"

namespace genogram::cli {

namespace {

constexpr const char* kCheckHelp =
    "Usage: duradozedi-cli check FILE [--password-file P] [--lang fr|en]\n"
    "Checks a backup or genogram file as an import does. Prints 'checksum: absent|ok|mismatch',\n"
    "'version: N' when the file comes from a newer version, then 'validation: ok'. An encrypted\n"
    "file is opened with the password in P. A refused file prints the reason on standard error\n"
    "and exits 1.\n";
constexpr const char* kSealHelp =
    "Usage: duradozedi-cli seal FILE --password-file P [-o OUT]\n"
    "Writes an encrypted backup of a plain one: a fresh master key seals the text byte for\n"
    "byte, and a key slot for the password in P wraps the master key.\n";
constexpr const char* kOpenHelp =
    "Usage: duradozedi-cli open FILE --password-file P [-o OUT] [--lang fr|en]\n"
    "Writes the plain text of an encrypted backup, byte for byte as it was sealed.\n";

// Without the option there is no value, and an encrypted file is then refused for want of a
// password.
std::optional<std::string> passwordFrom(const Arguments& args) {
    const auto path = args.get("--password-file");
    if (!path) return std::nullopt;
    // The caller wipes this copy once used; the file's own goes with `secret`.
    const SecretText secret = readPasswordFile(*path);
    return secret.text();
}

// Puts the translated reason inside the general import failure message. A failure without a key
// gets the same message as a file of the wrong kind.
std::string failureText(const Failure& f) {
    if (f.key.empty()) return i18n::translate("imports.pasUnVuvezoduzo");
    return i18n::translate("imports.echec", {{"motif", i18n::translate(f.key)}});
}

}  // namespace

// FILE is loaded before the password file is read, so an unreadable FILE is refused first. The
// checksum and version lines may be printed even for a file that is then refused: only the
// validation line and the exit status mean that it passed.
int runCheck(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--lang", "--password-file"}, {});
    if (args.help) {
        std::cout << kCheckHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("check takes exactly one FILE");
    applyLanguage(args);
    // Read as the import into an open record reads it.
    storage::BackupImport reading(commandLineReading(storage::BackupReader::import));
    if (!loadBackupInput(reading, args.positional[0])) return kRefused;
    // Never started, so it brings no key: an encrypted file can be opened only with the password
    // given.
    const storage::VaultSession noVault;
    std::optional<std::string> password = passwordFrom(args);
    const storage::BackupRead& read = readBackupInput(reading, noVault, password);
    if (password) wipeText(*password);
    // A file stopped before its checks has no checksum to speak of.
    if (read.checked) std::cout << "checksum: " << storage::checksumWord(read.checksum) << '\n';
    if (read.newerVersion) {
        std::cout << "version: " << support::jsNumberToString(*read.newerVersion) << '\n';
    }
    if (read.refusal()) return refuse(refusalText(read));
    std::cout << "validation: ok\n";
    return kDone;
}

// Makes a vault for this one file: makeVault turns the password into a master key and a config,
// the session takes both over, and sealBackupText seals the text under that session. The password
// is wiped once the vault exists.
int runSeal(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--password-file", "-o", "--lang"}, {});
    if (args.help) {
        std::cout << kSealHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("seal takes exactly one FILE");
    const auto passwordFile = args.get("--password-file");
    if (!passwordFile) throw UsageError("--password-file is required");
    applyLanguage(args);
    auto text = readImportFile(args.positional[0]);
    if (!text) return kRefused;
    // Parsed only to check the kind of file. What gets sealed is the text itself, so its spacing
    // and key order survive.
    const auto parsed = support::parseJson(*text);
    if (!parsed.value || !parsed.value->is_object() || storage::isEncryptedBackup(*parsed.value)) {
        return refuse(i18n::translate("imports.pasUnVuvezoduzo"));
    }
    SecretText password = readPasswordFile(*passwordFile);
    storage::NewVault fresh = storage::makeVault(password.text(), false);
    password.wipe();
    storage::VaultSession session;
    // Moves the key and the config out of fresh, which must not be used after this line.
    session.start(std::move(fresh.masterKey), std::move(fresh.config));
    auto sealed = storage::sealBackupText(*text, session);
    // Comes before the result is tested, so that the session is locked on the refusal path too.
    session.lock();
    if (!sealed.ok()) return refuse(failureText(sealed.failure()));
    writeOutput(args, sealed.value());
    return kDone;
}

// Uses the import object only to load FILE within the caps, then opens the envelope itself, since
// the output is the sealed text and not a record read from it. A plain backup is refused.
int runOpen(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--password-file", "-o", "--lang"}, {});
    if (args.help) {
        std::cout << kOpenHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("open takes exactly one FILE");
    if (!args.get("--password-file")) throw UsageError("--password-file is required");
    applyLanguage(args);
    storage::BackupImport reading(commandLineReading(storage::BackupReader::import));
    if (!loadBackupInput(reading, args.positional[0])) return kRefused;
    const auto parsed = support::parseJson(reading.loadedText());
    if (!parsed.value || !storage::isEncryptedBackup(*parsed.value)) {
        return refuse(i18n::translate("imports.pasUnVuvezoduzo"));
    }
    const storage::VaultSession noVault;
    std::optional<std::string> password = passwordFrom(args);
    // The callback reads password by reference, so the wipe has to wait until openBackupText has
    // returned.
    auto plain = storage::openBackupText(*parsed.value, noVault, [&] { return password; });
    if (password) wipeText(*password);
    if (!plain.ok()) return refuse(failureText(plain.failure()));
    // What opens must be a document: anything else was altered.
    if (!support::parseJson(plain.value()).value) return refuse(failureText(Failure{"coffre.err.dechiffrement", {}}));
    // The cap at loading covered the envelope too and was three times the content's limit; the
    // opened text is held to the limit itself.
    if (auto tooLarge = sizeRefusal(plain.value().size())) return refuse(*tooLarge);
    // A line feed added here would make the output differ from the text that was sealed.
    writeOutputExact(args, plain.value());
    return kDone;
}

}  // namespace genogram::cli
