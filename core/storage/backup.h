#pragma once
// The backup file: a plain JSON document stamped with its export time and a
// checksum, sealed in an encrypted envelope whenever the vault is open.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/patient_record.h"
#include "storage/vault_session.h"
#include "support/iso_time.h"
#include "support/json.h"
#include "support/result.h"

namespace genogram::storage {

inline constexpr int kBackupVersion = 6;

// The plain document of a record, without exportedAt and checksum, members
// in the stored order.
Json backupDocument(const PatientRecord& record);
// Adds exportedAt = the given time and the checksum, last.
Json stampBackup(Json document, support::Millis now);
// 32-bit FNV-1a over the UTF-16 code units of a text, 8 lower-case hex digits.
std::string backupChecksum(std::string_view text);
// The compact text hashed: every top-level member but checksum and exportedAt.
std::string canonicalBackupText(const Json& document);

enum class ChecksumStatus { absent, ok, mismatch };
ChecksumStatus checkBackupChecksum(const Json& document);
const char* checksumWord(ChecksumStatus status);

// The text of an export: the indented plain text.
std::string plainBackupText(const PatientRecord& record, support::Millis now);

// The text to write: the envelope while unlocked, the plain text when no vault
// exists; refused while locked (or while the vault's state is not known).
Result<std::string> sealBackupText(const std::string& plainText, const VaultSession& session);

bool isEncryptedBackup(const Json& value);
// An envelope of a newer release (app vuvezoduzo, vault above 2).
bool isNewerEnvelope(const Json& value);

// Asks the user for the file's password; nothing when cancelled.
using PasswordPrompt = std::function<std::optional<std::string>()>;

// The decrypted plain text, byte for byte as it was sealed. Tries the open
// session first (a backup of this vault opens without a question), then asks
// for the password; a typed recovery code opens the envelope's recovery slot.
// Fails with coffre.err.importChiffre (no password) or coffre.err.dechiffrement.
// The text is not parsed here: its reader does that once, with its limits.
Result<std::string> openBackupText(const Json& envelope, const VaultSession& session,
                                   const PasswordPrompt& askPassword);

// File names.
std::string manualExportFileName(support::Millis now);                  // UTC date
std::string siblingSafetyCopyFileName(int year, int month, int day, int hour, int minute);

}  // namespace genogram::storage
