#pragma once
// Writes a display list as one SVG document. Every text and attribute goes
// through one escaping step, so nothing taken from a record can change the
// markup; ids used in references are written in an encoded form.
#include <string>
#include <string_view>

#include "notation/display_list.h"

namespace genogram::notation {

std::string toSvg(const Drawing& drawing);

// `& < > " '` escaped, characters XML forbids dropped.
std::string escapeXml(std::string_view text);
// Characters outside [A-Za-z0-9_-] written as _xHHHH_ so an id is safe in
// an attribute and in url(#…).
std::string encodeId(std::string_view id);
// A number in its shortest decimal form.
std::string svgNumber(double value);

}  // namespace genogram::notation
