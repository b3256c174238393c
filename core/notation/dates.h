#pragma once
// Free-text dates as clinicians type them («1980», «vers 1980», «avant
// 1920», «12/05/1980»): their reading, sort keys, short labels and ages.
// Dates stay stored as typed; everything here only interprets them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace genogram::notation {

enum class Qualifier { exact, vers, avant, apres };
enum class Precision { annee, mois, jour };

struct PartialDate {
    int annee = 0;
    std::optional<int> mois;
    std::optional<int> jour;
    Qualifier qualificatif = Qualifier::exact;
    Precision precision = Precision::annee;
    bool operator==(const PartialDate&) const = default;
};

struct CalendarDay {
    int year = 0;
    int month = 1;
    int day = 1;
    bool operator==(const CalendarDay&) const = default;
};

// The local calendar date of the device.
CalendarDay todayLocal();

std::optional<PartialDate> parsePartialDate(std::string_view text);
bool isQualifiedDate(std::string_view text);
// The year label drawn on a symbol: «1980», «~1980», «av. 1980», «ap. 1980».
std::optional<std::string> shortDateLabel(std::string_view text);
// year (−1 before, +1 after) × 10000 + (month or 99) × 100 + (day or 99).
std::optional<std::int64_t> dateSortKey(std::string_view text);
// YYYY-MM-DD of a date of day precision.
std::string isoDay(const PartialDate& date);

// Whole years from birth to the end day (today when none); none when negative.
std::optional<int> completedYears(const CalendarDay& birth, const std::optional<CalendarDay>& end,
                                  const CalendarDay& today);

// The age written on a symbol: a manual age's leading integer, exact years
// between two exact days, otherwise «~N» from the years, or none.
std::optional<std::string> ageLabel(std::string_view birth, std::optional<std::string_view> death,
                                    std::string_view manualAge, const CalendarDay& today);

}  // namespace genogram::notation
