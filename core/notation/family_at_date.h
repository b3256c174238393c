#pragma once
// The family as it stood at a chosen date: a derived document for drawing
// and reading, never stored. Everyone keeps the place the full drawing gives
// them, so two years compare by eye; nothing is laid out again.
//
// A typed date is placed on the calendar the way the program sorts dates:
// «vers 1980» counts as 1980, «avant 1980» as 1979 and «après 1980» as 1981;
// a missing month or day takes the start of the year or month. Something
// dated inside the chosen period has happened by it (a birth in 1992 is in
// «the family in 1992», a death in 1992 too).
#include <string>
#include <vector>

#include "document/document.h"
#include "notation/dates.h"

namespace genogram::notation {

struct FamilyAtDate {
    PartialDate when;                     // the date asked for
    document::GenogramDocument document;  // the family as it stood; same ids, same positions
    // Persons without a readable birth date: kept, for the drawing to mark.
    std::vector<std::string> undatedPersons;
    // Partner links of couples whose state at the date the dates cannot
    // settle: no readable union date and no child by the date, or a
    // separation or divorce without its date. Kept as recorded.
    std::vector<std::string> undatedLinks;
    int hiddenPersons = 0;  // born after the date
    // The day ages are drawn at: the end of the chosen period, or today when
    // the period reaches it.
    CalendarDay ageDay;
};

// The last day of the period a date names (a year: 31 December).
CalendarDay periodEnd(const PartialDate& when);

// Whether what the text dates had happened by the end of the period; none
// when the text is empty or not a readable date.
std::optional<bool> happenedBy(std::string_view dateText, const PartialDate& when);

// The year of the earliest readable birth date (placed as above), where a
// year slider starts; none when no birth is dated.
std::optional<int> earliestBirthYear(const document::GenogramDocument& doc);

// Persons born after the date go with their links (and the union points
// left without a couple or a child); persons who died after it are alive (a
// death without a readable date stays as recorded);
// couples stand as their dates say; events and relations after it go;
// households stay. Manual ages are dropped when the date lies before today
// (they were typed for today), unless the period reaches today.
FamilyAtDate familyAt(const document::GenogramDocument& doc, const PartialDate& when,
                      const CalendarDay& today = todayLocal());

// «La famille en 1992» («The family in 1992»): the heading of a drawing at a date.
std::string familyAtHeading(const PartialDate& when);
// «2 personnes sans date de naissance sont gardées à leur place.»; empty for none.
std::string undatedPersonsNote(const FamilyAtDate& at);

// The couples' lines as drawn at a date: an undated couple's missing date
// reads «?» on its line («m ?», «m 1975 — d ?»). For drawing only.
std::vector<document::LinkPtr> withUndatedCouplesMarked(const std::vector<document::LinkPtr>& links,
                                                      const std::vector<std::string>& undatedLinks);

// The drawing options of the family at a date: its ages, its marks, its title.
struct ExportOptions;
void applyFamilyAtDate(ExportOptions& options, const FamilyAtDate& at);

}  // namespace genogram::notation
