#pragma once
// What the drawing shows, in words, for screen readers: the description that
// follows a person's, a link's or a household's spoken name. The name says who
// (and when born and died); the description says what the symbol or the line
// means clinically — the index person, a loss or a pregnancy, the conditions,
// the household, the events; the kind of bond, its quality, who harms whom,
// twins, adoption, separation and divorce.
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/queries.h"

namespace genogram::notation {

// `eventsShown`: whether the record draws the event badges.
std::string personSpokenDescription(const document::PersonNode& person, bool eventsShown = true);

// `link` as it is drawn: with the union fields applied and the kinship marks
// set (consanguineous couple, incest). `links` are the links it was taken
// from, for the partners of a couple and the parents of a child.
std::string linkSpokenDescription(const document::Link& link, const document::NodeIndex& nodes,
                                  const std::vector<document::LinkPtr>& links);

// A household frame: «Foyer : Martin», and its members «2 personnes : Jean et
// Marie» (persons whose trimmed label is the frame's, in node order).
std::string householdSpokenName(std::string_view label);
std::string householdSpokenDescription(std::string_view label, const std::vector<document::NodePtr>& nodes);
// The same for many frames at once, in one walk of the nodes (a drawing
// speaks all its frames again whenever a person changes).
std::vector<std::string> householdSpokenDescriptions(const std::vector<std::string>& labels,
                                                     const std::vector<document::NodePtr>& nodes);

}  // namespace genogram::notation
