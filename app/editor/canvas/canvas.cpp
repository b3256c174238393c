/*
 * Shows the document as a scene that can be zoomed, panned and focused, and draws it again when
 * the document signals a change. Control runs in a loop: the constructor ties the document's
 * signals to rebuild(), while activate() and focusPerson() act on the document rather than on the
 * drawing. Lookups go by id through persons_ and links_, which focusing, keyboard activation and
 * accessibility share. Flags such as namesDirty_ and linksStale_ are set before rebuild() is
 * called, so that the same pass takes them into account. Movements of the view end in viewChanged,
 * the cue to ask nodeViewRect() for positions again.
 */
#include "editor/canvas/canvas.h"

#include <QKeySequence>

#include <QAccessible>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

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
#include "ui/icons.h"
#include "ui/ui.h"
#include "editor/canvas/canvas_items.h"

namespace duradozedi::editor {

using genogram::notation::Primitive;
namespace doc = genogram::document;
namespace nt = genogram::notation;

// --- The view ---------------------------------------------------------------------------------

GenogramCanvas::GenogramCanvas(EditorDocument& document, QWidget* parent)
    : QGraphicsView(parent), document_(document) {
    // Registers the accessibility factory before a screen reader can ask for this widget's
    // interface. Later canvases may call it again: a static flag makes the repeat do nothing.
    installCanvasAccessibility();
    setObjectName(QStringLiteral("canevas"));
    setProperty("visite", QStringLiteral("canevas"));
    scene_ = new QGraphicsScene(this);
    scene_->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    // Panning is never limited by the drawing's edges.
    scene_->setSceneRect(-1e6, -1e6, 2e6, 2e6);
    setScene(scene_);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setZoom(), fitAll() and the focus animation each place the view after changing the scale, so
    // Qt must not scroll by itself to hold an anchor.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // Qt no longer saves and restores the painter around each item, so an item that changes the
    // painter's state must put it back or the next one inherits it.
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);

    // The buttons are children of the view, not of its viewport, so they stay put while the
    // drawing scrolls. CanvasAccessible also finds them there and lists them ahead of the persons
    // and links.
    auto makeZoomButton = [this](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setFixedSize(34, 34);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QToolButton { background: rgba(255,255,255,0.9); border: 1px solid #E2E8F0; border-radius: 9px;"
            " color: #475569; font-size: 16px; font-weight: 600; }"
            "QToolButton:hover { background: #eaf1f7; }"
            "QToolButton:checked { background: #eaf1f7; color: #446e96; border-color: #5b8db8; }"
            "QToolButton:focus { border: 2px solid #446e96; }"));
        return b;
    };
    zoomInButton_ = makeZoomButton("zoomAvant", QStringLiteral("+"));
    zoomOutButton_ = makeZoomButton("zoomArriere", QStringLiteral("−"));
    fitButton_ = makeZoomButton("zoomAjuster", QStringLiteral("⤢"));
    lockButton_ = makeZoomButton("zoomVerrou", QString());
    lockButton_->setIcon(padlockIcon(false, QColor(theme::kText), 16));
    lockButton_->setIconSize(QSize(16, 16));
    lockButton_->setCheckable(true);
    connect(zoomInButton_, &QToolButton::clicked, this, &GenogramCanvas::zoomIn);
    connect(zoomOutButton_, &QToolButton::clicked, this, &GenogramCanvas::zoomOut);
    connect(fitButton_, &QToolButton::clicked, this, &GenogramCanvas::fitAll);
    connect(lockButton_, &QToolButton::toggled, this, &GenogramCanvas::setLocked);

    // One animation serves every focus move; focusPerson() swaps its connection and restarts it.
    focusAnimation_ = new QVariantAnimation(this);
    focusAnimation_->setDuration(kFocusMs);
    focusAnimation_->setEasingCurve(QEasingCurve::InOutCubic);

    connect(&document_, &EditorDocument::documentChanged, this, [this] { rebuild(); });
    connect(&document_, &EditorDocument::layersChanged, this, [this] { rebuild(); });
    connect(&document_, &EditorDocument::yearChanged, this, [this] { rebuild(); });
    // Another anonymisation mode renames everyone; the events flag redraws every symbol.
    connect(&document_, &EditorDocument::viewChanged, this, [this] {
        namesDirty_ = true;
        rebuild();
    });
    connect(&document_, &EditorDocument::selectionChanged, this, [this] {
        rebuild();
        // A person selected off screen (a relative just added) is brought into view.
        if (const auto& id = document_.selectedPerson()) {
            // The rebuild comes first so that a person just added already has an item to find
            // here. While a focus animation runs it alone moves the view, and a second scroll
            // would fight it.
            if (auto it = persons_.find(*id); it != persons_.end() && focusAnimation_->state() != QAbstractAnimation::Running) {
                // The area reaches 30 units above and 30 below the person's box, hence the 60
                // added to its height.
                ensureVisible(it->second->mapRectToScene(QRectF(-10, -30, nt::kPersonWidth, nt::kPersonHeight + 60)), 60, 60);
            }
        }
    });
    connect(&document_, &EditorDocument::renamingChanged, this, [this] {
        rebuild();
        updateRenaming();
    });
    connect(&document_, &EditorDocument::linkingChanged, this, [this] {
        viewport()->setCursor(document_.pendingLink() ? Qt::CrossCursor : Qt::ArrowCursor);
    });
    onLanguageChange(this, [this] {
        retranslate();
        // Every visual and spoken name is in the language: all drawn again.
        for (auto& [id, item] : persons_) {
            item->remember(nullptr, {});
            item->setSpoken(nullptr, false, {});
        }
        namesDirty_ = true;
        rebuild();
    });
    retranslate();
    rebuild();
}

