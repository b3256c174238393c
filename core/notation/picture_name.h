#pragma once
// The name proposed for the picture of the drawing: "vuvezoduzo-", the index
// person's names (or "anonyme" when the drawing is anonymised), the UTC date
// and ".png". The names are the user's own text, so they are made safe to
// stand in a file name first: nothing in them can turn the name into a path.
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "support/iso_time.h"

namespace genogram::notation {

// "Prénom-Nom" with a leading or trailing "-" removed, "sans-nom" when
// nothing is left; separators, reserved and control characters become "-",
// runs of "-" fold into one. Kept short enough for any file system.
std::string pictureNamePart(std::string_view firstName, std::string_view lastName);

// The whole name, from the index person of `nodes` (the first person marked
// as such; "sans-nom" when there is none).
std::string pictureFileName(const std::vector<document::NodePtr>& nodes, bool anonymised, support::Millis now);

}  // namespace genogram::notation
