/*
 * Declares a Qt frame that holds the id of one link, a reference to the editor document and
 * pointers to the controls shown for that link. Outside code brings it up to date through sync(),
 * while the accessors hand out the widgets themselves, so a caller can read or operate a control
 * directly. The fixed controls are single pointers that start null; the timeline boxes sit in a
 * vector, since their number varies.
 */
#pragma once
// The side panel in which one relation is qualified: its structure, the kind
// of descent, consanguinity, its quality and direction, its dates or period,
// a label, notes and a timeline. A couple's two partner links are edited as
// one relation; every control writes through the editor's operations.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editor/cards/card_parts.h"

namespace duradozedi {
// Declared in the outer namespace, because a declaration inside editor would name a different
// type. The name is enough where only pointers are used; EventBox is stored by value and its
// members are read inline, so its header has to be included.
class DateField;
class ResizableTextEdit;
}  // namespace duradozedi

namespace duradozedi::editor {

class EditorDocument;

class LinkCard final : public QFrame {
    Q_OBJECT
public:
    // The document is kept as a reference, so it must outlive the card.
    explicit LinkCard(EditorDocument& document, QWidget* parent = nullptr);

    const std::string& linkId() const { return link_; }
    // Shows the selected link and reads every field again.
    void sync();

    QScrollArea* scrollArea() const { return scroll_; }
    QPushButton* deleteButton() const { return delete_; }
    QLabel* summary() const { return summary_; }
    QComboBox* structuralType() const { return structural_; }
    QLabel* ruptureHelp() const { return ruptureHelp_; }
    QLabel* ruptureWarning() const { return ruptureWarning_; }
    QComboBox* filiationKind() const { return filiation_; }
    QComboBox* consanguinity() const { return consanguinity_; }
    QLabel* kinshipHelp() const { return kinshipHelp_; }
    QComboBox* quality() const { return quality_; }
    QFrame* confusionBox() const { return confusionBox_; }
    QLabel* confusionText() const { return confusionText_; }
    QPushButton* createBondButton() const { return createBond_; }
    QComboBox* direction() const { return direction_; }
    QLabel* incestNote() const { return incest_; }
    QLineEdit* periodStart() const { return periodStart_; }
    QLineEdit* periodEnd() const { return periodEnd_; }
    QLabel* unionDateLabel() const { return unionDateLabel_; }
    // i must be 0, 1 or 2: the array has three entries and operator[] does not check the index.
    QLineEdit* unionDate(int i) const { return unionDates_[static_cast<std::size_t>(i)]; }
    // Hands back the QLabel itself, not its text; legacyLabel() and label() below give edit
    // fields.
    QLabel* lineLabelText() const { return lineLabel_; }
    QLineEdit* legacyLabel() const { return legacyLabel_; }
    QLineEdit* label() const { return label_; }
    ResizableTextEdit* notes() const { return notes_; }
    QPushButton* addEventButton() const { return addEvent_; }
    int eventBoxCount() const { return static_cast<int>(events_.size()); }
    // Valid from 0 to eventBoxCount() - 1. Here at() does check: an index past the end throws
    // std::out_of_range, and so does -1, which the cast turns into a huge unsigned number.
    DateField* eventDate(int i) const { return events_.at(static_cast<std::size_t>(i)).date; }
    QLineEdit* eventDescription(int i) const { return events_.at(static_cast<std::size_t>(i)).description; }
    QPushButton* eventDelete(int i) const { return events_.at(static_cast<std::size_t>(i)).remove; }

private:
    void build();
    void retranslate();
    void readLink();
    void rebuildEvents(int count);
    // The label is a reference to a pointer, so the function can set the caller's own member, for
    // instance filiationLabel_.
    QWidget* group(QLabel*& label, QWidget* field);

    EditorDocument& document_;
    std::string link_;
    std::optional<std::pair<std::string, std::string>> pair_;  // the joined pair, for the bond button
    // A plain string, distinct from the combo box quality_ despite the close names.
    std::string quality_value_;
    bool refreshing_ = false;  // the card is showing the record: its controls write nothing back

    QLabel* title_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* structuralLabel_ = nullptr;
    QComboBox* structural_ = nullptr;
    QLabel* ruptureHelp_ = nullptr;
    QLabel* ruptureWarning_ = nullptr;
    QWidget* filiationGroup_ = nullptr;
    QLabel* filiationLabel_ = nullptr;
    QComboBox* filiation_ = nullptr;
    QLabel* filiationHelp_ = nullptr;
    QWidget* consanguinityGroup_ = nullptr;
    QLabel* consanguinityLabel_ = nullptr;
    QComboBox* consanguinity_ = nullptr;
    QLabel* kinshipHelp_ = nullptr;
    QWidget* qualityGroup_ = nullptr;
    QLabel* qualityLabel_ = nullptr;
    QComboBox* quality_ = nullptr;
    QFrame* confusionBox_ = nullptr;
    QLabel* confusionText_ = nullptr;
    QPushButton* createBond_ = nullptr;
    QWidget* directionGroup_ = nullptr;
    QLabel* directionLabel_ = nullptr;
    QComboBox* direction_ = nullptr;
    QLabel* directionHelp_ = nullptr;
    QLabel* incest_ = nullptr;
    QWidget* periodGroup_ = nullptr;
    QLabel* periodLabel_ = nullptr;
    QLabel* periodStartLabel_ = nullptr;
    QLabel* periodEndLabel_ = nullptr;
    QLineEdit* periodStart_ = nullptr;
    QLineEdit* periodEnd_ = nullptr;
    QLabel* periodHelp_ = nullptr;
    QWidget* unionGroup_ = nullptr;
    QLabel* unionLabel_ = nullptr;
    QLabel* unionDateLabel_ = nullptr;
    QLabel* separationLabel_ = nullptr;
    QLabel* divorceLabel_ = nullptr;
    std::array<QLineEdit*, 3> unionDates_{};
    QLabel* lineLabel_ = nullptr;
    QWidget* legacyGroup_ = nullptr;
    QLabel* legacyLabelTitle_ = nullptr;
    QLineEdit* legacyLabel_ = nullptr;
    QLabel* legacyHelp_ = nullptr;
    QWidget* labelGroup_ = nullptr;
    QLabel* labelTitle_ = nullptr;
    QLineEdit* label_ = nullptr;
    QLabel* notesLabel_ = nullptr;
    ResizableTextEdit* notes_ = nullptr;
    QLabel* timelineLabel_ = nullptr;
    QWidget* eventsHost_ = nullptr;
    std::vector<EventBox> events_;
    QPushButton* addEvent_ = nullptr;
};

}  // namespace duradozedi::editor
