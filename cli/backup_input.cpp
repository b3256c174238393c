/*
 * Loads a backup from a file or standard input, reads it and words the refusals. A caller sets the
 * caps with commandLineReading, then loads, then reads, and asks refusalText for the line to
 * print. Loading prints its own refusal, while reading leaves its outcome in the import object for
 * the caller to judge.
 */
#include "backup_input.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "cli_common.h"
#include "document_io.h"
#include "i18n/translate.h"

namespace genogram::cli {

storage::BackupReadOptions commandLineReading(storage::BackupReader reader) {
    return {reader, kMaxBackupFileBytes, document::kMaxImportBytes};
}

bool loadBackupInput(storage::BackupImport& reading, const std::string& path) {
    if (path == "-") {
        std::string text;
        try {
            // Never more than one byte past the cap: standard input may never end.
            text = readInput(path, reading.options().maxFileBytes);
        } catch (const std::exception&) {
            refuse(unreadableFileMessage(path));
            return false;
        }
        if (reading.loadText(std::move(text)))
            return true;
    } else {
        std::error_code error;
        // The overload with an error code does not throw: a path that cannot be examined counts as
        // missing and gets the same message.
        if (!std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())),
                                     error)) {
            refuse(unreadableFileMessage(path));
            return false;
        }
        if (reading.loadFile(path))
            return true;
    }
    refuse(refusalText(reading.result()));
    return false;
}

const storage::BackupRead& readBackupInput(storage::BackupImport& reading,
                                           const storage::VaultSession& session,
                                           const std::optional<std::string>& password) {
    const storage::BackupRead& first = reading.read(session);
    if (!first.needsPassword)
        return first;
    // An empty password counts as none. The refusal is stored as the result, so that
    // reading.result() agrees with the reference returned here.
    if (!password || password->empty()) {
        reading.result() = storage::passwordRefused(reading.options().reader);
        return reading.result();
    }
    return reading.read(session, password);
}

std::string refusalText(const storage::BackupRead& read) {
    const Failure* refusal = read.refusal();
    if (refusal == nullptr)
        return {};
    std::string line = failureMessage(*refusal);
    if (read.reason)
        line += " (" + failureMessage(*read.reason) + ")";
    return line;
}

}  // namespace genogram::cli
