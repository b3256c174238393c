/*
 * Converts between millisecond counts and a fixed-width UTC text. Formatting splits the count into
 * a calendar day and a time of day; parsing checks the layout, then the digits and ranges, then
 * the calendar, before adding the parts up again.
 */
#include "support/iso_time.h"

#include <cstdio>

namespace genogram::support {

using namespace std::chrono;

std::string formatIsoTime(Millis ms) {
    const sys_time<milliseconds> tp{milliseconds{ms}};
    // Rounding down, not toward zero, keeps the time of day from going negative before 1970: -1
    // gives 1969-12-31T23:59:59.999Z.
    const auto day = floor<days>(tp);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> tod{tp - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(tod.hours().count()),
                  static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()),
                  static_cast<int>(tod.subseconds().count()));
    return buf;
}

Millis nowMillis() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoTimeNow() {
    return formatIsoTime(nowMillis());
}

std::optional<Millis> parseIsoTime(std::string_view t) {
    // The length is tested first, so the fixed positions read here and below are all within the
    // text.
    if (t.size() != 24 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != '.' || t[23] != 'Z') {
        return std::nullopt;
    }
    // Accepts digits only, so a sign or a space inside a field gives -1, which the range checks
    // below refuse.
    auto num = [&](std::size_t at, std::size_t len) -> int {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2),
              s = num(17, 2), ms = num(20, 3);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s > 59 || ms < 0) {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    // Catches days that the month does not have: 2023-02-29 is refused, 2024-02-29 is accepted.
    if (!ymd.ok()) {
        return std::nullopt;
    }
    const auto tp = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
    return duration_cast<milliseconds>(tp.time_since_epoch()).count();
}

}  // namespace genogram::support
