#include "document_io.h"

#include <cmath>

#include "document/document_json.h"
#include "document/validation.h"
#include "i18n/translate.h"
#include "support/json_text.h"

namespace genogram::cli {

std::string unreadableFileMessage(const std::string& path) {
    return i18n::translate("imports.fichierIllisible", {{"fichier", path == "-" ? "stdin" : path}});
}

std::optional<std::string> readImportFile(const std::string& path) {
    std::string text;
    try {
        text = readInput(path, document::kMaxImportBytes);
    } catch (const std::exception&) {
        refuse(unreadableFileMessage(path));
        return std::nullopt;
    }
    if (auto refusal = sizeRefusal(inputSize(path, text.size()))) {
        refuse(*refusal);
        return std::nullopt;
    }
    return text;
}

std::optional<LoadedDocument> loadDocument(const std::string& path) {
    const auto text = readImportFile(path);
    if (!text)
        return std::nullopt;
    auto parsed = document::parseAndValidateGenogram(*text);
    if (!parsed.content) {
        refuse(i18n::translate("imports.echec", {{"motif", *parsed.message}}));
        return std::nullopt;
    }
    LoadedDocument out;
    out.doc = document::readDocument(*parsed.content);
    out.raw = std::move(*parsed.content);
    // The nodes and links are written again from the document: their read
    // form is let go now, its memory free for what follows.
    for (const char* bulk : {"nodes", "edges"}) {
        if (const auto it = out.raw.find(bulk); it != out.raw.end()) *it = Json();
    }
    return out;
}

std::string documentText(const LoadedDocument& loaded) {
    // The file's other members as they were, in their places (the nodes and
    // links, let go when the file was read, are written again below).
    Json out = loaded.raw;
    document::writeDocumentInto(out, loaded.doc);
    return support::toIndentedJsonText(out);
}

}  // namespace genogram::cli
