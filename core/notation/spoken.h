#pragma once
// The diagram in words, for screen readers: the spoken name of a person and
// of a link, and the arrow-key moves from person to person.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/queries.h"
#include "notation/dates.h"

namespace genogram::notation {

// The pieces every spoken text is made of. The when-phrase of a date, with
// its year only: «en 1950», «vers 1920».
std::string spokenWhen(const PartialDate& date);
// The key suffix that picks a gendered form: homme, femme, nonBinaire or
// inconnu (an unknown or empty gender).
std::string spokenGenderKey(std::string_view gender);
// «A», «A et B», «A, B et C».
std::string spokenList(const std::vector<std::string>& names);

std::string personSpokenName(const document::PersonNode& person);
// `linkText` is the couple or period text of the link (unionLabelText of its
// data with the union fields applied).
std::string linkSpokenName(const document::LinkDescription& description,
                           std::string_view linkText);
std::string unionPointSpokenName();

enum class ArrowKey { left, right, up, down, other };
std::optional<std::string> neighbourPerson(const std::vector<document::NodePtr>& nodes,
                                           std::string_view currentId, ArrowKey key);

// Of the two couple links of a union point, the one on union-left is left
// out of the keyboard order when the union also has one on union-right.
bool skippedInKeyboardOrder(const document::Link& link, const std::vector<document::LinkPtr>& links);

}  // namespace genogram::notation
