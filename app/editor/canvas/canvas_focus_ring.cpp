/*
 * Outlines the view when focus arrives by anything but a click, or at the first key after one. An
 * event filter on the view drives it: focus, key and hide events switch visibility, moves and
 * resizes copy the geometry.
 */
#include "editor/canvas/canvas_focus_ring.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

#include "ui/ui.h"

namespace duradozedi::editor {

namespace {
constexpr int kRingWidth = 3;
}

CanvasFocusRing::CanvasFocusRing(QWidget* view) : QFocusFrame(view->parentWidget()), view_(view) {
    setObjectName(QStringLiteral("anneauFocusCanevas"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    view->installEventFilter(this);
    hide();
    follow();
}

void CanvasFocusRing::follow() {
    // The ring belongs to the view's parent, so the view can be destroyed first, which nulls the
    // QPointer.
    if (!view_) return;
    // Siblings share their parent's coordinates, so no mapping is needed.
    setGeometry(view_->geometry());
}

bool CanvasFocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QFocusFrame::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
                follow();
                show();
            }
            break;
        case QEvent::KeyPress:
            // A click gave the focus, a key shows where it is.
            if (!isVisible() && view_->hasFocus()) {
                follow();
                show();
            }
            break;
        case QEvent::FocusOut:
        case QEvent::Hide: hide(); break;
        case QEvent::Move:
        case QEvent::Resize: follow(); break;
        default: break;
    }
    // False lets the view still receive the event.
    return false;
}

void CanvasFocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(theme::kAccentDeep), kRingWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroke straddles its path: inset by 1.5, the 3-wide pen keeps its outer half from being
    // clipped.
    const qreal half = kRingWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 4, 4);
}

}  // namespace duradozedi::editor
