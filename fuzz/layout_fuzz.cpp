// Feeds arbitrary bytes through the automatic layout of every document the
// import accepts, as opening a record does: the layout itself, a second
// layout from the positions and order it stored (as the editor's next pass
// does), and the drawing of the result. It stops on a crash, on a result
// that lost or reordered a node, on a position that is not a number, and on
// two layouts of one input that differ.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/document_json.h"
#include "document/validation.h"
#include "notation/export_drawing.h"
#include "notation/layout_search.h"

using namespace genogram;

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void checkPlaces(const std::vector<document::NodePtr>& in, const notation::LayoutResult& out) {
    require(out.places.size() == in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        require(out.places[i]->id() == in[i]->id());
        const auto p = document::nodePosition(*out.places[i]);
        require(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

bool samePlaces(const notation::LayoutResult& a, const notation::LayoutResult& b) {
    if (a.places.size() != b.places.size() || a.ordre != b.ordre) return false;
    for (std::size_t i = 0; i < a.places.size(); ++i) {
        if (document::nodePosition(*a.places[i]) != document::nodePosition(*b.places[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = document::parseAndValidateGenogram(text);
    if (!parsed.content) return 0;
    const document::GenogramDocument doc = document::readDocument(*parsed.content);

    const auto first = notation::layoutDiagram(doc.nodes, doc.edges, doc.ordreDisposition);
    checkPlaces(doc.nodes, first);
    require(samePlaces(first, notation::layoutDiagram(doc.nodes, doc.edges, doc.ordreDisposition)));

    const auto again = notation::layoutDiagram(first.places, doc.edges, first.ordre);
    checkPlaces(doc.nodes, again);
    (void)notation::exportDrawing(again.places, doc.edges, {.legende = true});
    return 0;
}
