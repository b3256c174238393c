#include "editor/canvas/canvas.h"

#include <QContextMenuEvent>
#include <QKeySequence>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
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
#include "storage/anonymize.h"
#include "support/text.h"
#include "ui/icons.h"
#include "ui/ui.h"

namespace duradozedi::editor {

using genogram::notation::Primitive;
namespace doc = genogram::document;
namespace nt = genogram::notation;

namespace {

// Texts smaller than this on screen are left out of a far zoom.
constexpr double kMinimumTextPixels = 3.5;
constexpr double kDragThreshold = 3;  // screen pixels before a press becomes a drag
constexpr qreal kFramesZ = -10, kLinksZ = 0, kUnionsZ = 1, kPersonsZ = 2, kTextsZ = 3;

QColor accent() { return QColor(theme::kAccent); }

// Repaints the area an item covers now, before it moves, changes shape or
// goes. The view's own record of where it last painted an item can be
// stale (an item drawn and moved between two paints, as a new relative is
// placed and then laid out): that left pieces of old drawings behind.
void exposeOld(QGraphicsItem* item) {
    if (auto* scene = item->scene()) scene->update(item->sceneBoundingRect());
}

void moveItem(QGraphicsItem* item, const QPointF& to) {
    if (item->pos() == to) return;
    exposeOld(item);
    item->setPos(to);
    item->update();
}

// What every focusable item of the canvas shares: its id, the keys it hands
// to the canvas and the focus it reports.
class CanvasItem : public QGraphicsItem {
public:
    CanvasItem(GenogramCanvas& canvas, std::string id) : canvas_(canvas), id_(std::move(id)) {
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    const std::string& id() const { return id_; }

protected:
    void keyPressEvent(QKeyEvent* e) override { canvas_.keyOnNode(id_, e); }
    void focusInEvent(QFocusEvent* e) override {
        QGraphicsItem::focusInEvent(e);
        canvas_.itemFocused(id_);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QGraphicsItem::focusOutEvent(e);
        update();
    }

    GenogramCanvas& canvas_;
    std::string id_;
};

// What every node item shares: the press that becomes a click or a drag.
class NodeItem : public CanvasItem {
public:
    using CanvasItem::CanvasItem;

protected:
    virtual void clicked() = 0;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        pressScreen_ = e->screenPos();
        pressScene_ = e->scenePos();
        startPos_ = pos();
        dragging_ = false;
        pressed_ = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override {
        // Only a press that began on this item drags it.
        if (canvas_.locked() || !pressed_ || !(e->buttons() & Qt::LeftButton)) return;
        if (!dragging_) {
            if ((e->screenPos() - pressScreen_).manhattanLength() < kDragThreshold) return;
            dragging_ = true;
            canvas_.setDragging(true);
            canvas_.document().beginDrag();
        }
        const QPointF to = startPos_ + (e->scenePos() - pressScene_);
        setPos(to);
        canvas_.document().moveNode(id_, to.x(), to.y());
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        if (!dragging_ && pressed_ && e->button() == Qt::LeftButton) clicked();
        if (dragging_) canvas_.setDragging(false);
        dragging_ = false;
        pressed_ = false;
    }
    // The second press of a double click: acted on, never the start of a drag.
    void doubleClicked() {
        pressed_ = false;
        dragging_ = false;
    }
    void paintFocusRing(QPainter* painter, const QRectF& r) const {
        if (!hasFocus()) return;
        QPen pen(QColor(theme::kAccentDeep), 2, Qt::DashLine);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(r, 8, 8);
    }


private:
    QPoint pressScreen_;
    QPointF pressScene_;
    QPointF startPos_;
    bool dragging_ = false;
    bool pressed_ = false;
};

// The colours of what changed since the last session: green for what is new,
// amber for what was edited.
QColor markColour(ChangeMark mark, double alpha) {
    QColor c(mark == ChangeMark::added ? "#059669" : "#D97706");
    c.setAlphaF(alpha);
    return c;
}

// Whether two drawings cover the same area: equal but for the letters of
// texts that keep their place, style and length.
bool sameOutline(const Primitive& a, const Primitive& b) {
    if (a.kind != b.kind || !(a.style == b.style)) return false;
    if (a.kind == Primitive::Kind::text) return a.x == b.x && a.y == b.y && a.text.size() == b.text.size();
    if (a.path != b.path || a.points != b.points || a.x != b.x || a.y != b.y || a.width != b.width ||
        a.height != b.height || a.radius != b.radius || a.translate != b.translate || a.scale != b.scale ||
        a.clipShape != b.clipShape || a.children.size() != b.children.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        if (!sameOutline(a.children[i], b.children[i])) return false;
    }
    return true;
}

// What a screen reader hears first of a person in a year shown: the age
// reached that year, or that the birth is not dated.
QString yearSpoken(const doc::PersonNode& p, const std::optional<nt::CalendarDay>& at, bool undated) {
    if (!at) return {};
    if (undated) return tx("temps.aria.sansDate") + QLatin1Char(' ');
    const auto age = nt::personAgeLabel(p.metadata.identity, *at);
    if (!age) return {};
    return tx("temps.aria.age", {{"annee", std::to_string(at->year)}, {"age", *age}}) + QLatin1Char(' ');
}

}  // namespace

// What the analysis leaves outside an isolated item: faded to 15 % and out
// of the pointer's reach.
void dimForAnalysis(QGraphicsItem* item, bool dimmed) {
    item->setOpacity(dimmed ? 0.15 : 1.0);
    item->setAcceptedMouseButtons(dimmed ? Qt::NoButton : Qt::AllButtons);
}

bool samePastilles(const nt::PersonDisplay& a, const nt::PersonDisplay& b) {
    if (a.pastilles.size() != b.pastilles.size()) return false;
    for (std::size_t i = 0; i < a.pastilles.size(); ++i) {
        if (a.pastilles[i].libelle != b.pastilles[i].libelle || a.pastilles[i].couleur != b.pastilles[i].couleur) {
            return false;
        }
    }
    return true;
}

class PersonItem final : public NodeItem {
public:
    PersonItem(GenogramCanvas& canvas, std::string id) : NodeItem(canvas, std::move(id)) {
        setFlag(ItemIsFocusable);
        setZValue(kPersonsZ);
        setCursor(Qt::OpenHandCursor);
    }
    // Whether the person must be drawn again: a move alone only changes its place.
    bool shows(const doc::NodePtr& node, const nt::PersonDisplay& display) const {
        if (!node_ || display.selected != display_.selected || display.editing != display_.editing ||
            display.evenements != display_.evenements || display.estompe != display_.estompe ||
            display.agesAt != display_.agesAt || display.sansDate != display_.sansDate ||
            !samePastilles(display, display_)) {
            return false;
        }
        if (node_ == node) return true;
        return node_->person()->metadata == node->person()->metadata;
    }
    // Whether the person's details (not its place) are those last drawn.
    bool sameDetails(const doc::NodePtr& node) const {
        return node_ && (node_ == node || node_->person()->metadata == node->person()->metadata);
    }
    void remember(const doc::NodePtr& node, const nt::PersonDisplay& display) {
        node_ = node;
        display_ = display;
    }
    void setVisual(Primitive visual) {
        visual.translate.reset();
        // Another year's age, written in as many letters: the same outline,
        // no new measure of every text.
        if (visual_.size() == 1 && sameOutline(visual_.front(), visual)) {
            visual_.front() = std::move(visual);
            update();
            return;
        }
        visual_.clear();
        visual_.push_back(std::move(visual));
        const QRectF drawn = primitivesBounds(visual_);
        exposeOld(this);
        prepareGeometryChange();
        bounds_ = drawn.united(hitRect()).adjusted(-4, -4, 4, 4);
        update();
    }
    const std::vector<Primitive>& visual() const { return visual_; }
    QRectF boundingRect() const override { return bounds_; }
    QPainterPath shape() const override {
        QPainterPath p;
        p.addRect(hitRect());
        return p;
    }
    void setMark(std::optional<ChangeMark> mark) {
        if (mark == mark_) return;
        mark_ = mark;
        update();
    }
    bool spokenFrom(const doc::NodePtr& node, bool events) const { return spokenNode_ == node && spokenEvents_ == events; }
    void setSpoken(const doc::NodePtr& node, bool events, QString description) {
        spokenNode_ = node;
        spokenEvents_ = events;
        description_ = std::move(description);
    }
    const QString& spokenDescription() const { return description_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        const double lod = option->levelOfDetailFromTransform(painter->worldTransform());
        (void)lod;
        if (mark_) {
            painter->setPen(QPen(markColour(*mark_, 0.9), 2.5));
            painter->setBrush(markColour(*mark_, 0.12));
            painter->drawRoundedRect(hitRect().adjusted(-2, -2, 2, 2), 10, 10);
        }
        paintPrimitives(*painter, visual_, kMinimumTextPixels);
        paintFocusRing(painter, hitRect());
    }

protected:
    void clicked() override { canvas_.document().clickPerson(id_); }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override {
        doubleClicked();
        e->accept();
        canvas_.document().doubleClickPerson(id_);
    }

private:
    // The person's measured box: the symbol and the name under it.
    static QRectF hitRect() { return {-10, 0, nt::kPersonWidth, nt::kPersonHeight}; }
    std::vector<Primitive> visual_;
    QRectF bounds_;
    doc::NodePtr node_;
    nt::PersonDisplay display_;
    std::optional<ChangeMark> mark_;
    doc::NodePtr spokenNode_;  // the person the spoken texts were read from
    bool spokenEvents_ = false;
    QString description_;

public:
    unsigned seen = 0;
};

class UnionItem final : public NodeItem {
public:
    UnionItem(GenogramCanvas& canvas, std::string id) : NodeItem(canvas, std::move(id)) {
        setZValue(kUnionsZ);
        setCursor(Qt::PointingHandCursor);
    }
    QRectF boundingRect() const override { return {0, 0, nt::kUnionSize, nt::kUnionSize}; }
    unsigned seen = 0;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}  // invisible

protected:
    void clicked() override { canvas_.document().clickUnion(id_); }
};

class LinkItem final : public CanvasItem {
public:
    LinkItem(GenogramCanvas& canvas, std::string id) : CanvasItem(canvas, std::move(id)) {
        setZValue(kLinksZ);
        setCursor(Qt::PointingHandCursor);
    }
    void setDrawing(std::vector<Primitive> content, bool selected, bool focusable) {
        setFlag(ItemIsFocusable, focusable);
        if (content == content_ && selected == selected_) return;
        if (selected != selected_ && content == content_) {
            selected_ = selected;
            update();
            return;
        }
        content_ = std::move(content);
        selected_ = selected;
        outline_ = QPainterPath();
        for (const auto& p : content_) outline_.addPath(primitiveOutline(p));
        hit_.reset();
        exposeOld(this);
        prepareGeometryChange();
        // The click area reaches 10 units on each side of the line.
        bounds_ = primitivesBounds(content_).united(outline_.boundingRect().adjusted(-10, -10, 10, 10)).adjusted(-6, -6, 6, 6);
        update();
    }
    QRectF boundingRect() const override { return bounds_; }
    QPainterPath shape() const override {
        if (!hit_) {
            QPainterPathStroker stroker;
            stroker.setWidth(20);
            hit_ = stroker.createStroke(outline_);
        }
        return *hit_;
    }
    QString spoken;
    QString described;
    std::vector<const void*> spokenFrom;  // the link and end nodes the names were read from
    unsigned seen = 0;
    // What the drawing was made from: the link, its decoration, the nodes at
    // its ends and, for a couple line, its union's other partners. Elements
    // are immutable, so the same pointers mean the same drawing.
    struct Inputs {
        const doc::Link* link = nullptr;
        nt::LinkDecoration decoration{};
        std::vector<doc::NodePtr> ends{};
        bool selected = false;
        bool focusable = false;
        bool texts = false;
    };
    Inputs inputs;
    void setMark(std::optional<ChangeMark> mark) {
        if (mark == mark_) return;
        mark_ = mark;
        update();
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        if (mark_) painter->strokePath(outline_, QPen(markColour(*mark_, 0.4), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (selected_ || hasFocus()) {
            QColor c = accent();
            c.setAlphaF(selected_ ? 0.35 : 0.2);
            QPen pen(c, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->strokePath(outline_, pen);
        }
        paintPrimitives(*painter, content_, kMinimumTextPixels);
        if (hasFocus()) {
            QPen pen(QColor(theme::kAccentDeep), 2, Qt::DashLine);
            pen.setCosmetic(true);
            painter->strokePath(shape(), pen);
        }
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { canvas_.document().clickLink(id_); }

private:
    std::vector<Primitive> content_;
    mutable std::optional<QPainterPath> hit_;
    QPainterPath outline_;
    QRectF bounds_;
    bool selected_ = false;
    std::optional<ChangeMark> mark_;
};

// A link's texts sit above the persons and let the pointer through.
class LinkTextItem final : public QGraphicsItem {
public:
    LinkTextItem() {
        setZValue(kTextsZ);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void setTexts(std::vector<Primitive> texts) {
        if (texts == texts_) return;
        texts_ = std::move(texts);
        exposeOld(this);
        prepareGeometryChange();
        bounds_ = primitivesBounds(texts_);
        update();
    }
    QRectF boundingRect() const override { return bounds_; }
    QPainterPath shape() const override { return {}; }
    unsigned seen = 0;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        paintPrimitives(*painter, texts_, kMinimumTextPixels);
    }

private:
    std::vector<Primitive> texts_;
    QRectF bounds_;
};

// A household frame: only its label chip takes clicks.
class FrameItem final : public QGraphicsItem {
public:
    FrameItem(GenogramCanvas& canvas, const nt::HouseholdFrame& f, std::string realLabel, bool selected)
        : canvas_(canvas), frame_(f), real_(std::move(realLabel)), selected_(selected) {
        setZValue(kFramesZ);
        setCursor(Qt::PointingHandCursor);
        setToolTip(tx("foyer.gererAria"));  // the label itself is drawn, never read as markup
        QFont font;
        font.setPixelSize(12);
        font.setBold(true);
        const double w = QFontMetricsF(font).horizontalAdvance(qs(frame_.label)) + 12;
        chip_ = QRectF(frame_.x + 14, frame_.y - 11, w, 20);
    }
    QRectF boundingRect() const override {
        return QRectF(frame_.x, frame_.y, frame_.width, frame_.height).united(chip_).adjusted(-4, -4, 4, 4);
    }
    QPainterPath shape() const override {
        QPainterPath p;
        p.addRect(chip_);
        return p;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor teal(nt::kTeal);
        const QRectF r(frame_.x, frame_.y, frame_.width, frame_.height);
        if (selected_) {
            QColor halo = teal;
            halo.setAlphaF(0.33);
            painter->setPen(QPen(halo, 6));
            painter->drawRoundedRect(r, 18, 18);
        }
        QPen border(teal, 2);
        border.setDashPattern({3, 2.5});
        painter->setPen(border);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(r, 18, 18);
        painter->setPen(QPen(teal, 1));
        painter->setBrush(selected_ ? teal : QColor(Qt::white));
        painter->drawRoundedRect(chip_, 4, 4);
        QFont font;
        font.setPixelSize(12);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(selected_ ? QColor(Qt::white) : teal);
        painter->drawText(chip_, Qt::AlignCenter, qs(frame_.label));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { canvas_.document().selectHousehold(real_); }

private:
    GenogramCanvas& canvas_;
    nt::HouseholdFrame frame_;
    std::string real_;
    bool selected_;
    QRectF chip_;
};

// Items live from one redraw to the next by id: found or made, and those a
// redraw did not see are deleted after it.
template <typename Item, typename Make>
Item* take(std::unordered_map<std::string, Item*>& pool, const std::string& id, unsigned generation, Make make) {
    auto it = pool.find(id);
    Item* item = it != pool.end() ? it->second : pool.emplace(id, make()).first->second;
    item->seen = generation;
    return item;
}

template <typename Item, typename Drop>
void sweep(std::unordered_map<std::string, Item*>& pool, unsigned generation, Drop drop) {
    for (auto it = pool.begin(); it != pool.end();) {
        if (it->second->seen == generation) {
            ++it;
            continue;
        }
        drop(it->first);
        exposeOld(it->second);
        delete it->second;
        it = pool.erase(it);
    }
}

// --- The view ---------------------------------------------------------------------------------

GenogramCanvas::GenogramCanvas(EditorDocument& document, QWidget* parent)
    : QGraphicsView(parent), document_(document) {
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
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);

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
            if (auto it = persons_.find(*id); it != persons_.end() && focusAnimation_->state() != QAbstractAnimation::Running) {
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
        nameField_->blockSignals(true);
        delete nameField_;
    }
}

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

double GenogramCanvas::zoom() const { return transform().m11(); }

void GenogramCanvas::setZoom(double z, std::optional<QPointF> keepAt) {
    z = std::clamp(z, kMinZoom, kMaxZoom);
    const QPointF viewPoint = keepAt.value_or(QPointF(viewport()->rect().center()));
    const QPointF scenePoint = mapToScene(viewPoint.toPoint());
    setTransform(QTransform::fromScale(z, z));
    // Keep the point under the pointer (or the centre) where it was.
    const QPointF now = mapFromScene(scenePoint);
    const QPointF delta = now - viewPoint;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(delta.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(delta.y())));
    emit zoomChanged(z);
    emit viewChanged();
}

void GenogramCanvas::zoomIn() { setZoom(zoom() * 1.2); }
void GenogramCanvas::zoomOut() { setZoom(zoom() / 1.2); }

QRectF GenogramCanvas::contentRect() const {
    QRectF r;
    for (const auto& [id, item] : persons_) r = r.united(item->sceneBoundingRect());
    for (const auto* f : frames_) r = r.united(f->sceneBoundingRect());
    return r;
}

void GenogramCanvas::fitAll() {
    const QRectF r = contentRect();
    if (r.isNull() || viewport()->width() < 10) return;
    const QRectF padded = r.adjusted(-r.width() * 0.05 - 20, -r.height() * 0.05 - 20, r.width() * 0.05 + 20,
                                     r.height() * 0.05 + 20);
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
    const QPointF target = QPointF(person->position.x, person->position.y) + QPointF(30, nt::kPersonHeight / 2);
    const QPointF fromCentre = mapToScene(viewport()->rect().center());
    const double fromZoom = zoom();
    focusAnimation_->stop();
    focusAnimation_->disconnect(this);
    focusAnimation_->setStartValue(0.0);
    focusAnimation_->setEndValue(1.0);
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
        if (!hasFocus()) setFocus(Qt::OtherFocusReason);
        scene_->setFocusItem(item, Qt::OtherFocusReason);
    }
}

std::optional<std::string> GenogramCanvas::focusedId() const {
    auto* item = scene_->focusItem();
    if (item == nullptr) return std::nullopt;
    for (const auto& [id, p] : persons_) {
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
        if (document_.selectedPerson() == id) emit personActivatedByKey(QString::fromStdString(id));
    } else if (links_.count(id)) {
        document_.clickLink(id);
    }
}

void GenogramCanvas::itemFocused(const std::string& id) {
    if (auto* item = itemOf(id)) ensureVisible(item, 40, 40);
    if (!QAccessible::isActive()) return;
    const int index = CanvasAccessible::indexOfEntry(this, id);
    if (index >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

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

QStringList GenogramCanvas::drawnTexts(const std::string& id) const {
    QStringList out;
    const auto it = persons_.find(id);
    if (it == persons_.end()) return out;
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
    linksStale_ = true;
    rebuild();
}

void GenogramCanvas::rebuild() {
    ++rebuilds_;
    const auto& realNodes = document_.nodes();
    const auto& realEdges = document_.edges();
    // 1. The drawing as shown (anonymised, folded branches left out), with
    // the way back to the real household labels.
    auto drawing = document_.drawing();
    std::vector<doc::NodePtr> nodes = std::move(drawing.nodes);
    std::vector<doc::LinkPtr> edges = std::move(drawing.edges);
    std::vector<std::pair<std::string, std::string>> householdBack = std::move(drawing.households);
    if (document_.anonymisation() != genogram::storage::AnonymizeMode::aucun) {
        // The person being renamed is typed with the real first name.
        if (const auto& r = document_.renaming()) {
            for (auto& n : nodes) {
                if (n->id() != *r) continue;
                for (const auto& real : realNodes) {
                    if (real->id() == *r) n = real;
                }
            }
        }
    }
    // In a year shown, a couple its dates cannot place reads «?» for the missing date.
    if (const auto* at = document_.familyAtYear(); at != nullptr && !at->undatedLinks.empty()) {
        if (couplesFor_ != edges || couplesUndated_ != at->undatedLinks) {
            couplesFor_ = edges;
            couplesUndated_ = at->undatedLinks;
            couplesMarked_ = nt::withUndatedCouplesMarked(edges, at->undatedLinks);
        }
        edges = couplesMarked_;
    }
    // 2. Links with the union fields and kinship marks; those depend on the
    // links alone, so a drag reuses them.
    if (markedFor_ != edges || marked_.size() != edges.size()) {
        marked_ = doc::withKinshipMarks(nodes, doc::applyUnionFields(edges));
        markedFor_ = edges;
    }
    const auto& links = marked_;
    const nt::Geometry geometry(nodes);
    // The decoration plan and each link's ends are resolved against the node
    // order: kept while the links and the nodes stay the same (a drag).
    bool samePlan = plan_ && planLinks_ == marked_ && planIds_.size() == nodes.size();
    for (std::size_t i = 0; samePlan && i < nodes.size(); ++i) samePlan = planIds_[i] == nodes[i]->id();
    if (!samePlan) {
        plan_ = std::make_unique<nt::DecorationPlan>(geometry, links);
        planLinks_ = marked_;
        planIds_.clear();
        for (const auto& n : nodes) planIds_.push_back(n->id());
        linkEnds_.clear();
        linkPartnerEnds_.clear();
        partnerLinks_ = std::make_unique<nt::PartnerLinks>(links);
        for (const auto& l : links) {
            linkEnds_.emplace_back(geometry.indexOf(geometry.find(l->source)), geometry.indexOf(geometry.find(l->target)));
            // A couple line's drawing also depends on its union's other partners.
            std::vector<int> partners;
            if (doc::isPartnerLink(*l)) {
                for (const doc::Link* other : partnerLinks_->of(l->target)) {
                    const int at = geometry.indexOf(geometry.find(other->source));
                    if (at >= 0) partners.push_back(at);
                }
            }
            linkPartnerEnds_.push_back(std::move(partners));
        }
    }
    // Decorations depend on the places alone: an edit of a person's details
    // keeps them.
    bool samePlaces = samePlan && decoratedPlaces_.size() == nodes.size();
    for (std::size_t i = 0; samePlaces && i < nodes.size(); ++i) {
        samePlaces = doc::nodePosition(*nodes[i]) == decoratedPlaces_[i];
    }
    if (!samePlaces) {
        // Moved by anything but a drag (a layout, an undo): every line again.
        if (!dragging_) linksStale_ = true;
        decorations_ = plan_->decorate(geometry, true);
        decoratedPlaces_.clear();
        for (const auto& n : nodes) decoratedPlaces_.push_back(doc::nodePosition(*n));
    }
    const std::vector<nt::LinkDecoration>& decorations = decorations_;
    const nt::PartnerLinks& partnerLinks = *partnerLinks_;

    // 3. Household frames, beneath everything.
    for (auto* f : frames_) {
        exposeOld(f);
        delete f;
    }
    frames_.clear();
    std::vector<CanvasHousehold> households;
    std::vector<std::string> frameLabels;
    for (const auto& f : nt::householdFrames(nodes)) {
        std::string real = f.label;
        for (const auto& [anon, label] : householdBack) {
            if (anon == f.label) real = label;
        }
        const bool selected = document_.selectedHousehold() &&
                              genogram::support::jsTrim(real) == *document_.selectedHousehold();
        auto* item = new FrameItem(*this, f, real, selected);
        scene_->addItem(item);
        frames_.push_back(item);
        // With an item isolated by the analysis, the frames fade with the rest.
        dimForAnalysis(item, analysisMarks_ && !analysisMarks_->estompes.empty());
        // Spoken as drawn: the anonymised label and names when the view hides them.
        households.push_back({f.id, real, qs(nt::householdSpokenName(f.label)), {}, QRectF(f.x, f.y, f.width, f.height)});
        frameLabels.push_back(f.label);
    }

    // 4. Nodes: items kept by id, dropped when their node is gone. Spoken
    // names are read again only when a name or a link may have changed: all
    // of them when the links or the set of nodes changed, otherwise those of
    // the persons whose details changed and of the links around them.
    const bool linksChanged = edgesSeen_ != realEdges;
    const bool allNames = linksChanged || namesDirty_ || persons_.size() + unions_.size() != nodes.size();
    // Only the set of nodes drawn changed (a fold, another year): a link whose
    // line and ends are those it was spoken from keeps its spoken name.
    const bool namesByCount = !linksChanged && !namesDirty_;
    namesDirty_ = false;
    edgesSeen_ = realEdges;
    const auto& selected = document_.selectedPerson();
    const auto& renaming = document_.renaming();
    const auto agesAt = document_.agesAt();
    auto displayOf = [&](const doc::PersonNode& p) {
        nt::PersonDisplay display;
        display.selected = selected && *selected == p.id;
        display.evenements = document_.eventsShown();
        display.editing = renaming && *renaming == p.id;
        display.agesAt = agesAt;
        display.sansDate = agesAt && document_.undatedAtYear(p.id);
        if (analysisMarks_) {
            display.estompe = analysisMarks_->estompes.count(p.id) > 0;
            if (const auto it = analysisMarks_->pastilles.find(p.id); it != analysisMarks_->pastilles.end()) {
                for (const auto& dot : it->second) display.pastilles.push_back({dot.libelle, dot.couleur});
            }
        }
        return display;
    };
    std::unordered_set<std::string> renamed;  // persons whose details changed
    for (std::size_t i = 0; i < nodes.size() && !allNames; ++i) {
        const auto* p = nodes[i]->person();
        if (p == nullptr) continue;
        const auto it = persons_.find(p->id);
        if (it == persons_.end()) {
            renamed.insert(p->id);
        } else if (!it->second->sameDetails(nodes[i])) {
            renamed.insert(p->id);
        }
    }
    const bool namesChanged = allNames || !renamed.empty();
    // The members of the frames change with the persons' details only: a drag keeps them.
    {
        bool known = !namesChanged;
        for (auto& h : households) {
            const auto was = std::find_if(households_.begin(), households_.end(),
                                          [&](const CanvasHousehold& k) { return k.id == h.id; });
            if (known && was != households_.end()) h.description = was->description;
            else known = false;
        }
        if (!known) {
            const auto spoken = nt::householdSpokenDescriptions(frameLabels, nodes);
            for (std::size_t i = 0; i < households.size(); ++i) households[i].description = qs(spoken[i]);
        }
    }
    // The union points of the renamed persons: their children's lines name them.
    std::unordered_set<std::string> touched(renamed.begin(), renamed.end());
    if (!allNames && !renamed.empty()) {
        for (const auto& l : realEdges) {
            if (renamed.count(l->source) && doc::isPartnerLink(*l)) touched.insert(l->target);
        }
    }
    auto markOf = [this](const std::string& id) -> std::optional<ChangeMark> {
        const auto it = changeMarks_.find(id);
        return it == changeMarks_.end() ? std::nullopt : std::optional<ChangeMark>(it->second);
    };
    std::vector<CanvasEntry> entries;
    const unsigned generation = ++generation_;
    for (const auto& n : nodes) {
        if (const auto* p = n->person()) {
            auto* item = take(persons_, p->id, generation, [&] {
                auto* made = new PersonItem(*this, p->id);
                made->setCursor(locked_ ? Qt::PointingHandCursor : Qt::OpenHandCursor);
                scene_->addItem(made);
                return made;
            });
            const nt::PersonDisplay display = displayOf(*p);
            if (!item->shows(n, display)) {
                item->setVisual(nt::personCanvasVisual(*p, display));
                // Another year changes the age alone: the names read from the
                // same person and flags are kept.
                if (!item->spokenFrom(n, display.evenements)) {
                    item->setData(0, qs(nt::personSpokenName(*p)));
                    item->setSpoken(n, display.evenements, qs(nt::personSpokenDescription(*p, display.evenements)));
                    stacked_[p->id] = nt::lifeDateLabels(p->metadata.identity).empile;
                }
                item->setData(1, yearSpoken(*p, agesAt, display.sansDate) + item->spokenDescription());
            }
            item->remember(n, display);
            item->setMark(markOf(p->id));
            // Dimmed by the analysis: out of the pointer's reach.
            item->setAcceptedMouseButtons(display.estompe ? Qt::NoButton : Qt::AllButtons);
            const QPointF at(p->position.x, p->position.y);
            moveItem(item, at);
            if (namesChanged) entries.push_back({p->id, true, item->data(0).toString(), item->data(1).toString()});
        } else if (const auto* u = n->unionPoint()) {
            auto* item = take(unions_, u->id, generation, [&] {
                auto* made = new UnionItem(*this, u->id);
                made->setToolTip(qs(nt::unionPointSpokenName()));
                scene_->addItem(made);
                return made;
            });
            const QPointF at(u->position.x, u->position.y);
            moveItem(item, at);
            dimForAnalysis(item, analysisMarks_ && analysisMarks_->noeudsEstompes.count(u->id) > 0);
        }
    }
    sweep(persons_, generation, [this](const std::string& id) { stacked_.erase(id); });
    sweep(unions_, generation, [](const std::string&) {});

    // 5. Links, each with its spoken name; texts above the persons.
    nt::LinkDrawAids aids;
    aids.partners = &partnerLinks;
    const auto& selectedLink = document_.selectedLink();
    // Of a couple's two lines, the one on union-left is reached by the keyboard
    // only when the union has no line on union-right.
    std::unordered_set<std::string_view> rightSided;
    for (const auto& l : links) {
        if (l->targetHandle == "union-right") rightSided.insert(l->target);
    }
    std::optional<doc::NodeIndex> index;
    for (std::size_t li = 0; li < links.size(); ++li) {
        const auto& l = links[li];
        const auto [from, to] = linkEnds_[li];
        if (from < 0 || to < 0) continue;  // an end that names no node: nothing to draw
        aids.source = &geometry.nodes()[static_cast<std::size_t>(from)];
        aids.target = &geometry.nodes()[static_cast<std::size_t>(to)];
        const bool focusable = !(l->targetHandle == "union-left" && rightSided.count(l->target));
        const bool selectedNow = selectedLink && *selectedLink == l->id;
        const auto& partnerEnds = linkPartnerEnds_[li];
        // The nodes the drawing depends on, in a fixed order: the two ends, then the partners.
        auto endNode = [&](std::size_t k) -> const doc::NodePtr& {
            const int at = k == 0 ? from : k == 1 ? to : partnerEnds[k - 2];
            return nodes[static_cast<std::size_t>(at)];
        };
        const std::size_t endCount = 2 + partnerEnds.size();
        LinkItem* item = nullptr;
        const auto known = links_.find(l->id);
        bool same = !linksStale_ && known != links_.end();
        if (same) {
            const auto& was = known->second->inputs;
            const auto& a = was.decoration;
            const auto& b = decorations[li];
            same = was.link == l.get() && was.selected == selectedNow && was.focusable == focusable &&
                   a.siblingStagger == b.siblingStagger && a.filiationStagger == b.filiationStagger &&
                   a.marqueCouple == b.marqueCouple && a.deportParallele == b.deportParallele &&
                   was.ends.size() == endCount;
            for (std::size_t k = 0; same && k < endCount; ++k) same = was.ends[k] == endNode(k);
        }
        if (same) {
            // Drawn from the same inputs: kept as it is.
            item = known->second;
            item->seen = generation;
            if (item->inputs.texts) take(linkTexts_, l->id, generation, [] { return static_cast<LinkTextItem*>(nullptr); });
        } else {
            auto drawn = nt::drawLink(*l, decorations[li], geometry, links, nt::DrawTarget::canvas, aids);
            if (!drawn) continue;
            item = take(links_, l->id, generation, [&] {
                auto* made = new LinkItem(*this, l->id);
                scene_->addItem(made);
                return made;
            });
            std::vector<Primitive> body = std::move(drawn->body);
            for (auto& d : drawn->decor) body.push_back(std::move(d));
            item->setDrawing(std::move(body), selectedNow, focusable);
            LinkItem::Inputs in;
            in.link = l.get();
            in.decoration = decorations[li];
            in.selected = selectedNow;
            in.focusable = focusable;
            for (std::size_t k = 0; k < endCount; ++k) in.ends.push_back(endNode(k));
            in.texts = !drawn->texts.empty();
            if (in.texts) {
                auto* t = take(linkTexts_, l->id, generation, [&] {
                    auto* made = new LinkTextItem();
                    scene_->addItem(made);
                    return made;
                });
                t->setTexts(std::move(drawn->texts));
            }
            item->inputs = std::move(in);
        }
        item->setMark(markOf(l->id));
        dimForAnalysis(item, analysisMarks_ && analysisMarks_->liensEstompes.count(l->id) > 0);
        if (const auto t = linkTexts_.find(l->id); t != linkTexts_.end()) {
            dimForAnalysis(t->second, analysisMarks_ && analysisMarks_->liensEstompes.count(l->id) > 0);
        }
        if (focusable && namesChanged) {
            std::vector<const void*> spokenFrom{l.get()};
            for (std::size_t k = 0; k < endCount; ++k) spokenFrom.push_back(endNode(k).get());
            const bool stillSpoken = namesByCount && spokenFrom == item->spokenFrom;
            if ((allNames && !stillSpoken) || touched.count(l->source) || touched.count(l->target) ||
                item->spoken.isEmpty()) {
                if (!index) index.emplace(nodes);
                item->spoken = qs(nt::linkSpokenName(doc::describeLink(*l, *index, links), nt::unionLabelText(l->data)));
                item->described = qs(nt::linkSpokenDescription(*l, *index, links));
                item->spokenFrom = std::move(spokenFrom);
            }
            entries.push_back({l->id, false, item->spoken, item->described});
        }
    }
    linksStale_ = false;
    sweep(links_, generation, [](const std::string&) {});
    sweep(linkTexts_, generation, [](const std::string&) {});

    if (!fitted_ && isVisible() && !persons_.empty()) {
        fitted_ = true;
        fitAll();
    }
    // A move alone changes no name and no order: the list stays as it was.
    const bool householdsChanged =
        households.size() != households_.size() ||
        !std::equal(households.begin(), households.end(), households_.begin(),
                    [](const CanvasHousehold& a, const CanvasHousehold& b) {
                        return a.id == b.id && a.name == b.name && a.description == b.description;
                    });
    households_ = std::move(households);
    const bool changed = householdsChanged || (namesChanged && entries != entries_);
    // The same persons and links in the same order: only the texts that
    // changed are announced, so a screen reader reads the focused one again.
    const bool sameOrder = !householdsChanged && entries.size() == entries_.size() &&
                           std::equal(entries.begin(), entries.end(), entries_.begin(),
                                      [](const CanvasEntry& a, const CanvasEntry& b) { return a.id == b.id; });
    std::vector<std::pair<std::string, QAccessible::Event>> retold;
    if (changed && sameOrder) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name != entries_[i].name) retold.emplace_back(entries[i].id, QAccessible::NameChanged);
            if (entries[i].description != entries_[i].description) {
                retold.emplace_back(entries[i].id, QAccessible::DescriptionChanged);
            }
        }
    }
    if (namesChanged) entries_ = std::move(entries);
    if (changed && QAccessible::isActive()) {
        if (!sameOrder) {
            QAccessibleEvent event(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
        for (const auto& [id, type] : retold) {
            QAccessibleEvent event(this, type);
            event.setChild(CanvasAccessible::indexOfEntry(this, id));
            QAccessible::updateAccessibility(&event);
        }
    }
    emit viewChanged();
}

// --- The inline first-name field -------------------------------------------------------------

namespace {

class NameField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            e->accept();
            if (onCancel) onCancel();
            return;
        }
        QLineEdit::keyPressEvent(e);
        // Enter names the person and ends there: passed on, it would reach
        // the person and act as a click on it.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->accept();
    }
};

}  // namespace

void GenogramCanvas::updateRenaming() {
    const auto& renaming = document_.renaming();
    if (nameField_ && (!renaming || *renaming != nameFieldFor_)) {
        auto* old = nameField_.data();
        nameField_ = nullptr;
        // Named with Enter or left with Escape, the person keeps the focus
        // (a click elsewhere has already moved it where the user wanted).
        const bool hadFocus = old->hasFocus();
        const std::string named = nameFieldFor_;
        old->blockSignals(true);
        old->hide();
        old->deleteLater();
        if (hadFocus && !renaming && persons_.count(named)) focusNode(named);
    }
    if (!renaming || nameField_) return;
    const auto* person = document_.person(*renaming);
    if (person == nullptr) return;
    auto* field = new NameField(viewport());
    field->setObjectName(QStringLiteral("saisiePrenom"));
    field->setProperty("visite", QStringLiteral("saisie-prenom"));
    field->setPlaceholderText(tx("noeud.prenom"));
    field->setAccessibleName(tx("noeud.prenomAria"));
    field->setAlignment(Qt::AlignCenter);
    field->setText(qs(person->metadata.identity.firstName));
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1.5px solid #5b8db8; border-radius: 5px; padding: 2px 4px;"
                                        " font-weight: 600; background: white; }"));
    nameField_ = field;
    nameFieldFor_ = *renaming;
    QPointer<NameField> guard(field);
    auto commit = [this, guard] {
        if (!guard || nameField_ != guard) return;
        document_.onCommitName(guard->text());
    };
    connect(field, &QLineEdit::returnPressed, this, commit);
    connect(field, &QLineEdit::editingFinished, this, commit);
    field->onCancel = [this, guard] {
        if (guard && nameField_ == guard) document_.onCancelName();
    };
    auto place = [this, guard] {
        if (!guard) return;
        const auto rect = nodeViewRect(nameFieldFor_);
        if (!rect) return;
        const double z = zoom();
        QFont f = guard->font();
        f.setPixelSize(std::max(8, int(std::lround(11 * z))));
        guard->setFont(f);
        const int w = std::max(60, int(std::lround(76 * z)));
        guard->setFixedWidth(w);
        guard->move(int(rect->center().x() - w / 2.0), int(rect->top() + 64 * z));
    };
    connect(this, &GenogramCanvas::viewChanged, field, place);
    place();
    field->show();
    // The field takes the focus as soon as it can (the halo may hold it for a frame).
    auto tries = std::make_shared<int>(0);
    auto grab = std::make_shared<std::function<void()>>();
    *grab = [guard, tries, grab] {
        if (!guard) return;
        guard->setFocus(Qt::OtherFocusReason);
        guard->selectAll();
        if (!guard->hasFocus() && ++*tries < 20) QTimer::singleShot(16, guard, *grab);
    };
    (*grab)();
}

// --- View events --------------------------------------------------------------------------------

void GenogramCanvas::drawBackground(QPainter* painter, const QRectF& rect) {
    // Dots every 20 units (thinned out when they would crowd the screen), one
    // tile painted once and repeated in screen pixels.
    double gap = 20;
    while (gap * zoom() < 12) gap *= 2;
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
    brush.setTransform(QTransform::fromTranslate(std::fmod(origin.x(), tile), std::fmod(origin.y(), tile)));
    painter->fillRect(onScreen, brush);
    painter->restore();
    (void)rect;
}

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
    if (!fitted_ && !persons_.empty()) {
        fitted_ = true;
        // Once the window has its size.
        QTimer::singleShot(0, this, &GenogramCanvas::fitAll);
    }
}

void GenogramCanvas::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    emit viewChanged();
}

void GenogramCanvas::placeZoomButtons() {
    const int x = 10;
    int y = height() - 10 - 4 * 34 - 3 * 6;
    for (auto* b : {zoomInButton_, zoomOutButton_, fitButton_, lockButton_}) {
        b->move(x, y);
        b->raise();
        y += 40;
    }
}

}  // namespace duradozedi::editor
