#pragma once
// The automatic backup folder: its setting, the state derived from it, and
// the name of each record's file in it. The state is read again at every use
// (the folder may have been unplugged or moved since); what cannot be read
// from the disk, whether the folder took the last copy, is remembered by the
// caller and handed in.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/record_store.h"
#include "support/json.h"
#include "support/result.h"

namespace genogram::storage {

// `unsupported` and `needs-permission` belong to hosts where folder access
// is granted by someone else; this program never produces them, the badge
// and the settings still know them.
enum class AutoBackupKind { off, ready, unsupported, needsPermission };

struct AutoBackupState {
    AutoBackupKind state = AutoBackupKind::off;
    std::optional<std::string> nativePath;  // the setting's folder, when one is set
    std::string folderName;
    // The folder exists but refused the last copy (full, read-only, gone
    // under a mount point): kept until a copy is written again.
    std::optional<std::string> writeFailure;
    // Set when the setting could not be read or changed as asked.
    std::optional<Failure> failure;

    bool ready() const { return state == AutoBackupKind::ready; }
    // Ready and taking the copies.
    bool working() const { return ready() && !writeFailure; }
};

const char* autoBackupWord(AutoBackupKind kind);

// The last non-empty segment of the path, split on / and \; the whole path
// when there is none.
std::string backupFolderName(std::string_view path);

// The setting's folder path; nothing for a value that holds no path.
std::optional<std::string> backupFolderPath(const Json& setting);
Json backupFolderSetting(std::string_view path);

// vuvezoduzo-<name>-<id tail>.json: the names folded to ASCII letters and
// digits joined by hyphens ("sans-nom" when nothing is left), then the last
// six letters or digits of the record id ("x" when there are none).
std::string autoBackupFileName(std::string_view id, std::string_view firstName,
                               std::string_view lastName);
// The name part alone.
std::string autoBackupNamePart(std::string_view firstName, std::string_view lastName);

// Whether a path names an existing folder (a file is not a folder).
using FolderProbe = std::function<bool(const std::string& path)>;
// The last write failure remembered for a folder path, if any.
using FailureMemory = std::function<std::optional<std::string>(const std::string& path)>;

// Off without a setting, when it cannot be read or when its folder cannot be
// found (the setting stays: the folder counts again once it is back).
AutoBackupState readAutoBackupState(RecordStore& store, const FolderProbe& isFolder,
                                    const FailureMemory& lastFailure = {});

}  // namespace genogram::storage
