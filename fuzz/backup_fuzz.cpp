// Feeds arbitrary bytes through the backup reader as a restore or an import
// sees them: the envelope (with an open vault, so sealed files are tried
// against its key), the checksum, the content check and the version, then
// the record a restore builds. Every record built that way must come back
// whole through the program's own export and reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/backup.h"
#include "storage/backup_import.h"
#include "storage/restore.h"
#include "storage/vault_session.h"

using namespace genogram;
using namespace genogram::storage;

namespace {

const VaultSession& session() {
    static const VaultSession s = [] {
        VaultSession v;
        SecureBytes key(kKeyBytes);
        for (std::size_t i = 0; i < key.size(); ++i) key.data()[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
        v.start(std::move(key), VaultConfig{});
        return v;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The user cancels the password question: only the open vault's key is tried.
    const BackupReadOptions restore{BackupReader::restore, kMaxRestoreBytes, 0};
    BackupRead reading = readBackup(text, restore, session());
    if (!reading.content) return 0;
    const PatientRecord record = recordFromBackup(*reading.content, std::move(*reading.document));

    // What the program writes of that record, sealed, opens again as a sound backup.
    const auto sealed = sealBackupText(plainBackupText(record, 1'700'000'000'000), session());
    if (!sealed.ok()) std::abort();
    const BackupRead back = readBackup(sealed.value(), restore, session());
    if (!back.content || back.needsPassword || !back.steps.empty() || back.checksum != ChecksumStatus::ok) std::abort();
    return 0;
}
