/*
 * Gives a person's display name in the form the current anonymisation mode allows. The constructor
 * fixes the mode and, in an anonymised one, copies the replaced names; otherwise names are read
 * from the document at each call, so the document must outlive the object.
 */
#include "editor/panels/shown_names.h"

#include "document/queries.h"
#include "editor/editor_document.h"
#include "storage/anonymize.h"
#include "ui/ui.h"

namespace duradozedi::editor {

ShownNames::ShownNames(const EditorDocument& document) : document_(document) {
    anonymised_ = document.anonymisation() != genogram::storage::AnonymizeMode::aucun;
    if (!anonymised_)
        return;
    const auto view =
        genogram::storage::anonymize(document.nodes(), document.edges(), document.anonymisation());
    for (const auto& n : view.nodes) {
        if (const auto* p = n->person())
            anonymous_.emplace(p->id, qs(genogram::document::personName(*p)));
    }
}

QString ShownNames::of(const std::string& id) const {
    if (anonymised_) {
        // An id absent from the anonymised view gives an empty string, without falling back on the
        // real name.
        const auto it = anonymous_.find(id);
        return it == anonymous_.end() ? QString() : it->second;
    }
    const auto* p = document_.person(id);
    return p == nullptr ? QString() : qs(genogram::document::personName(*p));
}

}  // namespace duradozedi::editor
