#pragma once
// How a stored node or link is read back: persons get exactly the known
// metadata fields with sound values, links from older formats get today's
// fields, and values computed for drawing are never read from storage.
#include "support/json.h"

namespace genogram::document {

Json normalisePerson(const Json& node);
Json normaliseLink(const Json& link);

// Link data fields computed for drawing or analysis, never stored.
inline constexpr const char* kComputedLinkFields[] = {
    "consanguineous",   "consanguinityDegree", "incest",          "incestDegree",  "siblingStagger",
    "filiationStagger", "marqueCouple",        "deportParallele", "analyseEstompe"};

// Person data the editor computes for display, never read from storage.
inline constexpr const char* kComputedPersonData[] = {"editing", "evenements", "analyse"};

}  // namespace genogram::document
