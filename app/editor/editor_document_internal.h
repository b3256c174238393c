#pragma once
// What the editor document's own source files share, kept out of its header.
#include <cstdint>
#include <string>

#include "support/iso_time.h"

namespace duradozedi::editor {

// The day of a moment, in UTC, as the timelines store it (YYYY-MM-DD).
inline std::string todayUtc(std::int64_t nowMs) {
    return genogram::support::formatIsoTime(nowMs).substr(0, 10);
}

}  // namespace duradozedi::editor
