#pragma once
// Reading a genogram file for the commands that change it: the same checks as
// an import (size, limits while reading, validation), then the normalised
// document; and writing it back with the file's other members kept.
#include <optional>
#include <string>

#include "cli_common.h"
#include "document/document.h"
#include "support/json.h"

namespace genogram::cli {

struct LoadedDocument {
    Json raw;  // the file's top-level object, its nodes and links let go (null)
    document::GenogramDocument doc;
};

// The file's text within the import's size limit; nothing, with the refusal
// printed, when it cannot be read or is too large.
std::optional<std::string> readImportFile(const std::string& path);

// A file that is missing or cannot be read is not refused as a bad genogram:
// the message names the file.
std::string unreadableFileMessage(const std::string& path);

// Prints the refusal and returns nothing when the file cannot be used.
std::optional<LoadedDocument> loadDocument(const std::string& path);

// The file's object with the document's members replaced, as indented text.
std::string documentText(const LoadedDocument& loaded);

}  // namespace genogram::cli
