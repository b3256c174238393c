#pragma once
// The record bar's "Plus d'actions" menu: layout, anonymity, record and
// sharing commands. It shows the editor's view state (anonymisation mode,
// events shown) and says what was chosen through one signal per entry; the
// record view connects them to the editor's actions.
#include <QObject>
#include <QString>

#include <map>
#include <string>

#include "storage/anonymize.h"

namespace duradozedi {
class PopoverButton;
class PopoverEntry;
class PopoverMenu;
class PopoverGroup;
}  // namespace duradozedi

class QLabel;

namespace duradozedi::editor {

class EditorDocument;

class RecordActionsMenu final : public QObject {
    Q_OBJECT
public:
    // The button is made a child of `bar`; the caller places it.
    RecordActionsMenu(const EditorDocument& document, QWidget* bar);

    PopoverButton* button() const { return button_; }
    PopoverMenu* menu() const { return menu_; }
    // An entry by its name: reorganiser, demiFratries, evenements, aucun,
    // initiales, codes, exporter, dupliquer, importer, image,
    // evenementsDossier, imprimer.
    PopoverEntry* entry(const std::string& name) const;

signals:
    void reorganizeRequested();
    void linkSiblingsRequested();
    void toggleEventsRequested();
    void anonymisationChosen(genogram::storage::AnonymizeMode mode);
    void exportRequested();
    void duplicateRequested();
    void importRequested();
    void imageRequested();
    void eventsRequested();
    void printRequested();

private:
    void retranslate();
    void sync();

    const EditorDocument& document_;
    PopoverButton* button_ = nullptr;
    PopoverMenu* menu_ = nullptr;
    std::map<std::string, PopoverEntry*> entries_;
    std::map<std::string, PopoverGroup*> groups_;
    QLabel* anonymityHelp_ = nullptr;
};

}  // namespace duradozedi::editor
