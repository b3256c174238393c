#pragma once
// What the person card and the link card share: the side panel frame with
// its fixed header and scrolling body, and a timeline event's box.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace duradozedi {
class DateField;
}

namespace duradozedi::editor {

struct CardFrame {
    QHBoxLayout* header = nullptr;  // the title, then the delete button
    QLabel* title = nullptr;
    QPushButton* remove = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* body = nullptr;  // exactly as wide as the panel: never scrolls sideways
    QVBoxLayout* layout = nullptr;
};
// Lays `card` out as a side panel: background, left border, a header that
// stays while the body scrolls.
CardFrame buildCardFrame(QFrame* card);

// One event of a timeline: a delete button, a date field, a type list for a
// person's events, and a description.
struct EventBox {
    QFrame* box = nullptr;
    QPushButton* remove = nullptr;
    DateField* date = nullptr;
    QComboBox* type = nullptr;  // none for a link's events
    QLineEdit* description = nullptr;
};
EventBox makeEventBox(QWidget* host, bool withType);
// The accessible names and placeholders of the box at `position` (from 1).
void nameEventBox(const EventBox& box, int position);
// Removes boxes without deleting one whose button may be in the middle of
// being handled.
void dropEventBoxes(std::vector<EventBox>& boxes);

// A small text for a field.
QLabel* fieldLabel(QWidget* parent);

// The grey help text under a field.
inline const QString kHelpStyle = QStringLiteral("font-size: 12px; color: #64748b;");

// A quality's label in the current language: an abuse type's or an emotional quality's.
QString qualityLabel(std::string_view quality);

}  // namespace duradozedi::editor
