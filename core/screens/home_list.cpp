/*
 * Turns a record summary into the texts a row of the home screen shows, and decides when the
 * recovery code is due for another check. The naming functions trim what was typed and fall back
 * step by step when a part is blank. They read no clock and no store: the caller passes in today's
 * date, the current time and the last check.
 */
#include "screens/home_list.h"

#include "i18n/translate.h"
#include "storage/anonymize.h"
#include "support/text.h"
#include "support/utf16.h"

namespace genogram::screens {

namespace {

std::string firstCharacterUpper(std::string_view text) {
    const std::string trimmed = support::jsTrim(text);
    if (trimmed.empty()) return {};
    return support::jsToUpperCase(support::firstCodePoint(trimmed));
}

}  // namespace

std::string recordDisplayName(const storage::RecordSummary& record, bool initials) {
    std::string name;
    if (initials) {
        // Trimming the joined text drops the space left over when one name is blank, so a lone
        // "Ana" gives "A." without a trailing space.
        name = support::jsTrim(storage::initialOf(record.firstName) + " " + storage::initialOf(record.lastName));
    } else {
        name = support::jsTrim(record.firstName + " " + record.lastName);
    }
    return name.empty() ? i18n::translate("notation.sansNom") : name;
}

std::string recordBadgeLetter(const storage::RecordSummary& record) {
    std::string letter = firstCharacterUpper(record.firstName);
    if (letter.empty()) letter = firstCharacterUpper(record.lastName);
    return letter.empty() ? std::string("?") : letter;
}

std::string recordAgeLine(const storage::RecordSummary& record, const notation::CalendarDay& today) {
    const auto age = notation::ageLabel(record.birthDate, std::nullopt, "", today);
    if (age) return i18n::translate("accueil.dossiers.age", {{"age", *age}});
    if (!support::jsTrim(record.birthDate).empty()) return record.birthDate;
    return i18n::translate("accueil.dossiers.sansDate");
}

RecoveryCheckTiming recoveryCheckTiming(std::optional<std::string_view> lastCheck,
                                        support::Millis now) {
    if (!lastCheck) return {true, std::nullopt};
    const auto when = support::parseIsoTime(*lastCheck);
    if (!when) return {true, std::nullopt};
    // Reports 0 days here, since the subtraction below would give a negative count.
    if (*when > now) return {true, 0};
    const support::Millis elapsed = now - *when;
    // Integer division drops the part day: 181 days and 23 hours gives 181 and not due, while
    // exactly 182 days is due.
    return {elapsed >= kRecoveryCheckPeriod, elapsed / 86400000LL};
}

}  // namespace genogram::screens
