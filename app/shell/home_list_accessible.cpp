/*
 * Builds the tree a screen reader walks: the grid, its cards, and a bin inside each card. Qt gets
 * the grid's interface from the installed factory; the grid then makes a card the first time it is
 * asked for, and the card makes its bin the same way. Cards and bins are registered with Qt and
 * remembered by the id it returns, and each parent deletes its own children. Every answer starts
 * by looking the record's current row up in the model, and opening or deleting goes back to the
 * grid through a queued call.
 */
#include "shell/home_list_accessible.h"

#include <QPointer>
#include <QWindow>

#include "shell/home_list_view.h"

namespace duradozedi {

namespace {

// What a card and its bin share: the grid and the record's id, never a row,
// which a new listing may give to another record.
class CardPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CardPart(HomeCardGrid* grid, std::string id) : grid_(grid), id_(std::move(id)) {}

    // False once the grid is gone, has no model or no longer lists the record.
    bool isValid() const override { return row() >= 0; }
    QObject* object() const override { return nullptr; }
    // object() is null, so Qt cannot reach the window through it and the grid's own is given.
    QWindow* window() const override {
        return grid_ && grid_->window() ? grid_->window()->windowHandle() : nullptr;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result travels as a void pointer, so it must first be cast to the action base, which
        // lies at another address than the main interface.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int row() const { return grid_ && grid_->listModel() ? grid_->listModel()->rowOf(id_) : -1; }
    const std::string& id() const { return id_; }

protected:
    // Gives an invalid QVariant when the record is gone, which the callers turn into an empty
    // string.
    QVariant data(int role) const {
        const int r = row();
        return r < 0 ? QVariant() : grid_->listModel()->index(r).data(role);
    }
    bool readable() const {
        const int r = row();
        return r >= 0 && !grid_->listModel()->record(r).illisible;
    }
    QAccessible::State visibility() const {
        QAccessible::State s;
        const int r = row();
        // Must return here: without a row the grid pointer may be null, and the lines below use
        // it.
        if (r < 0) {
            s.invalid = true;
            return s;
        }
        s.invisible = !grid_->isVisible();
        s.offscreen = !grid_->rowShown(r);
        return s;
    }
    QRect global(const QRect& inViewport) const {
        // A null rectangle stays null instead of becoming a point on the screen.
        if (!grid_ || inViewport.isNull()) return {};
        return {grid_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size()};
    }
    // Run once the accessibility call has returned: opening a record
    // replaces the home screen, and with it this interface.
    void later(void (HomeCardGrid::*act)(int)) const {
        // The lambda holds copies, not this interface, which may be deleted before the queued call
        // runs. The row is looked up again at that time, so a listing set meanwhile cannot send
        // the action to another record. The grid must exist when this is called; both doAction()
        // methods check isValid() first.
        QPointer<HomeCardGrid> grid = grid_;
        const std::string id = id_;
        QMetaObject::invokeMethod(grid_.data(), [grid, id, act] {
            if (!grid || !grid->listModel()) return;
            const int r = grid->listModel()->rowOf(id);
            if (r >= 0) (grid.data()->*act)(r);
        }, Qt::QueuedConnection);
    }

    QPointer<HomeCardGrid> grid_;
    std::string id_;
};

class BinAccessible final : public CardPart {
public:
    using CardPart::CardPart;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? data(HomeListModel::DeleteNameRole).toString() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return visibility(); }
    QRect rect() const override {
        const int r = row();
        // The same rectangle the grid paints and hit-tests, moved to screen coordinates.
        return r < 0 ? QRect() : global(grid_->binRectOf(r));
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) later(&HomeCardGrid::deleteRow);
    }
};

