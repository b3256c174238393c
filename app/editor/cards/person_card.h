#pragma once
// The side panel in which everything recorded about one family member is
// edited. Every control writes through the editor's operations at once; the
// card reads the person again after every change, undo included.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/cards/card_parts.h"
#include "editor/cards/relation_menus.h"

namespace duradozedi {
class CollapsibleSection;
class DateField;
class ResizableTextEdit;
class SuggestionField;
}  // namespace duradozedi

namespace duradozedi::editor {

class EditorDocument;

class PersonCard final : public QFrame {
    Q_OBJECT
public:
    // The card's sections that open and close.
    enum class Section { ajouter, conditions, foyer, notes, chronologie };

    explicit PersonCard(EditorDocument& document, QWidget* parent = nullptr);

    const std::string& personId() const { return person_; }
    // Shows the selected person (fresh forms for another person) and reads
    // every field again.
    void sync();
    // The card was closed: sections start over the next time.
    void closed();

    // Puts the focus on the card's first field, its top in view: the card
    // was just opened.
    void focusFirstField();

    // The controls, for the tests and the guided tour.
    QScrollArea* scrollArea() const { return scroll_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* deleteButton() const { return delete_; }
    QCheckBox* patient() const { return patient_; }
    QLineEdit* firstName() const { return firstName_; }
    QLineEdit* lastName() const { return lastName_; }
    QComboBox* gender() const { return gender_; }
    QComboBox* genderHistory() const { return genderHistory_; }
    QLabel* genderHistoryHelp() const { return genderHistoryHelp_; }
    QComboBox* lifeSymbol() const { return symbol_; }
    QLabel* pregnancyHelp() const { return pregnancyHelp_; }
    QLabel* birthLabel() const { return birthLabel_; }
    DateField* birthDate() const { return birth_; }
    QCheckBox* deceased() const { return deceased_; }
    DateField* deathDate() const { return death_; }
    QLabel* manualAgeLabel() const { return manualAgeLabel_; }
    QLineEdit* manualAge() const { return manualAge_; }
    QLineEdit* computedAge() const { return computedAge_; }
    QCheckBox* condition(int index) const { return conditions_[static_cast<std::size_t>(index)]; }
    QLineEdit* household() const { return household_; }
    QStringListModel* householdSuggestions() const { return suggestions_; }
    // The labels offered under the household field while it has the focus.
    QListView* householdSuggestionList() const;
    ResizableTextEdit* notes() const { return notes_; }
    CollapsibleSection* section(Section s) const;
    RelationMenu* relationMenu() const { return relationMenu_; }
    CrossMenu* crossMenu() const { return crossMenu_; }
    QPushButton* addEventButton() const { return addEvent_; }
    int eventBoxCount() const { return static_cast<int>(events_.size()); }
    DateField* eventDate(int i) const { return events_.at(static_cast<std::size_t>(i)).date; }
    QComboBox* eventType(int i) const { return events_.at(static_cast<std::size_t>(i)).type; }
    QLineEdit* eventDescription(int i) const { return events_.at(static_cast<std::size_t>(i)).description; }
    QPushButton* eventDelete(int i) const { return events_.at(static_cast<std::size_t>(i)).remove; }

private:
    void build();
    void retranslate();
    void readPerson();
    void rebuildEvents(int count);
    void dropForms();
    void fillEventTypes(QComboBox* combo);
    void updateSuggestions();
    void toggleCondition(int index, bool on);
    void write(const char* section, const char* field, const QVariant& value);

    EditorDocument& document_;
    std::string person_;
    std::map<Section, bool> userSections_;
    bool refreshing_ = false;
    bool wasOpen_ = false;  // the card is showing the record: its controls write nothing back  // what the user opened or closed while the card stays open

    QLabel* title_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QFrame* patientBox_ = nullptr;
    QCheckBox* patient_ = nullptr;
    CollapsibleSection* addSection_ = nullptr;
    QPointer<RelationMenu> relationMenu_;
    QPointer<CrossMenu> crossMenu_;
    QLabel* firstNameLabel_ = nullptr;
    QLineEdit* firstName_ = nullptr;
    QLabel* lastNameLabel_ = nullptr;
    QLineEdit* lastName_ = nullptr;
    QLabel* genderLabel_ = nullptr;
    QComboBox* gender_ = nullptr;
    QLabel* genderHistoryLabel_ = nullptr;
    QComboBox* genderHistory_ = nullptr;
    QLabel* genderHistoryHelp_ = nullptr;
    QLabel* symbolLabel_ = nullptr;
    QComboBox* symbol_ = nullptr;
    QLabel* pregnancyHelp_ = nullptr;
    QLabel* birthLabel_ = nullptr;
    DateField* birth_ = nullptr;
    QCheckBox* deceased_ = nullptr;
    QLabel* deathLabel_ = nullptr;
    DateField* death_ = nullptr;
    QLabel* manualAgeLabel_ = nullptr;
    QLineEdit* manualAge_ = nullptr;
    QLabel* computedAgeLabel_ = nullptr;
    QLineEdit* computedAge_ = nullptr;
    CollapsibleSection* conditionsSection_ = nullptr;
    QWidget* conditionsGroup_ = nullptr;
    std::array<QCheckBox*, 4> conditions_{};
    CollapsibleSection* householdSection_ = nullptr;
    SuggestionField* householdField_ = nullptr;
    QLineEdit* household_ = nullptr;
    QStringListModel* suggestions_ = nullptr;
    QLabel* householdHelp_ = nullptr;
    CollapsibleSection* notesSection_ = nullptr;
    ResizableTextEdit* notes_ = nullptr;
    CollapsibleSection* timelineSection_ = nullptr;
    QWidget* eventsHost_ = nullptr;
    std::vector<EventBox> events_;
    QPushButton* addEvent_ = nullptr;
};

}  // namespace duradozedi::editor
