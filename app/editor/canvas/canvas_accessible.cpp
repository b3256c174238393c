#include "editor/canvas/canvas_accessible.h"

#include <QGraphicsItem>
#include <QPointer>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"

namespace duradozedi::editor {

namespace {

// One person or link of the canvas. It holds the canvas and the entry's id,
// never the item, so a redraw cannot leave it pointing at a deleted item.
class CanvasItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CanvasItemAccessible(GenogramCanvas* canvas, std::string id) : canvas_(canvas), id_(std::move(id)) {}

    bool isValid() const override { return canvas_ && entry() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return canvas_ && canvas_->window() ? canvas_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return canvas_ ? QAccessible::queryAccessibleInterface(canvas_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const auto* e = entry();
        if (e == nullptr) return {};
        if (t == QAccessible::Name) return e->name;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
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
        if (item == nullptr) return {};
        const QRect inView = canvas_->mapFromScene(item->sceneBoundingRect()).boundingRect();
        return QRect(canvas_->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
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
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    const CanvasEntry* entry() const {
        if (!canvas_) return nullptr;
        for (const auto& e : canvas_->entries()) {
            if (e.id == id_) return &e;
        }
        return nullptr;
    }
    QPointer<GenogramCanvas> canvas_;
    std::string id_;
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

CanvasAccessible::CanvasAccessible(GenogramCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Client) {}

CanvasAccessible::~CanvasAccessible() {
    for (const auto& [id, uid] : items_) QAccessible::deleteAccessibleInterface(uid);
}

GenogramCanvas* CanvasAccessible::canvas() const { return static_cast<GenogramCanvas*>(widget()); }

int CanvasAccessible::widgetChildren() const { return QAccessibleWidget::childCount(); }

int CanvasAccessible::childCount() const {
    return widgetChildren() + static_cast<int>(canvas()->entries().size());
}

QAccessibleInterface* CanvasAccessible::child(int index) const {
    const int own = widgetChildren();
    if (index < own) return QAccessibleWidget::child(index);
    const auto& entries = canvas()->entries();
    const auto i = static_cast<std::size_t>(index - own);
    if (i >= entries.size()) return nullptr;
    const auto& id = entries[i].id;
    if (auto it = items_.find(id); it != items_.end()) {
        if (auto* iface = QAccessible::accessibleInterface(it->second); iface && iface->isValid()) return iface;
        QAccessible::deleteAccessibleInterface(it->second);
        items_.erase(it);
    }
    auto* iface = new CanvasItemAccessible(canvas(), id);
    items_[id] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

int CanvasAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const int own = QAccessibleWidget::indexOfChild(child);
    if (own >= 0) return own;
    for (const auto& [id, uid] : items_) {
        if (QAccessible::accessibleInterface(uid) != child) continue;
        const int entry = indexOfEntry(canvas(), id);
        return entry < 0 ? -1 : entry;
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