GenogramCanvas::~GenogramCanvas() {
    // The name field commits on focus-out: it must not outlive the canvas.
    if (nameField_) {
        // Signals are blocked before the delete so that losing the focus commits nothing. Left to
        // the base class, the field would go only after this class's own members were destroyed.
        nameField_->blockSignals(true);
        delete nameField_;
    }
}

// Needs the four buttons to exist. setLocked() calls it too, because the lock button's text names
// the action a press would perform and so depends on locked_.
void GenogramCanvas::retranslate() {
    // The tooltips name the keys (the record view holds the shortcuts).
    const auto withKeys = [](const char* key, const QKeySequence& keys) {
        return tx(key) + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
    };
    zoomInButton_->setToolTip(withKeys("canevas.zoom.avant", QKeySequence(QKeySequence::ZoomIn)));
    zoomInButton_->setAccessibleName(tx("canevas.zoom.avant"));
    zoomOutButton_->setToolTip(withKeys("canevas.zoom.arriere", QKeySequence(QKeySequence::ZoomOut)));
    zoomOutButton_->setAccessibleName(tx("canevas.zoom.arriere"));
    fitButton_->setToolTip(withKeys("canevas.zoom.ajuster", QKeySequence(Qt::CTRL | Qt::Key_0)));
    fitButton_->setAccessibleName(tx("canevas.zoom.ajuster"));
    const QString lock = locked_ ? tx("canevas.zoom.deverrouiller") : tx("canevas.zoom.verrouiller");
    lockButton_->setToolTip(lock);
    lockButton_->setAccessibleName(lock);
}

// The horizontal scale stands for the whole zoom because the transforms set here are uniform
// scales without rotation.
double GenogramCanvas::zoom() const { return transform().m11(); }

void GenogramCanvas::setZoom(double z, std::optional<QPointF> keepAt) {
    z = std::clamp(z, kMinZoom, kMaxZoom);
    const QPointF viewPoint = keepAt.value_or(QPointF(viewport()->rect().center()));
    // Must be read before the transform changes: afterwards the same pixel shows another scene
    // point.
    const QPointF scenePoint = mapToScene(viewPoint.toPoint());
    setTransform(QTransform::fromScale(z, z));
    // Keep the point under the pointer (or the centre) where it was.
    const QPointF now = mapFromScene(scenePoint);
    // If the point was at x 300 and the new scale draws it at 420, the delta is 120; scrolling 120
    // further brings it back to 300. The scroll bars are hidden but still hold the position.
    const QPointF delta = now - viewPoint;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(delta.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(delta.y())));
    emit zoomChanged(z);
    // Emitted even when scrollContentsBy() has already done so, since a zoom may need no scrolling
    // at all.
    emit viewChanged();
}

// The two steps undo each other except at the limits: from 2.4, zooming in stops at 2.5 instead of
// 2.88, and zooming out then gives about 2.08.
void GenogramCanvas::zoomIn() { setZoom(zoom() * 1.2); }
void GenogramCanvas::zoomOut() { setZoom(zoom() / 1.2); }

// Covers persons and household frames only; lines do not widen it. With neither, the rectangle
// stays null, which fitAll() tests for.
QRectF GenogramCanvas::contentRect() const {
    QRectF r;
    for (const auto& [id, item] : persons_) r = r.united(item->sceneBoundingRect());
    for (const auto* f : frames_) r = r.united(f->sceneBoundingRect());
    return r;
}

