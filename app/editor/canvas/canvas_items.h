#pragma once
// The scene's items: persons, unions, links, their texts and household
// frames, and how they live from one redraw to the next. Shared by the
// canvas's own source files only.

#include "editor/canvas/canvas.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "document/kinship.h"
#include "document/queries.h"
#include "document/union_fields.h"
#include "editor/editor_document.h"
#include "editor/canvas/canvas_accessible.h"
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

namespace duradozedi::editor {

using genogram::notation::Primitive;
namespace doc = genogram::document;
namespace nt = genogram::notation;

// Kept apart by name from the rest of the editor: only the canvas uses them.
namespace canvas_detail {

// Texts smaller than this on screen are left out of a far zoom.
inline constexpr double kMinimumTextPixels = 3.5;
inline constexpr double kDragThreshold = 3;  // screen pixels before a press becomes a drag
inline constexpr qreal kFramesZ = -10, kLinksZ = 0, kUnionsZ = 1, kPersonsZ = 2, kTextsZ = 3;

inline QColor accent() { return QColor(theme::kAccent); }

// Repaints the area an item covers now, before it moves, changes shape or
// goes. The view's own record of where it last painted an item can be
// stale (an item drawn and moved between two paints, as a new relative is
// placed and then laid out): that left pieces of old drawings behind.
inline void exposeOld(QGraphicsItem* item) {
    if (auto* scene = item->scene()) scene->update(item->sceneBoundingRect());
}

inline void moveItem(QGraphicsItem* item, const QPointF& to) {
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
inline QColor markColour(ChangeMark mark, double alpha) {
    QColor c(mark == ChangeMark::added ? "#059669" : "#D97706");
    c.setAlphaF(alpha);
    return c;
}

// Whether two drawings cover the same area: equal but for the letters of
// texts that keep their place, style and length.
inline bool sameOutline(const Primitive& a, const Primitive& b) {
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
inline QString yearSpoken(const doc::PersonNode& p, const std::optional<nt::CalendarDay>& at, bool undated) {
    if (!at) return {};
    if (undated) return tx("temps.aria.sansDate") + QLatin1Char(' ');
    const auto age = nt::personAgeLabel(p.metadata.identity, *at);
    if (!age) return {};
    return tx("temps.aria.age", {{"annee", std::to_string(at->year)}, {"age", *age}}) + QLatin1Char(' ');
}

}  // namespace canvas_detail

using namespace canvas_detail;

// What the analysis leaves outside an isolated item: faded to 15 % and out
// of the pointer's reach.
inline void dimForAnalysis(QGraphicsItem* item, bool dimmed) {
    item->setOpacity(dimmed ? 0.15 : 1.0);
    item->setAcceptedMouseButtons(dimmed ? Qt::NoButton : Qt::AllButtons);
}

inline bool samePastilles(const nt::PersonDisplay& a, const nt::PersonDisplay& b) {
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

}  // namespace duradozedi::editor
