#pragma once
// The person symbol in the clinical notation, the household frames and the
// attachment geometry: where on a symbol's outline a line starts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "notation/dates.h"
#include "notation/display_list.h"

namespace genogram::notation {

inline constexpr const char* kInk = "#1f2937";
inline constexpr const char* kWhite = "#ffffff";
inline constexpr const char* kGrey = "#6b7280";
inline constexpr const char* kTeal = "#0f766e";
inline constexpr double kOutlineWidth = 2.5;
inline constexpr double kPersonWidth = 80;   // measured size used everywhere
inline constexpr double kPersonHeight = 95;
inline constexpr double kUnionSize = 24;

// The outline of a lived gender at an inset inside the 60 × 60 box.
Primitive genderShape(std::string_view gender, double inset, Style style);

// The symbol in its 60 × 60 box, back to front: patient outline, gender
// shape, clinical tint (clipped, clip id "clin-" + node id), assigned gender,
// death cross — or the life symbol alone.
std::vector<Primitive> personSymbol(const document::PersonNode& person);

// --- Attachment geometry ----------------------------------------------------------

std::optional<double> outlineHalfWidth(std::string_view gender, double dy);
double sideAttachX(double x, std::string_view gender, std::string_view side, double dy,
                   std::string_view lifeSymbol);
Point topPoint(double x, double y, std::string_view lifeSymbol);
Point bottomPoint(double x, double y, std::string_view lifeSymbol);
// A side handle of a non-couple line, 16 below the centre.
Point sideHandlePoint(double x, double y, std::string_view gender, std::string_view side,
                      std::string_view lifeSymbol);
std::string coupleSide(double xPerson, double xUnionCentre);
double coupleAttachY(double yPerson, double yUnionCentre, double offset = 0);
Point coupleStartPoint(double x, double y, std::string_view gender, std::string_view lifeSymbol,
                       double xUnionCentre, double yUnionCentre, double offset = 0);

// --- Household frames ---------------------------------------------------------------

struct HouseholdFrame {
    std::string id;  // "foyer:" + label
    std::string label;
    double x = 0, y = 0, width = 0, height = 0;
};
std::vector<HouseholdFrame> householdFrames(const std::vector<document::NodePtr>& nodes);


// The birth and death labels over the symbol, in the person's box
// coordinates: birth to the left of the middle, death to the right.
inline constexpr double kYearLabelGap = 4;
inline constexpr double kYearLabelSize = 12;
std::vector<Primitive> yearLabels(const document::Identity& identity, const char* colour);
// The light "?" standing where the birth year would, for a person drawn at a
// date that their own dates cannot place.
Primitive undatedMark(const char* colour);

// The age in the middle of the symbol, with a white plate behind it where
// the symbol's middle is drawn on (cross, tint, inner shape). Ages are those
// reached at the given day (the family at a date), today when none.
std::vector<Primitive> ageMark(const document::Identity& identity,
                               const std::optional<CalendarDay>& at = std::nullopt);

// What the canvas adds to a person: the display data of the editor.
struct AnalysisDot {
    std::string libelle;
    std::string couleur;
};
struct PersonDisplay {
    bool selected = false;
    bool evenements = false;  // event badges switched on for the record
    bool editing = false;     // the name is being typed in the inline field
    bool estompe = false;     // dimmed by the analysis
    std::vector<AnalysisDot> pastilles{};
    std::optional<CalendarDay> agesAt{};  // the family at a date: ages reached that day
    bool sansDate = false;                // …and this person has no birth date
};

// The whole person as the canvas draws it, translated to its position: the
// symbol, the year labels, the age, the name (two lines past 16 characters
// when both names are given), badges, analysis dots, selection glow,
// padlock of a pinned person, dimming.
Primitive personCanvasVisual(const document::PersonNode& person, const PersonDisplay& display);

}  // namespace genogram::notation
