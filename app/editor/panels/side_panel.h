#pragma once
// The frame the editor's side panels share: a header with the title and the ×
// that stays in place while the body under it scrolls.
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace duradozedi::editor {

struct SidePanelFrame {
    QLabel* title = nullptr;
    QPushButton* close = nullptr;
    // The scrolled column the panel fills, 16 px in from the sides.
    QVBoxLayout* body = nullptr;
};

// Lays the header and the scrolled body in `panel`. `closeName` and `bodyName`
// are the object names of the × and of the body; `wrapTitle` lets a long title
// run onto a second line rather than be cut.
SidePanelFrame layOutSidePanel(QFrame* panel, const QString& closeName, const QString& bodyName,
                               bool wrapTitle);

}  // namespace duradozedi::editor
