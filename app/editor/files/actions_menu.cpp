/*
 * Builds the record bar's popover menu once and keeps its texts and marks in step with the
 * language and the document. The constructor files each entry and group in a map under a name;
 * retranslate looks them up by these names to set their texts, then ends in sync, which applies
 * the document's view state. So the maps must be full before the first retranslate, the
 * constructor's last step. Choosing an entry only emits a signal; the new state comes back through
 * the document's viewChanged.
 */
#include "editor/files/actions_menu.h"

#include <QLabel>

#include <array>

#include "editor/editor_document.h"
#include "ui/icons.h"
#include "ui/popover_menu.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace {

using genogram::storage::AnonymizeMode;

// The entry's map key, object name and translation keys all come from the name: "codes" gives
// menu-anonymat-codes, anonymat.codes.titre and anonymat.codes.aide.
struct Mode {
    AnonymizeMode mode;
    const char* name;
};
// The order here is the order in which the radio entries are added to the menu.
constexpr std::array<Mode, 3> kModes{{{AnonymizeMode::aucun, "aucun"},
                                      {AnonymizeMode::initiales, "initiales"},
                                      {AnonymizeMode::codes, "codes"}}};

}  // namespace

RecordActionsMenu::RecordActionsMenu(const EditorDocument& document, QWidget* bar)
    : QObject(bar), document_(document) {
    button_ = new PopoverButton({{icon::kEllipsis, {}, true}}, bar);
    button_->setObjectName(QStringLiteral("menu-actions"));
    button_->setProperty("visite", QStringLiteral("menu-actions"));
    menu_ = new PopoverMenu(button_, 234);
    menu_->setObjectName(QStringLiteral("menuActions"));

    // The name is also the key that retranslate and sync pass to at(), which throws if the two
    // spellings differ.
    auto command = [this](const char* name, std::vector<IconStroke> icon, void (RecordActionsMenu::*signal)()) {
        auto* e = menu_->addCommand(std::move(icon));
        e->setObjectName(QStringLiteral("menu-") + QLatin1String(name));
        connect(e, &PopoverEntry::chosen, this, signal);
        entries_[name] = e;
        return e;
    };

    groups_["miseEnPage"] = menu_->addGroup();
    command("reorganiser", {{icon::kReorganise}}, &RecordActionsMenu::reorganizeRequested);
    command("demiFratries", {{icon::kHalfSiblings}}, &RecordActionsMenu::linkSiblingsRequested);
    command("evenements", {{icon::kEventsCard}, {icon::kEventsLines}}, &RecordActionsMenu::toggleEventsRequested);

    groups_["anonymat"] = menu_->addGroup();
    for (const auto& m : kModes) {
        auto* e = menu_->addRadio();
        e->setObjectName(QStringLiteral("menu-anonymat-") + QLatin1String(m.name));
        // The mode is copied into the lambda, so one signal serves the three entries and still
        // says which was chosen.
        connect(e, &PopoverEntry::chosen, this, [this, mode = m.mode] { emit anonymisationChosen(mode); });
        entries_[m.name] = e;
    }
    entries_["initiales"]->setProperty("visite", QStringLiteral("menu-anonymat-initiales"));
    anonymityHelp_ = menu_->addParagraph();

    menu_->addSeparator();
    groups_["dossier"] = menu_->addGroup();
    command("exporter", {{icon::kExport}}, &RecordActionsMenu::exportRequested);
    command("dupliquer", {{icon::kDuplicateBack}, {icon::kDuplicateFront}}, &RecordActionsMenu::duplicateRequested);
    command("importer", {{icon::kImport}}, &RecordActionsMenu::importRequested);

    menu_->addSeparator();
    groups_["partager"] = menu_->addGroup();
    command("image", {{icon::kImageScreen}, {icon::kImageStand}}, &RecordActionsMenu::imageRequested);
    command("evenementsDossier", {{icon::kTimeline}}, &RecordActionsMenu::eventsRequested);
    command("imprimer", {{icon::kPrint}}, &RecordActionsMenu::printRequested)
        ->setProperty("visite", QStringLiteral("menu-imprimer"));

    // A view change needs only sync; the other texts depend on the language alone.
    connect(&document_, &EditorDocument::viewChanged, this, &RecordActionsMenu::sync);
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

// Uses find, so an unknown name gives null and adds no empty entry to the map.
PopoverEntry* RecordActionsMenu::entry(const std::string& name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second;
}

void RecordActionsMenu::retranslate() {
    button_->setToolTip(tx("actions.plus"));
    button_->setAccessibleName(tx("actions.plus"));
    menu_->setAccessibleName(tx("actions.menuAria"));
    groups_["miseEnPage"]->setHeading(tx("actions.miseEnPage"));
    groups_["anonymat"]->setHeading(tx("actions.anonymat"));
    groups_["dossier"]->setHeading(tx("actions.dossier"));
    groups_["partager"]->setHeading(tx("actions.partager"));
    // A null tip clears the tooltip and the description.
    auto set = [this](const std::string& name, const char* label, const char* tip) {
        auto* e = entries_.at(name);
        e->setText(tx(label));
        e->setToolTip(tip != nullptr ? tx(tip) : QString());
        e->setAccessibleDescription(tip != nullptr ? tx(tip) : QString());
    };
    set("reorganiser", "actions.reorganiser", nullptr);
    set("demiFratries", "actions.demiFratries", "actions.demiFratries.aide");
    for (const auto& m : kModes) {
        // The joined strings are temporaries, but they live until set returns, so passing their
        // c_str is enough.
        const std::string base = std::string("anonymat.") + m.name;
        set(m.name, (base + ".titre").c_str(), (base + ".aide").c_str());
    }
    anonymityHelp_->setText(tx("actions.anonymat.aide"));
    set("exporter", "actions.exporter", "actions.exporter.aide");
    set("dupliquer", "dossier.dupliquer.menu", "dossier.dupliquer.menu.aide");
    set("importer", "actions.importer", nullptr);
    set("image", "actions.image", "actions.image.aide");
    set("evenementsDossier", "actions.evenementsDossier", "actions.evenementsDossier.aide");
    set("imprimer", "actions.imprimer", "actions.imprimer.aide");
    // The events entry gets its label in sync, so that runs before refit, which then finds every
    // text in place.
    sync();
    menu_->refit();
}

void RecordActionsMenu::sync() {
    const bool shown = document_.eventsShown();
    auto* events = entries_.at("evenements");
    // The label names what choosing the entry would do: while events are shown it offers to hide
    // them.
    events->setText(tx(shown ? "actions.evenements.masquer" : "actions.evenements.afficher"));
    events->setToolTip(tx("actions.evenements.aide"));
    events->setAccessibleDescription(tx("actions.evenements.aide"));
    for (const auto& m : kModes) entries_.at(m.name)->setCurrent(document_.anonymisation() == m.mode);
    // Lit when the view departs from real names with events shown: aucun with events hidden lights
    // it, aucun with events shown does not.
    button_->setHighlighted(document_.anonymisation() != AnonymizeMode::aucun || !shown);
}

}  // namespace duradozedi::editor