class CardAccessible final : public CardPart {
public:
    using CardPart::CardPart;
    // Qt's registry owns the bin's interface, so it has to be deleted there; an id of 0 means no
    // bin was ever asked for.
    ~CardAccessible() override {
        if (bin_) QAccessible::deleteAccessibleInterface(bin_);
    }
    QAccessibleInterface* parent() const override {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        if (index != 0 || !isValid()) return nullptr;
        // Registering hands the new object to Qt; only its id is kept, and later calls get the
        // same interface back.
        if (!bin_) bin_ = QAccessible::registerAccessibleInterface(new BinAccessible(grid_, id_));
        return QAccessible::accessibleInterface(bin_);
    }
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // A bin not made yet cannot be the one asked about, so this does not create it.
        return bin_ && child == QAccessible::accessibleInterface(bin_) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* bin = child(0);
        // Null means the point is on no child, that is, on the card itself or outside it.
        return bin && bin->rect().contains(x, y) ? bin : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return data(Qt::AccessibleTextRole).toString();
        if (t == QAccessible::Description) return data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s = visibility();
        // As in visibility(), the grid may be gone at this point.
        if (s.invalid) return s;
        const QModelIndex index = grid_->listModel()->index(row());
        s.focusable = true;
        s.selectable = true;
        s.focused = grid_->hasFocus() && grid_->currentIndex() == index;
        s.selected = grid_->selectionModel() && grid_->selectionModel()->isSelected(index);
        return s;
    }
    QRect rect() const override {
        const int r = row();
        return r < 0 ? QRect() : global(grid_->visualRect(grid_->listModel()->index(r)));
    }
    QStringList actionNames() const override {
        if (!isValid()) return {};
        // Matches openRow(), which refuses an unreadable record: such a card can be focused and
        // deleted but not pressed.
        if (!readable()) return {setFocusAction(), HomeCardGridAccessible::deleteAction()};
        return {pressAction(), setFocusAction(), HomeCardGridAccessible::deleteAction()};
    }
    QString localizedActionName(const QString& name) const override {
        if (name == pressAction()) return data(HomeListModel::OpenNameRole).toString();
        if (name == HomeCardGridAccessible::deleteAction()) return data(HomeListModel::DeleteNameRole).toString();
        // The focus action has no text of its own in the model, so Qt's wording is used.
        return QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override { return localizedActionName(name); }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == pressAction() && readable()) {
            later(&HomeCardGrid::openRow);
        } else if (name == HomeCardGridAccessible::deleteAction()) {
            later(&HomeCardGrid::deleteRow);
        } else if (name == setFocusAction()) {
            // Focus comes first because currentChanged() announces a card only while the grid has
            // focus. This runs at once, unlike opening and deleting, since it does not replace the
            // screen.
            grid_->setFocus(Qt::OtherFocusReason);
            grid_->setCurrentIndex(grid_->listModel()->index(row()));
        }
    }

private:
    mutable QAccessible::Id bin_ = 0;
};

// Goes through the grid's interface, so the reader gets the registered card and not a second one
// for the same record.
QAccessibleInterface* BinAccessible::parent() const {
    if (!grid_) return nullptr;
    auto* list = QAccessible::queryAccessibleInterface(grid_.data());
    const int r = row();
    return list && r >= 0 ? list->child(r) : nullptr;
}

QAccessibleInterface* homeListFactory(const QString& className, QObject* object) {
    // Must equal the class name in Qt's meta-object, namespace included; after a rename the
    // comparison would fail silently and the grid would get another interface. Null lets Qt look
    // elsewhere.
    if (className == QLatin1String("duradozedi::HomeCardGrid")) {
        if (auto* grid = qobject_cast<HomeCardGrid*>(object)) return new HomeCardGridAccessible(grid);
    }
    return nullptr;
}

}  // namespace

void installHomeListAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(homeListFactory);
}

QString HomeCardGridAccessible::deleteAction() { return QStringLiteral("supprimer"); }

HomeCardGridAccessible::HomeCardGridAccessible(HomeCardGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}

HomeCardGridAccessible::~HomeCardGridAccessible() {
    // Deleting a card also deletes its bin, through the card's destructor.
    for (const auto& [id, uid] : cards_) QAccessible::deleteAccessibleInterface(uid);
}

HomeCardGrid* HomeCardGridAccessible::grid() const { return static_cast<HomeCardGrid*>(widget()); }

int HomeCardGridAccessible::childCount() const {
    return grid()->listModel() ? grid()->listModel()->rowCount() : 0;
}

// Finds the record at this row, then reuses the interface kept under its id. If Qt no longer has a
// valid one, the entry is dropped and a new card registered. A record that leaves the listing
// keeps its entry, which reports itself invalid and serves again if the record returns.
QAccessibleInterface* HomeCardGridAccessible::child(int index) const {
    auto* model = grid()->listModel();
    if (!model || index < 0 || index >= model->rowCount()) return nullptr;
    const std::string& id = model->record(index).id;
    if (auto it = cards_.find(id); it != cards_.end()) {
        if (auto* iface = QAccessible::accessibleInterface(it->second); iface && iface->isValid()) return iface;
        QAccessible::deleteAccessibleInterface(it->second);
        cards_.erase(it);
    }
    auto* iface = new CardAccessible(grid(), id);
    cards_[id] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

// Goes from interface to id to present row, so the answer follows the record when the order
// changes; -1 when it is unknown or no longer listed.
int HomeCardGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (const auto& [id, uid] : cards_) {
        if (QAccessible::accessibleInterface(uid) == child) return grid()->listModel()->rowOf(id);
    }
    return -1;
}

QAccessibleInterface* HomeCardGridAccessible::childAt(int x, int y) const {
    // The reader gives screen coordinates, while indexAt() expects the viewport's. A point in a
    // gap between cards finds nothing.
    const QPoint at = grid()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = grid()->indexAt(at);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* HomeCardGridAccessible::focusChild() const {
    // Having a current card is not enough: it counts as focused only while the grid holds the
    // keyboard focus.
    if (!grid()->hasFocus() || !grid()->currentIndex().isValid()) return nullptr;
    return child(grid()->currentIndex().row());
}

}  // namespace duradozedi
