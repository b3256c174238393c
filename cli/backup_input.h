#pragma once
// Backup files as the command line reads them: through the program's one
// backup reader, with the command line's own caps and answers.
#include <optional>
#include <string>

#include "storage/backup_import.h"

namespace genogram::cli {

// A backup file may exceed the content's limit by its envelope: the document
// is written inside it again, escaped or sealed and encoded. The content
// itself keeps the import's limit.
inline constexpr std::size_t kMaxBackupFileBytes = 3 * document::kMaxImportBytes;

// The caps of the command line's readers: a file up to kMaxBackupFileBytes
// whose content stays within the import's limit.
storage::BackupReadOptions commandLineReading(storage::BackupReader reader);

// Loads FILE ("-": standard input) into `reading`; false, with the refusal
// printed, when it cannot be read or is too large.
bool loadBackupInput(storage::BackupImport& reading, const std::string& path);

// Reads the loaded file, answering a password question with `password`
// (none: the question is refused as a cancelled prompt).
const storage::BackupRead& readBackupInput(storage::BackupImport& reading,
                                           const storage::VaultSession& session,
                                           const std::optional<std::string>& password);

// The line printed for a refusal: the reader's message, and the reason
// behind a generic one (a wrong password, a missing one).
std::string refusalText(const storage::BackupRead& read);

}  // namespace genogram::cli
