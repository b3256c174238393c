#pragma once
// Writes JSON text exactly as ECMAScript's JSON.stringify does, so that the
// checksum of a backup and every file we write match what any faithful reader
// computes: array-index member names first in ascending order, then the others
// in the order they were added; numbers in their shortest form; the same
// escapes; non-finite numbers written null; two-space indentation on request.
#include <string>

#include "support/json.h"

namespace genogram::support {

std::string toJsonText(const Json& value);          // compact
std::string toIndentedJsonText(const Json& value);  // two spaces, no final line feed

// Appends the JSON string literal of a text (quotes included).
void appendJsonString(std::string& out, std::string_view text);

// Whether a member name is a canonical array index ("0" … "4294967294").
bool isArrayIndexName(std::string_view name);

}  // namespace genogram::support
