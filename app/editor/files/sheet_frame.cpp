/*
 * Builds a full-window sheet: a transparent card holding a white title bar above a white page, the
 * page either inside a scroll area or laid straight into the card. Code using the frame fills the
 * bar through barButtons() and the page through sheetLayout(). On each resize the card is fitted
 * again to the window.
 */
#include "editor/files/sheet_frame.h"

#include <QResizeEvent>
#include <QScrollArea>

namespace duradozedi::editor {

SheetFrame::SheetFrame(QWidget* host, bool scrolling) : ModalOverlay(host, 1120, QColor(15, 23, 42, 140)) {
    QFrame* card = this->card();
    card->setStyleSheet(QStringLiteral("#overlayCard { background: transparent; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* bar = new QFrame(card);
    bar->setObjectName(QStringLiteral("barreFeuille"));
    bar->setStyleSheet(QStringLiteral("#barreFeuille { background: white; border-radius: 10px; }"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(18, 10, 12, 10);
    barLayout->setSpacing(8);
    barTitle_ = plainLabel(bar, QStringLiteral("font-size: 16px; font-weight: 700; color: #1f2937;"), false);
    barLayout->addWidget(barTitle_, 1);
    barButtons_ = new QHBoxLayout();
    barButtons_->setSpacing(8);
    barLayout->addLayout(barButtons_);
    column->addWidget(bar);

    // Made without a parent because its owner depends on the branch below: setWidget hands it to
    // the scroll area, otherwise the card takes it.
    sheet_ = new QFrame();
    sheet_->setObjectName(QStringLiteral("feuille"));
    sheet_->setStyleSheet(QStringLiteral("#feuille { background: white; border-radius: 10px; }"));
    sheetLayout_ = new QVBoxLayout(sheet_);
    sheetLayout_->setContentsMargins(30, 28, 30, 22);
    sheetLayout_->setSpacing(10);
    if (scrolling) {
        scroll_ = new QScrollArea(card);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setWidget(sheet_);
        column->addWidget(scroll_, 1);
    } else {
        sheet_->setParent(card);
        column->addWidget(sheet_, 1);
    }
    setCloseAction([this] { close(); });
}

void SheetFrame::resizeEvent(QResizeEvent* event) {
    ModalOverlay::resizeEvent(event);
    // 16 of veil around; at most 1120 wide.
    const QSize s = event->size();
    // A 1000 by 700 window gives a card of 968 by 668; a 1400 wide one stops at 1120, and a 150
    // wide one still gets 200.
    card()->setFixedSize(std::max(200, std::min(1120, s.width() - 32)), std::max(200, s.height() - 32));
}

// closed() goes out before dismiss(), so its slots run before the overlay is told to go.
void SheetFrame::close() {
    emit closed();
    dismiss();
}

}  // namespace duradozedi::editor