void GenogramCanvas::fitAll() {
    const QRectF r = contentRect();
    // Nothing to fit, or a viewport not laid out yet, leaves the view as it is.
    if (r.isNull() || viewport()->width() < 10) return;
    // Each side gets 5% of the size plus 20 units: a drawing 1000 wide becomes 1140, and a
    // viewport 570 wide then gives a zoom of 0.5.
    const QRectF padded = r.adjusted(-r.width() * 0.05 - 20, -r.height() * 0.05 - 20, r.width() * 0.05 + 20,
                                     r.height() * 0.05 + 20);
    // The tighter direction decides. A small drawing is never enlarged past 1.0, and a very large
    // one stops at kMinZoom and may still overflow the view.
    const double z = std::clamp(std::min(viewport()->width() / padded.width(), viewport()->height() / padded.height()),
                                kMinZoom, 1.0);
    setTransform(QTransform::fromScale(z, z));
    centerOn(padded.center());
    emit zoomChanged(z);
    emit viewChanged();
}

void GenogramCanvas::panBy(int dx, int dy) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void GenogramCanvas::setLocked(bool locked) {
    locked_ = locked;
    // The button's toggled signal leads back to this method, so it is silenced while a call from
    // elsewhere brings the button into step.
    lockButton_->blockSignals(true);
    lockButton_->setChecked(locked);
    lockButton_->blockSignals(false);
    lockButton_->setIcon(padlockIcon(locked, QColor(theme::kText), 16));
    for (auto& [id, item] : persons_) item->setCursor(locked ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    retranslate();
}

void GenogramCanvas::focusPerson(const std::string& id) {
    // A person folded away has no item: the view still goes to its place.
    const auto* person = document_.person(id);
    if (person == nullptr) return;
    document_.focusPerson(id);
    // The item's origin is the left edge of the 60-unit symbol, so 30 reaches its middle.
    const QPointF target = QPointF(person->position.x, person->position.y) + QPointF(30, nt::kPersonHeight / 2);
    const QPointF fromCentre = mapToScene(viewport()->rect().center());
    const double fromZoom = zoom();
    focusAnimation_->stop();
    // Drops the previous move's handler; otherwise both would run at each step, one still pulling
    // towards the old target.
    focusAnimation_->disconnect(this);
    focusAnimation_->setStartValue(0.0);
    focusAnimation_->setEndValue(1.0);
    // The start values are captured by copy because the handler outlives this call. From zoom 0.5,
    // halfway through gives 0.8. The scale is set before centring, since centring depends on it.
    connect(focusAnimation_, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& v) {
        const double t = v.toDouble();
        const double z = fromZoom + (kFocusZoom - fromZoom) * t;
        setTransform(QTransform::fromScale(z, z));
        centerOn(fromCentre + (target - fromCentre) * t);
        emit viewChanged();
    });
    focusAnimation_->start();
}

QGraphicsItem* GenogramCanvas::itemOf(const std::string& id) const {
    if (auto it = persons_.find(id); it != persons_.end()) return it->second;
    if (auto it = links_.find(id); it != links_.end()) return it->second;
    return nullptr;
}

void GenogramCanvas::focusNode(const std::string& id) {
    if (auto* item = itemOf(id)) {
        // The view takes the keyboard focus first, as keys reach the scene's focused item only
        // through a focused view.
        if (!hasFocus()) setFocus(Qt::OtherFocusReason);
        scene_->setFocusItem(item, Qt::OtherFocusReason);
    }
}

std::optional<std::string> GenogramCanvas::focusedId() const {
    auto* item = scene_->focusItem();
    if (item == nullptr) return std::nullopt;
    for (const auto& [id, p] : persons_) {
        // Items are matched by address, so a focused item that is neither a person nor a link
        // yields no id.
        if (p == item) return id;
    }
    for (const auto& [id, l] : links_) {
        if (l == item) return id;
    }
    return std::nullopt;
}

std::optional<QRectF> GenogramCanvas::nodeViewRect(const std::string& id) const {
    const auto it = persons_.find(id);
    if (it == persons_.end()) return std::nullopt;
    const QPointF tl = it->second->scenePos();
    // The person's measured box: the 60-unit symbol centred in it, the name below.
    const QRectF scene(tl.x() - 10, tl.y(), nt::kPersonWidth, nt::kPersonHeight);
    return QRectF(mapFromScene(scene.topLeft()), mapFromScene(scene.bottomRight()));
}

bool GenogramCanvas::personStacked(const std::string& id) const {
    const auto it = stacked_.find(id);
    return it != stacked_.end() && it->second;
}

