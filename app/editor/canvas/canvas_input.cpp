// The pointer and the keyboard on the canvas: arrows between persons, the
// wheel and pinch zoom, presses on the background, the context menu.
#include "editor/canvas/canvas.h"

#include <QContextMenuEvent>

#include <QKeyEvent>
#include <QScrollBar>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "document/kinship.h"
#include "document/queries.h"
#include "document/union_fields.h"
#include "editor/canvas/canvas_accessible.h"
#include "editor/editor_document.h"
#include "notation/family_at_date.h"
#include "notation/geometry.h"
#include "notation/life_notation.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"
#include "notation/person_symbol.h"
#include "notation/spoken.h"
#include "notation/spoken_description.h"
#include "render/painter.h"
#include "support/text.h"
#include "ui/ui.h"
#include "editor/canvas/canvas_items.h"

namespace duradozedi::editor {

using genogram::notation::Primitive;
namespace doc = genogram::document;
namespace nt = genogram::notation;

void GenogramCanvas::keyOnNode(const std::string& id, QKeyEvent* e) {
    const bool isPerson = persons_.count(id) > 0;
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (!isPerson) break;
            const auto key = e->key() == Qt::Key_Left    ? nt::ArrowKey::left
                             : e->key() == Qt::Key_Right ? nt::ArrowKey::right
                             : e->key() == Qt::Key_Up    ? nt::ArrowKey::up
                                                         : nt::ArrowKey::down;
            // Among the persons drawn: none folded away or not born yet in the year shown.
            if (const auto next = nt::neighbourPerson(document_.drawing().nodes, id, key)) {
                focusNode(*next);
                document_.arrowTo(*next);
            }
            e->accept();
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            activate(id);
            e->accept();
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            document_.deleteSelection();
            e->accept();
            return;
        default: break;
    }
    e->ignore();
}

// --- Drawing ------------------------------------------------------------------------------------

void GenogramCanvas::wheelEvent(QWheelEvent* e) {
    // Control (or Command) with the wheel is how trackpads send a pinch.
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        const double steps = e->angleDelta().y() / 120.0;
        setZoom(zoom() * std::pow(1.2, steps), e->position());
        e->accept();
        return;
    }
    QPoint delta = e->pixelDelta();
    if (delta.isNull()) delta = e->angleDelta() / 2;
    if (e->modifiers() & Qt::ShiftModifier && delta.x() == 0) delta = QPoint(delta.y(), 0);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    e->accept();
}

bool GenogramCanvas::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            setZoom(zoom() * (1 + g->value()), g->position());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(e);
}

void GenogramCanvas::mousePressEvent(QMouseEvent* e) {
    emptyPress_ = false;
    // A fresh press starts over: an item still holding the mouse from an
    // earlier press whose release never came (a double click cut short)
    // would otherwise take this press wherever it lands.
    if (auto* grabber = scene_->mouseGrabberItem(); grabber != nullptr && e->buttons() == e->button()) {
        grabber->ungrabMouse();
    }
    if (e->button() == Qt::LeftButton && itemAt(e->pos()) == nullptr) {
        // The background: a press that moves pans, one that does not is a click.
        emptyPress_ = true;
        setDragMode(QGraphicsView::ScrollHandDrag);
        QGraphicsView::mousePressEvent(e);
        pressPoint_ = e->pos();
        return;
    }
    QGraphicsView::mousePressEvent(e);
}

void GenogramCanvas::mouseReleaseEvent(QMouseEvent* e) {
    QGraphicsView::mouseReleaseEvent(e);

    if (emptyPress_) {
        setDragMode(QGraphicsView::NoDrag);
        emptyPress_ = false;
        if ((e->pos() - pressPoint_).manhattanLength() < kDragThreshold) document_.clickEmpty();
        emit viewChanged();
    }
}

void GenogramCanvas::keyPressEvent(QKeyEvent* e) {
    // The view's own scrolling keys are off: only the items' keys count.
    if (auto* item = scene_->focusItem()) {
        QGraphicsView::keyPressEvent(e);
        (void)item;
        return;
    }
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            // From the canvas itself, the keyboard starts on the selected or index person.
            std::string start;
            if (document_.selectedPerson()) start = *document_.selectedPerson();
            for (const auto& n : document_.nodes()) {
                if (start.empty() && n->person() && n->person()->metadata.isPatient) start = n->id();
            }
            if (start.empty() && !entries_.empty()) start = entries_.front().id;
            if (!start.empty()) focusNode(start);
            e->accept();
            return;
        }
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            document_.deleteSelection();
            e->accept();
            return;
        default: e->ignore();
    }
}

void GenogramCanvas::contextMenuEvent(QContextMenuEvent* e) {
    // While a link is being drawn a click on a person ends it; the menu
    // would be a second way to do something else.
    if (document_.pendingLink()) {
        e->ignore();
        return;
    }
    std::optional<std::string> id;
    QPoint at = e->globalPos();
    if (e->reason() == QContextMenuEvent::Mouse) {
        const QPointF scenePos = mapToScene(e->pos());
        for (const auto& [personId, item] : persons_) {
            if (item->isVisible() && item->sceneBoundingRect().contains(scenePos)) id = personId;
        }
    } else {
        for (const auto& [personId, item] : persons_) {
            if (item->hasFocus()) id = personId;
        }
        if (!id) id = document_.selectedPerson();
        if (id) {
            if (const auto rect = nodeViewRect(*id)) at = viewport()->mapToGlobal(rect->center().toPoint());
        }
    }
    if (!id || document_.person(*id) == nullptr) {
        e->ignore();
        return;
    }
    document_.clickPerson(*id);
    emit personMenuRequested(QString::fromStdString(*id), at);
    e->accept();
}

}  // namespace duradozedi::editor
