#pragma once
// How the home screen names its records and when it asks for the recovery
// code again.
#include <optional>
#include <string>
#include <string_view>

#include "notation/dates.h"
#include "storage/patient_record.h"
#include "support/iso_time.h"

namespace genogram::screens {

// "Camille Exemple", or "C. E." in initials mode; "Sans nom" when both
// names are blank.
std::string recordDisplayName(const storage::RecordSummary& record, bool initials);
// The round badge's letter: the first character of the first name, else of
// the last name, in upper case; "?" when both are blank.
std::string recordBadgeLetter(const storage::RecordSummary& record);
// "46 ans", "~46 ans", the birth date as typed, or the no-date text.
std::string recordAgeLine(const storage::RecordSummary& record, const notation::CalendarDay& today);

// The half-yearly check of the recovery code.
inline constexpr support::Millis kRecoveryCheckPeriod = 182LL * 86400000LL;
struct RecoveryCheckTiming {
    bool due = true;
    std::optional<long long> days;  // whole days since the last check, when one is known
};
// A missing or unreadable date is due; so is a date later than now, which
// would otherwise postpone the check for as long as the clock was ahead.
RecoveryCheckTiming recoveryCheckTiming(std::optional<std::string_view> lastCheck,
                                        support::Millis now);

}  // namespace genogram::screens