void GenogramCanvas::activate(const std::string& id) {
    if (persons_.count(id)) {
        document_.clickPerson(id);
        // A click on a person does not have to end in a selection, so the signal is sent only once
        // the document confirms this person is the selected one.
        if (document_.selectedPerson() == id) emit personActivatedByKey(QString::fromStdString(id));
    } else if (links_.count(id)) {
        document_.clickLink(id);
    }
}

void GenogramCanvas::itemFocused(const std::string& id) {
    if (auto* item = itemOf(id)) ensureVisible(item, 40, 40);
    if (!QAccessible::isActive()) return;
    // The index counts the view's own controls first: with only the four buttons showing, the
    // first entry is child 4. An id that is not listed gives -1 and no event.
    const int index = CanvasAccessible::indexOfEntry(this, id);
    if (index >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

QStringList GenogramCanvas::drawnTexts(const std::string& id) const {
    QStringList out;
    const auto it = persons_.find(id);
    if (it == persons_.end()) return out;
    // A std::function so that the lambda can call itself; a parent's text comes before those of
    // its children.
    std::function<void(const std::vector<Primitive>&)> walk = [&](const std::vector<Primitive>& list) {
        for (const auto& p : list) {
            if (p.kind == Primitive::Kind::text) out << qs(p.text);
            walk(p.children);
        }
    };
    walk(it->second->visual());
    return out;
}

void GenogramCanvas::setAnalysisMarks(std::optional<genogram::analysis::CanvasMarks> marks) {
    analysisMarks_ = std::move(marks);
    rebuild();
}

void GenogramCanvas::setChangeMarks(ChangeMarks marks) {
    if (marks == changeMarks_) return;
    changeMarks_ = std::move(marks);
    rebuild();
}

void GenogramCanvas::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    if (dragging) return;
    // Set before the rebuild so that the drop redraws every line. Starting a drag only raises the
    // flag and draws nothing.
    linksStale_ = true;
    rebuild();
}

void GenogramCanvas::drawBackground(QPainter* painter, const QRectF& rect) {
    // Dots every 20 units (thinned out when they would crowd the screen), one
    // tile painted once and repeated in screen pixels.
    double gap = 20;
    while (gap * zoom() < 12) gap *= 2;
    // At zoom 0.1 the gap doubles from 20 to 160 units, giving a 16-pixel tile; at zoom 1 it stays
    // at 20 pixels. The tile is repainted only when this size changes.
    const int tile = std::max(1, int(std::lround(gap * zoom())));
    if (dotTile_.width() != tile) {
        dotTile_ = QPixmap(tile, tile);
        dotTile_.fill(QColor("#F8FAFC"));
        QPainter p(&dotTile_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#CBD5E1"));
        p.drawEllipse(QPointF(0.5, 0.5), 1.1, 1.1);
    }
    painter->save();
    painter->resetTransform();
    const QRect onScreen = viewport()->rect();
    const QPointF origin = mapFromScene(QPointF(0, 0));
    QBrush brush(dotTile_);
    // The remainder shifts the pattern by less than one tile, keeping it tied to the scene's
    // origin so that the dots move with the drawing.
    brush.setTransform(QTransform::fromTranslate(std::fmod(origin.x(), tile), std::fmod(origin.y(), tile)));
    painter->fillRect(onScreen, brush);
    painter->restore();
    (void)rect;
}

void GenogramCanvas::focusInEvent(QFocusEvent* e) {
    QGraphicsView::focusInEvent(e);
}

void GenogramCanvas::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    placeZoomButtons();
    emit viewChanged();
}

void GenogramCanvas::showEvent(QShowEvent* e) {
    QGraphicsView::showEvent(e);
    placeZoomButtons();
    // The automatic fit happens once. A canvas first shown empty leaves the flag down, so a later
    // showing with persons still fits them.
    if (!fitted_ && !persons_.empty()) {
        fitted_ = true;
        // Once the window has its size.
        QTimer::singleShot(0, this, &GenogramCanvas::fitAll);
    }
}

void GenogramCanvas::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    // Panning, zooming and centring that scroll the view all pass through here, so followers need
    // no signal from each caller.
    emit viewChanged();
}

void GenogramCanvas::placeZoomButtons() {
    const int x = 10;
    // Four 34-pixel buttons with 6 between them end 10 above the bottom: at height 600 they start
    // at 436, 476, 516 and 556, the last ending at 590.
    int y = height() - 10 - 4 * 34 - 3 * 6;
    for (auto* b : {zoomInButton_, zoomOutButton_, fitButton_, lockButton_}) {
        b->move(x, y);
        b->raise();
        y += 40;
    }
}

}  // namespace duradozedi::editor
