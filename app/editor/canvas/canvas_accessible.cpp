#include "editor/canvas/canvas_accessible.h"

#include <QGraphicsItem>
#include <QPointer>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"

namespace duradozedi::editor {

namespace {

// What a person, a link and a household frame share: a leaf of the canvas
// that holds the canvas and its entry's id, never the item, so that a redraw
// cannot leave it pointing at a deleted item; each question finds the entry
// again.
class CanvasLeafAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CanvasLeafAccessible(GenogramCanvas* canvas, std::string id) : canvas_(canvas), id_(std::move(id)) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return canvas_ && canvas_->window() ? canvas_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return canvas_ ? QAccessible::queryAccessibleInterface(canvas_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    static QString nameOrDescription(QAccessible::Text t, const QString& name, const QString& description) {
        if (t == QAccessible::Name) return name;
        if (t == QAccessible::Description) return description;
        return {};
    }
    // A scene rectangle on the screen.
    QRect onScreen(const QRectF& sceneRect) const {
        const QRect inView = canvas_->mapFromScene(sceneRect).boundingRect();
        return QRect(canvas_->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }
    static QAccessible::State invalidState() {
        QAccessible::State s;
        s.invalid = true;
        return s;
    }

    QPointer<GenogramCanvas> canvas_;
    std::string id_;
};

// One person or link of the canvas.
class CanvasItemAccessible final : public CanvasLeafAccessible {
public:
    using CanvasLeafAccessible::CanvasLeafAccessible;

    bool isValid() const override { return canvas_ && entry() != nullptr; }
    QString text(QAccessible::Text t) const override {
        const auto* e = entry();
        return e == nullptr ? QString() : nameOrDescription(t, e->name, e->description);
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        if (!isValid()) return invalidState();
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        s.focused = canvas_->focusedId() == id_;
        auto& doc = canvas_->document();
        s.selected = doc.selectedPerson() == id_ || doc.selectedLink() == id_;
        return s;
    }
    QRect rect() const override {
        if (!canvas_) return {};
        auto* item = canvas_->itemOf(id_);
        return item == nullptr ? QRect() : onScreen(item->sceneBoundingRect());
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (!canvas_) return;
        if (name == pressAction()) {
            canvas_->focusNode(id_);
            canvas_->activate(id_);
        } else if (name == setFocusAction()) {
            canvas_->focusNode(id_);
        }
    }

private:
    const CanvasEntry* entry() const {
        if (!canvas_) return nullptr;
        for (const auto& e : canvas_->entries()) {
            if (e.id == id_) return &e;
        }
        return nullptr;
    }
};

// A household frame: named by its label, described by its members; pressing
// it selects the household, as a click on its label chip does.
class CanvasHouseholdAccessible final : public CanvasLeafAccessible {
public:
    using CanvasLeafAccessible::CanvasLeafAccessible;

    bool isValid() const override { return canvas_ && household() != nullptr; }
    QString text(QAccessible::Text t) const override {
        const auto* h = household();
        return h == nullptr ? QString() : nameOrDescription(t, h->name, h->description);
    }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override {
        const auto* h = household();
        if (h == nullptr) return invalidState();
        QAccessible::State s;
        s.selectable = true;
        const auto& selected = canvas_->document().selectedHousehold();
        s.selected = selected && *selected == h->label;
        return s;
    }
    QRect rect() const override {
        const auto* h = household();
        return h == nullptr ? QRect() : onScreen(h->rect);
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        const auto* h = household();
        if (h != nullptr && name == pressAction()) canvas_->document().selectHousehold(h->label);
    }

private:
    const CanvasHousehold* household() const {
        if (!canvas_) return nullptr;
        for (const auto& h : canvas_->households()) {
            if (h.id == id_) return &h;
        }
        return nullptr;
    }
};

QAccessibleInterface* canvasFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("duradozedi::editor::GenogramCanvas")) {
        if (auto* canvas = qobject_cast<GenogramCanvas*>(object)) return new CanvasAccessible(canvas);
    }
    // A plain frame that stands for a toolbar, a status line or a region says so.
    if (className == QLatin1String("QFrame") || className == QLatin1String("QWidget")) {
        auto* widget = qobject_cast<QWidget*>(object);
        const QVariant role = widget != nullptr ? widget->property("accessibleRole") : QVariant();
        if (role.isValid()) return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

}  // namespace

// Also serves the editor's toolbars, banner and region (their role is a
// property of the frame).
void installCanvasAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(canvasFactory);
}

// A diagram: named by the record's drawing (set by the record view).
CanvasAccessible::CanvasAccessible(GenogramCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

CanvasAccessible::~CanvasAccessible() {
    for (const auto& [id, uid] : items_) QAccessible::deleteAccessibleInterface(uid);
    for (const auto& [id, uid] : households_) QAccessible::deleteAccessibleInterface(uid);
}

GenogramCanvas* CanvasAccessible::canvas() const { return static_cast<GenogramCanvas*>(widget()); }

// The view's own controls: the zoom buttons and, while a name is typed, the
// field over the drawing. The painting surface itself and the scroll bars'
// hidden holders are no controls: a screen reader would list them as
// unnamed, empty fillers.
std::vector<QWidget*> CanvasAccessible::ownWidgets() const {
    std::vector<QWidget*> out;
    auto* view = canvas();
    auto add = [&out](const QObject* parent, const QWidget* skip) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w != nullptr && w != skip && !w->isWindow() && !w->isHidden()) out.push_back(w);
        }
    };
    add(view, view->viewport());
    add(view->viewport(), nullptr);
    return out;
}

