#include "document_io.h"

#include <cmath>

#include "document/document_json.h"
#include "document/validation.h"
#include "i18n/translate.h"
#include "support/json_text.h"

namespace genogram::cli {

std::optional<LoadedDocument> loadDocument(const std::string& path) {
    std::string text;
    try {
        text = readInput(path);
    } catch (const std::exception&) {
        refuse(i18n::translate("imports.pasUnVuvezoduzo"));
        return std::nullopt;
    }
    if (text.size() > document::kMaxImportBytes) {
        // Sizes in MiB, rounded up so the size shown always exceeds the maximum.
        const double size = std::ceil(static_cast<double>(text.size()) / (1024.0 * 1024.0));
        refuse(i18n::translate(
            "imports.tropVolumineux",
            {{"taille", size},
             {"max", static_cast<double>(document::kMaxImportBytes / (1024 * 1024))}}));
        return std::nullopt;
    }
    auto parsed = document::parseAndValidateGenogram(text);
    if (!parsed.content) {
        refuse(i18n::translate("imports.echec", {{"motif", *parsed.message}}));
        return std::nullopt;
    }
    LoadedDocument out;
    out.doc = document::readDocument(*parsed.content);
    out.raw = std::move(*parsed.content);
    return out;
}

std::string documentText(const LoadedDocument& loaded) {
    Json out = loaded.raw;
    document::writeDocumentInto(out, loaded.doc);
    return support::toIndentedJsonText(out);
}

}  // namespace genogram::cli
