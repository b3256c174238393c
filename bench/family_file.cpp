// Writes a generated family, laid out, as a genogram file: the input of the
// whole-program measures of the command line (`duradozedi-cli png`, `svg`).
// Usage: family_file PERSONS SEED OUT.json
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "generated_family.h"
#include "notation/layout_search.h"
#include "support/json_text.h"

int main(int argc, char** argv) {
    using namespace genogram;
    if (argc != 4) {
        std::cerr << "Usage: family_file PERSONS SEED OUT.json\n";
        return 2;
    }
    auto doc = generated::family(std::stoul(argv[1]), static_cast<unsigned>(std::stoul(argv[2])));
    auto laid = notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt);
    doc.nodes = laid.places;
    doc.ordreDisposition = laid.ordre;
    std::ofstream out(argv[3], std::ios::binary);
    out << support::toIndentedJsonText(document::writeDocument(doc));
    if (!out) {
        std::cerr << "Écriture impossible : " << argv[3] << "\n";
        return 1;
    }
    std::cout << generated::personCount(doc) << " persons, " << doc.edges.size() << " links\n";
    return 0;
}
