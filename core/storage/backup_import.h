#pragma once
// Reading a backup file back, the one way every reader does it: the home
// screen's restore, the import into the open record and the command line.
// The file's size is checked before a byte is read, then its text is parsed
// (byte order mark, limits that keep a hostile file from exhausting the
// reader), opened when sealed, and checked: checksum, content, version.
//
// The result is either a refusal in the reader's own words, or the questions
// the reader must ask (in order) and the content read. Each caller asks its
// questions its own way: dialogs in the program, flags on the command line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/validation.h"
#include "storage/backup.h"
#include "storage/vault_session.h"
#include "support/json.h"
#include "support/result.h"

namespace genogram::storage {

enum class BackupReader {
    restore,  // a new record from the home screen (or the command line's records import)
    import,   // into the open record (or the command line's check)
};

// The catalogue words of one reader, and what it takes when a file has no
// usable id counter.
struct BackupReaderWords {
    std::string_view passwordPrompt;
    std::string_view checksumQuestion;
    std::string_view contentFailure;  // takes the content check's message...
    std::string_view contentParam;    // ...under this parameter
    std::string_view unreadable;      // every other failure
    std::int64_t defaultNextId;
};
const BackupReaderWords& readerWords(BackupReader reader);

// The home screen's cap: the largest records' backups are a few megabytes;
// far larger is not one of ours, and reading it whole could exhaust the machine.
inline constexpr std::size_t kMaxRestoreBytes = 64ull * 1024 * 1024;

struct BackupReadOptions {
    BackupReader reader = BackupReader::import;
    std::size_t maxFileBytes =
        document::kMaxImportBytes;    // a file this large is read, one byte more is not
    std::size_t maxContentBytes = 0;  // the content's compact text; 0 = no cap of its own
};

// One thing the reader shows, in order: a yes/no question (a "no" ends the
// reading silently) or a refusal (always the last step).
struct BackupStep {
    enum class Kind { ask, refuse };
    Kind kind = Kind::refuse;
    Failure text;  // catalogue key and parameters

    bool operator==(const BackupStep&) const = default;
};

struct BackupRead {
    // Sealed, and the open vault's key does not open it: ask the reader's
    // password prompt, then read again with the answer.
    bool needsPassword = false;
    std::vector<BackupStep> steps;
    // The content and its document (nodes and links normalised, the id
    // counter above every id in use) when no step refuses.
    std::optional<Json> content;
    std::optional<document::GenogramDocument> document;
    // Behind a refusal in the reader's generic words: what went wrong, for
    // the console (a French sentence, never shown), and the catalogue reason
    // when there is one (a wrong password, a cancelled prompt).
    std::string detail;
    std::optional<Failure> reason;
    // What the checks found, for a report: `checked` once the content was
    // read and checked (not when the reading stopped before).
    bool checked = false;
    ChecksumStatus checksum = ChecksumStatus::absent;
    std::optional<std::string> invalid;
    std::optional<double> newerVersion;

    // The refusal, when the reading ends with one.
    const Failure* refusal() const;
    // The refusal is the reader's generic "could not be read".
    bool unreadable(BackupReader reader) const;
};

// The reader's refusal of a file of `bytes` over the cap; none within it.
// Sizes are shown in MiB rounded up, so the size shown always exceeds the cap.
std::optional<Failure> sizeRefusal(std::size_t bytes, std::size_t cap, BackupReader reader);

// The reading of a sealed file whose password prompt was cancelled.
BackupRead passwordRefused(BackupReader reader);
// A reading that failed for a cause outside the file (the reader's generic
// refusal, `detail` for the console).
BackupRead unreadableReading(BackupReader reader, std::string detail);

// Reads a text already in memory (the caps apply to it as to a file).
// `password` is the prompt's answer once needsPassword was seen; an empty
// answer is a cancelled prompt.
BackupRead readBackup(std::string_view text, const BackupReadOptions& options,
                      const VaultSession& session,
                      const std::optional<std::string>& password = std::nullopt);

// The same, staged for a reader that asks its password between two calls:
// the file is loaded once and read again with the answer.
class BackupImport {
public:
    explicit BackupImport(BackupReadOptions options = {}) : options_(options) {}
    BackupImport(const BackupImport&) = delete;
    BackupImport& operator=(const BackupImport&) = delete;
    ~BackupImport();

    // Loads the file at `path` (UTF-8). Its size is checked before it is
    // read, and no more than the cap and one byte is ever read (a file that
    // grows meanwhile, a device that never ends). False when refused.
    bool loadFile(const std::string& path);
    // A text the caller read (standard input): the same cap.
    bool loadText(std::string text);
    // Reads the loaded text; see readBackup.
    const BackupRead& read(const VaultSession& session,
                           const std::optional<std::string>& password = std::nullopt);

    const BackupRead& result() const { return result_; }
    BackupRead& result() { return result_; }
    const BackupReadOptions& options() const { return options_; }
    // The loaded text, for a reader that needs it as it is (the command line's open).
    const std::string& loadedText() const { return text_; }

private:
    BackupReadOptions options_;
    std::string text_;
    bool loaded_ = false;
    BackupRead result_;
};

}  // namespace genogram::storage
