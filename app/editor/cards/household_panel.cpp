/*
 * Shows the selected household and turns edits into calls on the document, which holds the data;
 * the panel keeps just its widgets and the state of a rename in progress. Typing goes from the
 * name field to renameHousehold, and sync brings the document's state back into the field, the
 * count and the member rows. A rename spans several keystrokes, and endRename closes it before a
 * member is removed or the household dissolved. sync may be called often: it leaves the rows alone
 * when members, names and language are unchanged.
 */
#include "editor/cards/household_panel.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "document/queries.h"
#include "editor/cards/card_parts.h"
#include "editor/editor_document.h"
#include "support/text.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;

HouseholdPanel::HouseholdPanel(EditorDocument& document, QWidget* parent)
    : QFrame(parent), document_(document) {
    setObjectName(QStringLiteral("panneauFoyer"));
    setProperty("accessibleRole", int(QAccessible::ComplementaryContent));
    // The object name above has to be set first, because buildCardFrame writes it into the style
    // sheet's selector.
    const CardFrame frame = buildCardFrame(this);
    title_ = frame.title;
    // The frame's delete button is this panel's "Fermer" (grey outline).
    close_ = frame.remove;
    close_->setObjectName(QStringLiteral("fermerFoyer"));
    // Replaces the red delete style that buildCardFrame gave this button.
    close_->setStyleSheet(
        QStringLiteral("QPushButton { padding: 5px 10px; font-size: 13px; border-radius: 6px;"
                       " background: white; border: 1px solid #d1d5db; color: #33414f; }"
                       "QPushButton:hover { background: #eaf1f7; }"
                       "QPushButton:focus { border: 2px solid #446e96; }"));
    QVBoxLayout* layout = frame.layout;
    QWidget* body = frame.body;
    count_ = plainLabel(body, QStringLiteral("font-size: 13px; color: #6b7280;"));
    layout->addWidget(count_);
    nameLabel_ = plainLabel(
        body, QStringLiteral("font-size: 13px; font-weight: 600; color: #33414f;"), false);
    layout->addWidget(nameLabel_);
    name_ = new QLineEdit(body);
    name_->setObjectName(QStringLiteral("nomFoyer"));
    nameLabel_->setBuddy(name_);
    layout->addWidget(name_);
    renameHelp_ = plainLabel(body, QStringLiteral("font-size: 12px; color: #64748b;"));
    layout->addWidget(renameHelp_);
    membersHeading_ = plainLabel(
        body, QStringLiteral("font-size: 13px; font-weight: 600; color: #33414f;"), false);
    layout->addSpacing(6);
    layout->addWidget(membersHeading_);
    members_ = new QWidget(body);
    membersLayout_ = new QVBoxLayout(members_);
    membersLayout_->setContentsMargins(0, 0, 0, 0);
    membersLayout_->setSpacing(6);
    layout->addWidget(members_);
    layout->addSpacing(10);
    dissolve_ = new QPushButton(body);
    dissolve_->setObjectName(QStringLiteral("dissoudreFoyer"));
    dissolve_->setCursor(Qt::PointingHandCursor);
    dissolve_->setStyleSheet(
        QStringLiteral("QPushButton { background: #dc2626; color: white; font-weight: 700;"
                       " font-size: 13px; border: none; border-radius: 6px; min-height: 34px; }"
                       "QPushButton:hover { background: #b91c1c; }"
                       "QPushButton:focus { border: 2px solid #7f1d1d; }"));
    layout->addWidget(dissolve_);
    dissolveHelp_ = plainLabel(body, QStringLiteral("font-size: 12px; color: #64748b;"));
    layout->addWidget(dissolveHelp_);
    layout->addStretch(1);

    connect(close_, &QPushButton::clicked, &document_, &EditorDocument::clearHousehold);
    // textEdited fires for the user's typing and not for setText, so sync can fill the field
    // without starting a rename. The first keystroke stores the label and its members; later ones
    // reuse both. Going from "Martin" to "Marti" to "Mart" thus calls renameHousehold three times
    // over at most with "Martin" as the origin, never with a half-typed label.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto& selected = document_.selectedHousehold();
        if (!renameFrom_) {
            if (!selected)
                return;
            renameFrom_ = *selected;
            renameMembers_ = document_.householdMembers(*selected);
        }
        document_.renameHousehold(*renameFrom_, renameMembers_, text);
    });
    // Return or the loss of focus closes the rename, so the next keystroke captures the label and
    // members afresh.
    connect(name_, &QLineEdit::editingFinished, this, &HouseholdPanel::endRename);
    connect(dissolve_, &QPushButton::clicked, this, [this] {
        if (const auto& selected = document_.selectedHousehold()) {
            // The label is copied out because the reference may look into the document, whose
            // selection can change while the household is dissolved.
            const std::string label = *selected;
            endRename();
            document_.dissolveHousehold(label);
        }
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

void HouseholdPanel::endRename() {
    renameFrom_.reset();
    renameMembers_.clear();
}

// A selected label that no member carries counts as no household, so the answer can turn false
// while the selection is still set.
bool HouseholdPanel::hasHousehold() const {
    const auto& selected = document_.selectedHousehold();
    return selected && !document_.householdMembers(*selected).empty();
}

QPushButton* HouseholdPanel::removeButton(const std::string& personId) const {
    // A plain search through the rows in display order; the result is null when the person has no
    // row here. The pointer lasts until sync next rebuilds the rows.
    for (const auto& [id, button] : removeButtons_) {
        if (id == personId)
            return button;
    }
    return nullptr;
}

void HouseholdPanel::retranslate() {
    title_->setText(tx("foyer.titre"));
    setAccessibleName(tx("foyer.aria"));
    close_->setText(tx("foyer.fermer"));
    nameLabel_->setText(tx("foyer.nom"));
    name_->setAccessibleName(tx("foyer.nom"));
    renameHelp_->setText(tx("foyer.renommerAide"));
    membersHeading_->setText(tx("foyer.membres"));
    dissolve_->setText(tx("foyer.dissoudre"));
    dissolveHelp_->setText(tx("foyer.dissoudreAide"));
    // The count and the row texts depend on the language as well, and sync writes them.
    sync();
}

void HouseholdPanel::sync() {
    const auto& selected = document_.selectedHousehold();
    const auto members =
        selected ? document_.householdMembers(*selected) : std::vector<std::string>{};
    // A rename goes on while the selection is what the field names; another
    // household selected (or none) ends it.
    if (renameFrom_ &&
        (!selected || *selected != genogram::support::jsTrim(name_->text().toStdString())))
        endRename();
    count_->setText(tx("foyer.compte", {{"n", static_cast<double>(members.size())}}));
    // What is being typed stays as typed (spaces and all) while the field has the focus.
    if (!name_->hasFocus() || !renameFrom_) {
        std::string shown = selected.value_or("");
        // The label as the first member wrote it, which the field edits.
        if (!members.empty()) {
            if (const auto* p = document_.person(members.front()))
                shown = p->metadata.household;
        }
        // Setting an equal text would still move the cursor to the end and clear the field's undo
        // history.
        if (name_->text() != qs(shown))
            name_->setText(qs(shown));
    }
    // Member rows, rebuilt only when the members change.
    std::vector<std::string> had;
    for (const auto& [id, b] : removeButtons_)
        had.push_back(id);
    // The order counts as well as the ids, since the rows follow the document's order.
    bool sameNames = had == members;
    if (sameNames) {
        for (const auto& [id, b] : removeButtons_) {
            const auto* p = document_.person(id);
            // A person can be renamed while the ids stay the same, so the name stored on the
            // button is compared too.
            if (p == nullptr || b->property("nom").toString() != qs(doc::personName(*p)))
                sameNames = false;
        }
    }
    // The first button's text stands for the language of the rows: after a language change it
    // differs from the catalogue and the rows are rebuilt.
    if (sameNames && !removeButtons_.empty() &&
        removeButtons_.front().second->text() == tx("foyer.retirer"))
        return;
    // The focused row is noted by position before the buttons go, because its person may be the
    // one who left.
    int focusedAt = -1;
    for (std::size_t i = 0; i < removeButtons_.size(); ++i) {
        if (removeButtons_[i].second->hasFocus())
            focusedAt = static_cast<int>(i);
    }
    while (auto* item = membersLayout_->takeAt(0)) {
        // takeAt hands over the layout item but not the widget. The row is deleted later, so a
        // button still emitting its click is not destroyed under the signal.
        if (item->widget() != nullptr)
            item->widget()->deleteLater();
        delete item;
    }
    removeButtons_.clear();
    for (const auto& id : members) {
        const auto* p = document_.person(id);
        // A member id without a person gets no row, although the count above includes it.
        if (p == nullptr)
            continue;
        // The panel names people as entered, like the person card.
        const QString name = qs(doc::personName(*p));
        auto* row = new QFrame(members_);
        row->setObjectName(QStringLiteral("membreFoyer"));
        row->setStyleSheet(
            QStringLiteral("QFrame#membreFoyer { background: white; border: 1px solid #e5e7eb;"
                           " border-radius: 6px; }"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(10, 6, 6, 6);
        auto* label = plainLabel(
            row, QStringLiteral("font-size: 13px; color: #1f2937; border: none;"), false);
        label->setText(name);
        rowLayout->addWidget(label, 1);
        auto* remove = makeButton(row, ButtonKind::dangerOutline);
        remove->setObjectName(QStringLiteral("retirer-") + qs(id));
        remove->setText(tx("foyer.retirer"));
        remove->setProperty("nom", name);
        remove->setToolTip(tx("foyer.retirerTitre"));
        remove->setAccessibleName(tx("foyer.retirerAria", {{"nom", name.toStdString()}}));
        rowLayout->addWidget(remove);
        connect(remove, &QPushButton::clicked, this, [this, id] {
            // The rename is closed first, because its captured member list would still contain the
            // person being removed.
            endRename();
            document_.removeFromHousehold(id);
        });
        membersLayout_->addWidget(row);
        removeButtons_.emplace_back(id, remove);
    }
    // The focus moves to the next member's button when a member leaves.
    if (focusedAt >= 0 && !removeButtons_.empty()) {
        // The same position now holds the next member. If the last of three was focused, min(2, 1)
        // gives 1, the new last button.
        const auto at =
            std::min<std::size_t>(static_cast<std::size_t>(focusedAt), removeButtons_.size() - 1);
        removeButtons_[at].second->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace duradozedi::editor