int CanvasAccessible::widgetChildren() const { return static_cast<int>(ownWidgets().size()); }

// The view's own controls, then the persons and links in keyboard order,
// then the household frames.
int CanvasAccessible::childCount() const {
    return widgetChildren() + static_cast<int>(canvas()->entries().size() + canvas()->households().size());
}

namespace {

// One interface per id, made when first asked for and kept while it is valid.
template <typename Make>
QAccessibleInterface* interfaceFor(std::unordered_map<std::string, QAccessible::Id>& made, const std::string& id,
                                   Make make) {
    if (auto it = made.find(id); it != made.end()) {
        if (auto* iface = QAccessible::accessibleInterface(it->second); iface && iface->isValid()) return iface;
        QAccessible::deleteAccessibleInterface(it->second);
        made.erase(it);
    }
    QAccessibleInterface* iface = make();
    made[id] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

}  // namespace

QAccessibleInterface* CanvasAccessible::child(int index) const {
    const int own = widgetChildren();
    if (index < 0) return nullptr;
    if (index < own) return QAccessible::queryAccessibleInterface(ownWidgets()[static_cast<std::size_t>(index)]);
    const auto& entries = canvas()->entries();
    auto i = static_cast<std::size_t>(index - own);
    if (i < entries.size()) {
        const auto& id = entries[i].id;
        return interfaceFor(items_, id, [&] { return new CanvasItemAccessible(canvas(), id); });
    }
    i -= entries.size();
    const auto& households = canvas()->households();
    if (i >= households.size()) return nullptr;
    const auto& id = households[i].id;
    return interfaceFor(households_, id, [&] { return new CanvasHouseholdAccessible(canvas(), id); });
}

int CanvasAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) return -1;
    const auto own = ownWidgets();
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (child->object() == own[i]) return static_cast<int>(i);
    }
    for (const auto& [id, uid] : items_) {
        if (QAccessible::accessibleInterface(uid) != child) continue;
        const int entry = indexOfEntry(canvas(), id);
        return entry < 0 ? -1 : entry;
    }
    for (const auto& [id, uid] : households_) {
        if (QAccessible::accessibleInterface(uid) != child) continue;
        const auto& households = canvas()->households();
        for (std::size_t i = 0; i < households.size(); ++i) {
            if (households[i].id == id) {
                return widgetChildren() + static_cast<int>(canvas()->entries().size() + i);
            }
        }
        return -1;
    }
    return -1;
}

QAccessibleInterface* CanvasAccessible::childAt(int x, int y) const {
    for (int i = 0; i < childCount(); ++i) {
        auto* c = child(i);
        if (c != nullptr && c->rect().contains(x, y)) return c;
    }
    return nullptr;
}

int CanvasAccessible::indexOfEntry(GenogramCanvas* canvas, const std::string& id) {
    auto* self = QAccessible::queryAccessibleInterface(canvas);
    auto* acc = dynamic_cast<CanvasAccessible*>(self);
    const int own = acc != nullptr ? acc->widgetChildren() : 0;
    const auto& entries = canvas->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) return own + static_cast<int>(i);
    }
    return -1;
}

}  // namespace duradozedi::editor
