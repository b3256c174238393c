#pragma once
// Persons' names as the drawing shows them: replaced in the anonymised
// modes, so that a panel beside the drawing never tells more than it.
#include <QString>

#include <string>
#include <unordered_map>

namespace duradozedi::editor {

class EditorDocument;

class ShownNames {
public:
    explicit ShownNames(const EditorDocument& document);
    // The display name of the person (or "Sans nom"); empty for an unknown id.
    QString of(const std::string& id) const;

private:
    const EditorDocument& document_;
    std::unordered_map<std::string, QString> anonymous_;  // filled in the anonymised modes
    bool anonymised_ = false;
};

}  // namespace duradozedi::editor
