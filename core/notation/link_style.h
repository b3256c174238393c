#pragma once
// What a link looks like: its colour, width, dashes, parallel strokes,
// zigzag, cut-off and arrowheads, from its structural type and emotional
// quality.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace genogram::notation {

enum class ZigzagMode { none, alone, over };
enum class Arrowheads { none, end, start, both };

struct LinkStyle {
    std::string colour;
    double width = 2;
    std::vector<double> dashes;
    int strokes = 1;
    ZigzagMode zigzag = ZigzagMode::none;
    bool cutOff = false;
    bool bridge = false;
    Arrowheads arrows = Arrowheads::none;
};

// Whether the link is a child link by its data (the caller knows it is not a
// couple link).
LinkStyle resolveLinkStyle(const document::LinkData& data);
std::string linkLookSignature(const document::LinkData& data);
bool qualityLookDiffers(const document::LinkData& data);
std::vector<std::string> lookAlikeQualities(const document::LinkData& data,
                                            const std::vector<std::string>& candidates);

// The fourteen qualities in the order offered, and the four abuse ones.
inline constexpr std::string_view kQualities[] = {
    "proche",      "proche-conflictuelle", "fusionnelle",          "fusionnelle-conflictuelle",
    "distante",    "distante-conflictuelle", "conflictuelle",      "rompue",
    "rompue-reparee", "normale",           "violence-physique",    "violence-psychologique",
    "violence-sexuelle", "negligence"};
bool isAbuseQuality(std::string_view quality);

}  // namespace genogram::notation
