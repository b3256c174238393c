/*
 * Builds a side panel's fixed header and scrolled body inside a given widget and hands back the
 * title, the close button and the body's column. The caller fills these in and connects the
 * button.
 */
#include "editor/panels/side_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/ui.h"

namespace duradozedi::editor {

SidePanelFrame layOutSidePanel(QFrame* panel, const QString& closeName, const QString& bodyName,
                               bool wrapTitle) {
    SidePanelFrame frame;
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget(panel);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 10, 6);
    frame.title = plainLabel(
        header, QStringLiteral("font-size: 16px; font-weight: 700; color: #1f2937;"), wrapTitle);
    // The stretch of 1 gives the title the spare width, which keeps the close button at the right
    // edge.
    headerLayout->addWidget(frame.title, 1);
    frame.close = makePanelCloseButton(header);
    frame.close->setObjectName(closeName);
    headerLayout->addWidget(frame.close);
    outer->addWidget(header);

    auto* scroll = new QScrollArea(panel);
    // The body follows the viewport's width; with the horizontal bar off, wider content would be
    // cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    body->setObjectName(bodyName);
    // The selector names the body, so widgets placed in it don't take this background.
    body->setStyleSheet(QStringLiteral("QWidget#%1 { background: #fafafa; }").arg(bodyName));
    frame.body = new QVBoxLayout(body);
    frame.body->setContentsMargins(16, 0, 16, 16);
    frame.body->setSpacing(8);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return frame;
}

}  // namespace duradozedi::editor
