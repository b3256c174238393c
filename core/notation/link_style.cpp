/*
 * Works out how a link is drawn by looking its emotional quality up in a fixed table and letting
 * its structural type decide how much of that row applies. The resolved style is then flattened
 * into a text signature, and comparing signatures tells whether a structural type hides part of a
 * quality and which qualities would look the same on a given link. Apart from the table, built on
 * first use, nothing is kept between calls.
 */
#include "notation/link_style.h"

#include <cmath>

#include "notation/svg_writer.h"

namespace genogram::notation {

namespace {

struct Emotional {
    std::string_view type;
    std::string_view tone;
    double width;
    std::vector<double> dashes;
    bool zigzag;
    // Only permits arrowheads: the link's direction decides which ends get them.
    bool arrows;
    int strokes;
};

const std::vector<Emotional>& emotionalTable() {
    // The first row must stay "normale", since an unlisted quality falls back to it.
    static const std::vector<Emotional> table = {
        {"normale", "#1f2937", 2, {}, false, false, 1},
        {"proche", "#059669", 2, {}, false, false, 2},
        {"fusionnelle", "#059669", 2, {}, false, false, 3},
        {"rompue-reparee", "#059669", 2, {}, false, false, 1},
        {"distante", "#6b7280", 1.5, {3, 4}, false, false, 1},
        {"rompue", "#6b7280", 2, {}, false, false, 1},
        {"conflictuelle", "#dc2626", 2, {}, true, false, 1},
        {"proche-conflictuelle", "#dc2626", 2, {}, true, false, 2},
        {"fusionnelle-conflictuelle", "#dc2626", 2, {}, true, false, 3},
        {"distante-conflictuelle", "#dc2626", 2, {3, 4}, true, false, 1},
        {"violence-physique", "#b91c1c", 2.5, {}, true, true, 1},
        {"violence-psychologique", "#b91c1c", 2.5, {10, 4}, false, true, 1},
        {"violence-sexuelle", "#b91c1c", 3, {10, 4, 2, 4}, false, true, 1},
        // Dots that still show at half size.
        {"negligence", "#b91c1c", 2.5, {2.5, 4.5}, false, true, 1},
    };
    return table;
}

const Emotional& emotionalOf(std::string_view type) {
    for (const auto& e : emotionalTable()) {
        if (e.type == type) return e;
    }
    return emotionalTable().front();
}

bool isKnownStructural(std::string_view t) {
    for (std::string_view s : {"mariage", "union-libre", "fiancailles", "separation", "divorce", "filiation",
                               "germain", "jumeaux", "jumeaux-mono", "normal"}) {
        if (s == t) return true;
    }
    return false;
}

// An unlisted type becomes "normal", so it shows its quality in full rather than as a single
// stroke.
std::string effectiveStructural(const document::LinkData& d) {
    const std::string s(d.structural());
    return isKnownStructural(s) ? s : "normal";
}

std::string dashText(const std::vector<double>& dashes) {
    std::string out;
    for (double v : dashes) out += (out.empty() ? "" : ",") + svgNumber(v);
    return out;
}

}  // namespace

// These are the table rows with arrows set; a new one belongs in both places, or its direction
// would be drawn but left out of the signature.
bool isAbuseQuality(std::string_view q) {
    return q == "violence-physique" || q == "violence-psychologique" || q == "violence-sexuelle" ||
           q == "negligence";
}

LinkStyle resolveLinkStyle(const document::LinkData& d) {
    const Emotional& e = emotionalOf(d.emotional());
    const std::string type = effectiveStructural(d);
    // Other types take only colour, width and arrowheads from the quality: "mariage" with
    // "conflictuelle" is one straight red stroke, without the zigzag.
    const bool full = type == "normal" || type == "germain";
    LinkStyle s;
    s.colour = std::string(e.tone);
    s.width = e.width;
    if (type == "filiation") {
        const std::string kind = d.filiationKind.value_or("");
        // Long dash and dot for an adoption, dots in threes for a placement:
        // at half size neither passes for a free union's dashes (5, 4) or an
        // engagement's dots (2, 3).
        if (kind == "adoption") s.dashes = {9, 3, 2, 3};
        if (kind == "placement") s.dashes = {2, 3, 2, 3, 2, 9};
    } else if (type == "union-libre") {
        s.dashes = {5, 4};
    } else if (type == "fiancailles") {
        s.dashes = {2, 3};
    } else if (full) {
        s.dashes = e.dashes;
    }
    s.strokes = full ? e.strokes : 1;
    // Read from the row found, not from the link, so an unlisted quality counts as "normale" here
    // too.
    const std::string q(e.type);
    s.cutOff = full && (q == "rompue" || q == "rompue-reparee");
    s.bridge = s.cutOff && q == "rompue-reparee";
    // A single solid stroke is replaced by the zigzag; with several strokes or dashes, as in
    // "distante-conflictuelle", it is drawn over them.
    if (e.zigzag && full) s.zigzag = (s.strokes == 1 && s.dashes.empty()) ? ZigzagMode::alone : ZigzagMode::over;
    if (e.arrows) {
        const std::string dir = d.direction.value_or("");
        s.arrows = dir == "aToB" ? Arrowheads::end
                   : dir == "bToA" ? Arrowheads::start
                   : dir == "mutuelle" ? Arrowheads::both
                                       : Arrowheads::none;
    }
    return s;
}

// Width must stay the second field and no earlier field may hold a slash, because
// lookAlikeQualities cuts it out by position.
std::string linkLookSignature(const document::LinkData& d) {
    const LinkStyle s = resolveLinkStyle(d);
    std::string out = s.colour + "/" + svgNumber(s.width) + "/" + dashText(s.dashes) + "/" +
                      std::to_string(s.strokes) + "/" +
                      (s.zigzag == ZigzagMode::alone ? "zig-seul" : s.zigzag == ZigzagMode::over ? "zig-sur" : "") +
                      "/" + (s.cutOff ? "coupure" : "") + "/" + (s.bridge ? "passerelle" : "") + "/";
    const std::string dir = d.direction.value_or("");
    if (isAbuseQuality(d.emotional()) && !dir.empty()) out += "fleche:" + dir;
    return out;
}

bool qualityLookDiffers(const document::LinkData& d) {
    // Without this, "union-libre" would differ from a plain link by its own dashes, with no
    // quality to show.
    if (d.emotional() == "normale") return false;
    document::LinkData plain = document::linkDataFor("normal");
    // Quality and direction are carried over so that only the structural type can make the
    // signatures differ.
    plain.emotionalType = d.emotional();
    plain.direction = d.direction;
    return linkLookSignature(plain) != linkLookSignature(d);
}

std::vector<std::string> lookAlikeQualities(const document::LinkData& d,
                                            const std::vector<std::string>& candidates) {
    const std::string current = d.emotional();
    const std::string signature = linkLookSignature(d);
    // Joins what precedes the first slash to what starts at the second, so "c/2/3,4/1" becomes
    // "c/3,4/1".
    auto withoutWidth = [](const std::string& sig) {
        const auto a = sig.find('/');
        const auto b = sig.find('/', a + 1);
        return sig.substr(0, a) + sig.substr(b);
    };
    const double width = resolveLinkStyle(d).width;
    std::vector<std::string> out;
    for (const auto& c : candidates) {
        if (c == current) continue;
        document::LinkData other = d;
        other.emotionalType = c;
        const std::string sig = linkLookSignature(other);
        // Widths less than 1 apart count as alike: on a "mariage", "distante" (1.5) and "rompue"
        // (2) are both one solid grey stroke, so each is reported for the other.
        if (sig == signature ||
            (withoutWidth(sig) == withoutWidth(signature) &&
             std::fabs(resolveLinkStyle(other).width - width) < 1)) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace genogram::notation
