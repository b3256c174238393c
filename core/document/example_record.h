#pragma once
// The demonstration family shipped with the program: four generations around
// "Camille Exemple" that show every mark of the notation at once. It is built
// by the same relationship operations a user calls from the editor, so its
// structure is exactly what the editor would have produced.
#include <string_view>

#include "document/document.h"
#include "support/result.h"

namespace genogram::document {

inline constexpr std::string_view kExampleFirstName = "Camille";
inline constexpr std::string_view kExampleLastName = "Exemple";
inline constexpr std::string_view kExampleBirthDate = "1985-06-15";

// Runs the example's script over the document of a freshly created record
// (its index person alone, the counter at 2). Notes and event descriptions
// are the catalogue texts of the current language. Fails only when an
// operation refuses a step, which would mean the rules changed under it.
Result<GenogramDocument> buildExample(GenogramDocument start);

// The same, from a new record's document with the example's identity.
Result<GenogramDocument> buildExample();

}  // namespace genogram::document
