#pragma once
// The frame shared by the full-window sheets (the print preview and the
// events summary): a dark veil over the window, a white top bar with the
// sheet's title and buttons, and the white sheet under it, both at most
// 1120 wide. Modal like every in-window dialog: it takes the focus, keeps
// Tab inside, closes on Escape and gives the focus back.
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/ui.h"

class QScrollArea;

namespace duradozedi::editor {

class SheetFrame : public ModalOverlay {
    Q_OBJECT
public:
    // `scrolling`: the sheet scrolls as a whole (the preview); otherwise it
    // fills the height and its own list scrolls (the summary).
    SheetFrame(QWidget* host, bool scrolling);

    QLabel* barTitle() const { return barTitle_; }
    QHBoxLayout* barButtons() const { return barButtons_; }
    QWidget* sheet() const { return sheet_; }
    QVBoxLayout* sheetLayout() const { return sheetLayout_; }
    QScrollArea* scrollArea() const { return scroll_; }

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closes the sheet: the close callback, then the overlay goes.
    void close();

private:
    QLabel* barTitle_ = nullptr;
    QHBoxLayout* barButtons_ = nullptr;
    QWidget* sheet_ = nullptr;
    QVBoxLayout* sheetLayout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace duradozedi::editor
