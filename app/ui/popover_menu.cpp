/*
 * Implements a card of commands, radio choices and paragraphs, or a small dialog, that opens
 * inside its anchor's window as a child widget. The anchor's click toggles it; opening moves the
 * menu to that window, sizes and places the card, and starts filtering the application's events
 * for keys and outside clicks. Choosing an entry closes the menu first and reports the choice
 * afterwards. Opening and closing emit one signal, from which a linked square button repaints
 * itself and announces its state. One accessibility factory, registered by the widget
 * constructors, describes these parts to screen readers.
 */
#include "ui/popover_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/ui.h"

namespace duradozedi {

namespace {

constexpr int kHit = 30;          // the smallest height of a control under the pointer
constexpr int kIconSize = 16;
constexpr int kIconGap = 10;
constexpr int kPadX = 10;
constexpr int kPadY = 9;
constexpr double kIconStroke = 1.7;

// Sizes in CSS pixels given to fonts that only take points.
QFont pixelFont(QFont f, double px, QFont::Weight weight = QFont::Normal) {
    // A CSS pixel is 1/96 inch and a point 1/72, hence the factor: 13.5 px becomes 10.125 pt.
    f.setPointSizeF(px * 0.75);
    f.setWeight(weight);
    return f;
}

// --- What assistive tools are told --------------------------------------------------------------

class EntryAccessible final : public QAccessibleWidget {
public:
    explicit EntryAccessible(PopoverEntry* entry) : QAccessibleWidget(entry, QAccessible::MenuItem) {}

    QString text(QAccessible::Text t) const override {
        auto* e = entry();
        switch (t) {
            // A name set explicitly wins over the visible text.
            case QAccessible::Name: return e->accessibleName().isEmpty() ? e->text() : e->accessibleName();
            default: return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Commands stay uncheckable, so a screen reader does not announce them as unchecked
        // choices.
        if (entry()->kind() == PopoverEntry::Kind::radio) {
            s.checkable = true;
            s.checked = entry()->current();
        }
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // An entry may open a modal dialog (a file chooser) that runs its own
            // event loop: run it once the assistive tool has had its answer, or the
            // tool waits on the press until the dialog is closed and gives up.
            if (entry()->isEnabled()) {
                // The queued call belongs to the entry, so Qt drops it if the entry is destroyed
                // before it runs.
                QMetaObject::invokeMethod(entry(), &QAbstractButton::click, Qt::QueuedConnection);
            }
        } else if (name == setFocusAction()) {
            entry()->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    PopoverEntry* entry() const { return static_cast<PopoverEntry*>(widget()); }
};

// The menu lists its groups and separators as its own children: the scroll
// area that holds them is no part of what a screen reader needs to walk.
class MenuAccessible final : public QAccessibleWidget {
public:
    explicit MenuAccessible(PopoverMenu* menu)
        : QAccessibleWidget(menu, menu->role() == PopoverMenu::Role::dialog ? QAccessible::Dialog : QAccessible::PopupMenu) {}

    // The list is rebuilt on each call, so an index holds only until a row is added, removed,
    // shown or hidden.
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto list = children();
        if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(list[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        const auto list = children();
        const auto it = std::find(list.begin(), list.end(), child->object());
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    }

private:
    std::vector<QWidget*> children() const {
        std::vector<QWidget*> out;
        auto* content = static_cast<PopoverMenu*>(widget())->content();
        // Layouts are children too, and the cast drops them. isHidden() is true only for rows
        // hidden themselves, so the rows are still listed while the whole menu is closed.
        for (QObject* o : content->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w != nullptr && !w->isHidden()) out.push_back(w);
        }
        return out;
    }
};

class GroupAccessible final : public QAccessibleWidget {
public:
    explicit GroupAccessible(PopoverGroup* group) : QAccessibleWidget(group, QAccessible::Grouping) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<PopoverGroup*>(widget())->heading()->text();
        return QAccessibleWidget::text(t);
    }
    // Climbs past the content widget and the scroll area to the menu, to match the way the menu
    // lists groups as its direct children. Otherwise walking up and walking down the tree would
    // disagree.
    QAccessibleInterface* parent() const override {
        for (QWidget* w = widget()->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (qobject_cast<PopoverMenu*>(w) != nullptr) return QAccessible::queryAccessibleInterface(w);
        }
        return QAccessibleWidget::parent();
    }
};

class ButtonAccessible final : public PopupButtonAccessible {
public:
    // A menu button: platforms that drop the has-popup state (AT-SPI does)
    // still name it as a button that opens a menu.
    explicit ButtonAccessible(PopoverButton* button)
        : PopupButtonAccessible(button, QAccessible::ButtonMenu, [button] { return button->expanded(); }) {}
};

// Qt passes the class name from the meta-object, namespace included, so renaming a class or moving
// it to another namespace means changing these strings as well. The casts rely on that match.
QAccessibleInterface* popoverFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("duradozedi::PopoverEntry")) {
        return new EntryAccessible(static_cast<PopoverEntry*>(object));
    }
    if (className == QLatin1String("duradozedi::PopoverMenu")) return new MenuAccessible(static_cast<PopoverMenu*>(object));
    if (className == QLatin1String("duradozedi::PopoverGroup")) {
        return new GroupAccessible(static_cast<PopoverGroup*>(object));
    }
    if (className == QLatin1String("duradozedi::PopoverButton")) {
        return new ButtonAccessible(static_cast<PopoverButton*>(object));
    }
    // Many widgets are frames, so the object name given in addSeparator() tells the separators
    // apart.
    if (className == QLatin1String("QFrame") && object->objectName() == QLatin1String("popoverSeparator")) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
    }
    // Null tells Qt that this factory does not handle the class, and it goes on looking.
    return nullptr;
}

void installPopoverAccessibility() {
    // Several constructors call this; the flag limits registration to the first.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(popoverFactory);
}

void announceState(QWidget* w, bool expandedChanged) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    // The bits set here say which states changed, not their new values; the tool then asks state()
    // for those. Expanded and collapsed are opposites, so they change together.
    if (expandedChanged) {
        changed.expanded = true;
        changed.collapsed = true;
    } else {
        changed.checked = true;
    }
    QAccessibleStateChangeEvent event(w, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

PopupButtonAccessible::PopupButtonAccessible(QAbstractButton* button, QAccessible::Role role,
                                             std::function<bool()> expanded)
    : QAccessibleWidget(button, role), expanded_(std::move(expanded)) {}

QAccessible::State PopupButtonAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Asked afresh on each query, so the answer cannot lag behind the menu. An empty callback
    // counts as closed.
    const bool open = expanded_ && expanded_();
    s.hasPopup = true;
    s.expandable = true;
    s.expanded = open;
    s.collapsed = !open;
    return s;
}

QStringList PopupButtonAccessible::actionNames() const { return {pressAction(), setFocusAction()}; }

void PopupButtonAccessible::doAction(const QString& name) {
    auto* b = static_cast<QAbstractButton*>(widget());
    if (name == pressAction()) {
        // The click runs at once here, unlike the queued press of an entry.
        if (b->isEnabled()) b->click();
    } else if (name == setFocusAction()) {
        b->setFocus(Qt::OtherFocusReason);
    }
}

// --- Entries ----------------------------------------------------------------------------------

PopoverEntry::PopoverEntry(Kind kind, std::vector<IconStroke> icon, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), icon_(std::move(icon)) {
    installPopoverAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt send the hover events that event() turns into repaints.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(pixelFont(font(), 13.5));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Changes this entry alone. The radio that was current before must be cleared by the caller.
// Setting the same value again neither repaints nor announces.
void PopoverEntry::setCurrent(bool current) {
    if (current_ == current) return;
    current_ = current;
    update();
    announceState(this, false);
}

QSize PopoverEntry::sizeHint() const {
    // Measured in bold even while the entry is drawn in normal weight, so the menu does not need
    // more width when a radio becomes current.
    const QFont bold = pixelFont(font(), 13.5, QFont::Bold);
    const QFontMetrics fm(bold);
    // A text 100 pixels wide gives 10 + 16 + 10 + 100 + 10 = 146. In height, a 17-pixel font gives
    // 35, while an 11-pixel one gives 29 and is raised to 30.
    const int w = kPadX + kIconSize + kIconGap + fm.horizontalAdvance(text()) + kPadX;
    const int h = std::max(kHit, fm.height() + 2 * kPadY);
    return {w, h};
}

bool PopoverEntry::event(QEvent* e) {
    // paintEvent() reads underMouse(), so the row must be redrawn when the pointer enters or
    // leaves.
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
    return QAbstractButton::event(e);
}

void PopoverEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool current = kind_ == Kind::radio && current_;
    const bool hot = underMouse() || isDown() || hasFocus();
    if (hot || current) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(theme::kAccentTint));
        p.drawRoundedRect(r, 8, 8);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(theme::kAccentDeep), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 7.5, 7.5);
    }
    // The icon column is kept even when it stays empty, so texts line up at x = 36 in commands and
    // radios alike; a current radio puts its tick there.
    const QRectF iconBox(kPadX, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (kind_ == Kind::command && !icon_.empty()) {
        paintLineIcon(p, icon_, iconBox, QColor(theme::kMuted), kIconStroke);
    } else if (current) {
        p.setPen(QColor(theme::kAccentDeep));
        p.setFont(pixelFont(font(), 13.5, QFont::Bold));
        p.drawText(iconBox, Qt::AlignCenter, QStringLiteral("✓"));
    }
    p.setPen(isEnabled() ? QColor(theme::kText) : QColor(theme::kMuted));
    // The font is set before the text is elided, because the painter's metrics must be those of
    // the weight that is drawn.
    p.setFont(pixelFont(font(), 13.5, current ? QFont::Bold : QFont::Normal));
    const QRectF textBox(kPadX + kIconSize + kIconGap, 0, width() - (kPadX + kIconSize + kIconGap) - kPadX, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

// --- Groups -----------------------------------------------------------------------------------

PopoverGroup::PopoverGroup(QWidget* parent) : QWidget(parent) {
    installPopoverAccessibility();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    heading_ = plainLabel(this, {}, false);
    QFont f = pixelFont(heading_->font(), 11, QFont::DemiBold);
    f.setCapitalization(QFont::AllUppercase);
    // Spacing of 0.06 em: 0.66 pixels at a size of 11.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 11 * 0.06);
    heading_->setFont(f);
    heading_->setStyleSheet(QStringLiteral("color: %1; padding: 6px 10px 4px 10px;").arg(theme::kMuted));
    heading_->setAccessibleName(QString());
    layout->addWidget(heading_);
}

void PopoverGroup::setHeading(const QString& text) {
    // The text goes to the label for the eye and to the group as its accessible name; both must
    // change together.
    heading_->setText(text);
    setAccessibleName(text);
}

// --- The button -------------------------------------------------------------------------------

PopoverButton::PopoverButton(std::vector<IconStroke> icon, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)) {
    installPopoverAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    const int side = std::max(34, kHit);
    setFixedSize(side, side);
}

// open() moves the menu from the button to the window, after which Qt's parent ownership would no
// longer delete it along with the button.
PopoverButton::~PopoverButton() { delete menu_.data(); }

// Called from the menu's constructor. The connections add up, so a second menu on the same button
// would leave the first one still toggling.
void PopoverButton::setMenu(PopoverMenu* menu) {
    menu_ = menu;
    connect(this, &QAbstractButton::clicked, menu, &PopoverMenu::toggle);
    // The menu emits this after its visibility has changed, so expanded() already gives the new
    // answer when the button repaints and announces.
    connect(menu, &PopoverMenu::openChanged, this, [this] {
        update();
        announceState(this, true);
    });
}

void PopoverButton::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    update();
}

// Derived from the menu instead of stored, so there is no second flag to keep in step.
bool PopoverButton::expanded() const { return menu_ && menu_->isOpen(); }

QSize PopoverButton::sizeHint() const { return size(); }

void PopoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The button stays tinted while its menu is open, even when the pointer has moved away.
    const bool tint = highlighted_ || expanded() || underMouse();
    QColor border = highlighted_ ? QColor(theme::kAccent) : QColor(QStringLiteral("#d1d5db"));
    double borderWidth = 1;
    if (hasFocus()) {
        border = QColor(theme::kAccentDeep);
        borderWidth = 2;
    }
    p.setPen(QPen(border, borderWidth));
    p.setBrush(tint ? QColor(theme::kAccentTint) : QColor(Qt::white));
    // The rectangle is already 0.5 inside the widget. A border of 1 needs no more, a border of 2
    // needs another 0.5; either way the whole stroke stays within the widget.
    const double inset = borderWidth / 2 - 0.5;
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), 8, 8);
    const QColor ink = highlighted_ ? QColor(theme::kAccentDeep) : QColor(theme::kMuted);
    const double s = 18;
    paintLineIcon(p, icon_, QRectF((width() - s) / 2, (height() - s) / 2, s, s), ink, 2);
}

// --- The menu ---------------------------------------------------------------------------------

PopoverMenu::PopoverMenu(PopoverButton* button, int minimumWidth)
    : PopoverMenu(static_cast<QAbstractButton*>(button), minimumWidth, Role::menu) {}

// With the role dialog the card may hold controls other than entries; focus and keys then follow
// other rules in focusAt() and eventFilter().
PopoverMenu::PopoverMenu(QAbstractButton* anchor, int minimumWidth, Role role)
    : QFrame(anchor), button_(anchor), minimumWidth_(minimumWidth), role_(role) {
    installPopoverAccessibility();
    setObjectName(QStringLiteral("popoverMenu"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // Leaves a rim around the card in which paintEvent() draws the shadow. The widget is therefore
    // larger than the visible card, which place() has to allow for.
    layout->setContentsMargins(kShadow, kShadow, kShadow, kShadow);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area itself out of the Tab order.
    scroll_->setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget(scroll_);
    content_->setObjectName(QStringLiteral("popoverContent"));
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    contentLayout->setSpacing(0);
    scroll_->setWidget(content_);
    // The card paints the white behind the rows (setWidget made the content opaque).
    seeThrough(scroll_);
    layout->addWidget(scroll_);
    // A child that was never hidden explicitly would appear together with its parent.
    hide();
    // A square button also follows openChanged, for its tint and its announcements; other anchors
    // get the toggle only.
    if (auto* square = qobject_cast<PopoverButton*>(anchor)) {
        square->setMenu(this);
    } else {
        connect(anchor, &QAbstractButton::clicked, this, &PopoverMenu::toggle);
    }
}

PopoverMenu::~PopoverMenu() {
    // A menu destroyed while open never went through close(), so the application filter is taken
    // off here.
    if (filtering_) qApp->removeEventFilter(this);
}

PopoverGroup* PopoverMenu::addGroup() {
    // Later rows go into this group until the next call.
    group_ = new PopoverGroup(content_);
    content_->layout()->addWidget(group_);
    return group_;
}

// Does not end the current group: a row added next without addGroup() would still join the old
// group, above the line.
void PopoverMenu::addSeparator() {
    auto* line = new QFrame(content_);
    line->setObjectName(QStringLiteral("popoverSeparator"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #e5e7eb; border: none; margin: 0;"));
    content_->layout()->addItem(new QSpacerItem(0, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));
    content_->layout()->addWidget(line);
    content_->layout()->addItem(new QSpacerItem(0, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));
}

PopoverEntry* PopoverMenu::addCommand(std::vector<IconStroke> icon) {
    // Rows added before a group exists get one without a heading text.
    if (group_ == nullptr) addGroup();
    auto* entry = new PopoverEntry(PopoverEntry::Kind::command, std::move(icon), group_);
    group_->layout()->addWidget(entry);
    // Clicks pass through choose(), so callers should listen to chosen, which comes once the menu
    // has closed.
    connect(entry, &QAbstractButton::clicked, this, [this, entry] { choose(entry); });
    return entry;
}

PopoverEntry* PopoverMenu::addRadio() {
    if (group_ == nullptr) addGroup();
    auto* entry = new PopoverEntry(PopoverEntry::Kind::radio, {}, group_);
    group_->layout()->addWidget(entry);
    connect(entry, &QAbstractButton::clicked, this, [this, entry] { choose(entry); });
    return entry;
}

QLabel* PopoverMenu::addParagraph() {
    if (group_ == nullptr) addGroup();
    auto* label = plainLabel(group_, QStringLiteral("color: %1; padding: 4px 10px 6px 10px;").arg(theme::kMuted));
    label->setFont(pixelFont(label->font(), 11));
    // Wrapping makes the label's height depend on its width, which is why place() asks the layout
    // for a height at a given width.
    label->setWordWrap(true);
    group_->layout()->addWidget(label);
    return label;
}

std::vector<PopoverEntry*> PopoverMenu::entries() const {
    std::vector<PopoverEntry*> out;
    for (auto* e : content_->findChildren<PopoverEntry*>()) {
        // Hidden and disabled rows are left out, so the arrow keys pass over them.
        if (!e->isHidden() && e->isEnabled()) out.push_back(e);
    }
    // Keyboard order is the order on screen.
    std::stable_sort(out.begin(), out.end(), [this](PopoverEntry* a, PopoverEntry* b) {
        // Entries sit in different groups, each with its own coordinates, so both are mapped to
        // the content widget before they are compared.
        return a->mapTo(content_, QPoint()).y() < b->mapTo(content_, QPoint()).y();
    });
    return out;
}

std::vector<PopoverGroup*> PopoverMenu::groups() const {
    std::vector<PopoverGroup*> out;
    for (QObject* o : content_->children()) {
        if (auto* g = qobject_cast<PopoverGroup*>(o)) out.push_back(g);
    }
    return out;
}

QRect PopoverMenu::cardRect() const { return rect().adjusted(kShadow, kShadow, -kShadow, -kShadow); }

bool PopoverMenu::scrolls() const { return scroll_->verticalScrollBar()->maximum() > 0; }

void PopoverMenu::toggle() {
    if (isOpen()) {
        // Closing from the anchor leaves the focus on the anchor.
        close(true);
    } else {
        open();
    }
}

// For callers that change the rows while the menu is open. A closed menu needs nothing, since
// open() measures again.
void PopoverMenu::refit() {
    if (!isOpen()) return;
    content_->adjustSize();
    place();
}

void PopoverMenu::open() {
    if (isOpen()) return;
    QWidget* host = button_->window();
    // The anchor may have moved to another window since the last time. setParent() hides the
    // widget, so this has to come before show().
    if (parentWidget() != host) setParent(host);
    host_ = host;
    content_->adjustSize();
    show();
    // Siblings in the window would otherwise be able to cover the card.
    raise();
    place();
    if (!filtering_) {
        // Installed last, so it hears the keys before the window's own handlers.
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    host->installEventFilter(this);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::PopupMenuStart);
        QAccessible::updateAccessibility(&event);
    }
    // Sent while the menu is already visible and before an entry takes the focus.
    emit openChanged(true);
    focusAt(0);
}

void PopoverMenu::close(bool focusButton) {
    if (!isOpen()) return;
    // The filters come off first, so that the focus change and the hiding below are not handled as
    // events of an open menu.
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    if (host_) host_->removeEventFilter(this);
    // After a click elsewhere the focus returns to the button only if it was still inside the
    // menu; focus that has already moved on is left alone.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    // The button takes the focus before the entries vanish, so it never
    // falls elsewhere on the way.
    if (focusButton || hadFocus) button_->setFocus(Qt::PopupFocusReason);
    hide();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::PopupMenuEnd);
        QAccessible::updateAccessibility(&event);
    }
    emit openChanged(false);
}

void PopoverMenu::choose(PopoverEntry* entry) {
    if (entry == nullptr || entry->isHidden() || !entry->isEnabled()) return;
    // Closing runs the handlers of openChanged, which may delete the entry; the guard then turns
    // null and nothing is emitted.
    QPointer<PopoverEntry> guard(entry);
    // Closed before the choice is reported, so a dialog opened by the handler finds the menu gone
    // and the focus on the button.
    close(true);
    if (guard) emit guard->chosen();
}

// Works in the coordinates of the host window and sets the geometry from scratch, so it can be
// repeated after a resize or a change of rows.
void PopoverMenu::place() {
    QWidget* host = parentWidget();
    if (host == nullptr) return;
    const QRect b(button_->mapTo(host, QPoint(0, 0)), button_->size());
    // As wide as the widest row (paragraphs wrap to that width), as tall as that makes it.
    int innerWidth = minimumWidth_;
    for (auto* e : content_->findChildren<PopoverEntry*>()) {
        if (!e->isHidden()) innerWidth = std::max(innerWidth, e->sizeHint().width() + 2 * kPadding);
    }
    for (auto* g : groups()) innerWidth = std::max(innerWidth, g->heading()->sizeHint().width() + 2 * kPadding);
    auto* layout = content_->layout();
    int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(innerWidth) : content_->sizeHint().height();
    // Wrapped labels may ask for more than the layout's estimate: never less than the content's minimum.
    wanted = std::max(wanted, content_->minimumSizeHint().height());
    const int width = innerWidth + 2 * kShadow;
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge; right()
    // below is treated the same way.
    const int below = host->height() - (b.bottom() + 1 + kGap) - kMargin;
    const int above = b.top() - kGap - kMargin;
    int cardHeight = wanted;
    bool up = false;
    // With 300 wanted, 200 below and 250 above, neither side holds it; the card goes up, is cut to
    // 250 and scrolls. With only 150 above it would stay below at 200.
    if (wanted > below) {
        // No room below: open upward when that holds it, else take the larger side and scroll.
        if (wanted <= above || above > below) up = true;
        // The height is not squeezed below one control's 30 pixels unless the content itself is
        // smaller.
        cardHeight = std::min(wanted, std::max(up ? above : below, kHit));
    }
    // The card's right edge on the button's, kept inside the window.
    int x = b.right() + 1 - (width - kShadow);
    // std::clamp needs a lower bound no greater than the upper one. In a window narrower than the
    // card, the inner max makes them equal and the card keeps to the left margin.
    x = std::clamp(x, kMargin - kShadow, std::max(kMargin - kShadow, host->width() - kMargin - (width - kShadow)));
    const int cardTop = up ? b.top() - kGap - cardHeight : b.bottom() + 1 + kGap;
    // Moved up and enlarged by the shadow's rim, so that the card itself lands on cardTop.
    setGeometry(x, cardTop - kShadow, width, cardHeight + 2 * kShadow);
}

// Indexes run round the list in a menu; a dialog ignores the index.
void PopoverMenu::focusAt(int index) {
    if (role_ == Role::dialog) {
        // A dialog's first control takes the focus; Tab goes through the rest.
        for (QWidget* w : content_->findChildren<QWidget*>()) {
            // isVisibleTo() asks whether the control would show if the menu did, so the test does
            // not depend on the window being on screen.
            if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::PopupFocusReason);
                return;
            }
        }
        return;
    }
    const auto list = entries();
    if (list.empty()) return;
    const int n = static_cast<int>(list.size());
    // C++ keeps the sign in a remainder, so n is added before the second one. With 4 entries, -1
    // gives 3 (the last) and 4 gives 0.
    auto* e = list[static_cast<std::size_t>(((index % n) + n) % n)];
    e->setFocus(Qt::OtherFocusReason);
    scroll_->ensureWidgetVisible(e, 0, kPadding);
}

void PopoverMenu::moveFocus(int step) {
    const auto list = entries();
    if (list.empty()) return;
    const auto it = std::find(list.begin(), list.end(), QApplication::focusWidget());
    // With no entry focused, stepping down begins at the first and stepping up at the last.
    if (it == list.end()) {
        focusAt(step > 0 ? 0 : -1);
        return;
    }
    focusAt(static_cast<int>(it - list.begin()) + step);
}

bool PopoverMenu::inside(QObject* object) const {
    auto* w = qobject_cast<QWidget*>(object);
    return w != nullptr && (w == this || isAncestorOf(w));
}

// Installed on the application, so it sees events meant for other objects too. Returning true
// swallows an event, false lets it go on to its receiver.
bool PopoverMenu::eventFilter(QObject* watched, QEvent* event) {
    // The card's place depends on the window's size, so it is worked out again; the window still
    // gets its event.
    if (watched == host_ && event->type() == QEvent::Resize && isOpen()) {
        place();
        return false;
    }
    if (!isOpen()) return false;
    if (role_ == Role::dialog && event->type() == QEvent::FocusIn) {
        // Tab (or a click) that takes the focus out of the small dialog closes it.
        auto* w = qobject_cast<QWidget*>(watched);
        // Only focus that lands elsewhere in the same window closes the dialog; focus going to
        // another window leaves it open. The anchor is exempt because its own click closes the
        // dialog.
        if (w != nullptr && w->window() == window() && !inside(w) && w != button_) close(false);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The anchor and its children are left out: closing on the press would let the click that
        // follows open the menu again.
        if (w != nullptr && w->isWidgetType() && !inside(w) && w != button_ && !button_->isAncestorOf(w)) {
            close(false);
        }
        // The press is not swallowed, so a click outside closes the menu and also does its usual
        // work.
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys also pass through objects that are not widgets, such as the native window, and go to
    // other windows; neither kind is the menu's to handle.
    if (w == nullptr || w->window() != window()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape closes the menu wherever the focus is in this window, but the other keys act only
    // while it is inside the menu.
    const bool ours = inside(QApplication::focusWidget());
    if (role_ == Role::dialog) {
        // Escape closes it and goes no further; the other keys are its controls'.
        if (key->key() != Qt::Key_Escape) return false;
        close(true);
        return true;
    }
    switch (key->key()) {
        case Qt::Key_Escape:
            // Closes the menu and nothing else.
            close(true);
            return true;
        case Qt::Key_Down:
            if (!ours) return false;
            moveFocus(1);
            return true;
        case Qt::Key_Up:
            if (!ours) return false;
            moveFocus(-1);
            return true;
        case Qt::Key_Home:
            if (!ours) return false;
            focusAt(0);
            return true;
        case Qt::Key_End:
            if (!ours) return false;
            focusAt(-1);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            if (!ours) return false;
            // The focus goes on from the button, as if the menu had not been there.
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            close(true);
            // close() has put the focus on the button, and a Tab sent there carries it to the next
            // control. Going backward, the button itself is the stop.
            if (forward) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(button_, &tab);
            }
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            // Repeats from a held key are swallowed while the focus is in the menu, so holding
            // Enter on the anchor does not go on to choose the first entry.
            if (!ours || key->isAutoRepeat()) return ours;
            if (auto* entry = qobject_cast<PopoverEntry*>(QApplication::focusWidget())) {
                // Acts on the press and swallows it; the click leads through choose(), which
                // closes the menu.
                entry->click();
                return true;
            }
            return false;
        }
        default: return false;
    }
}

void PopoverMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    // A soft shadow: the layers pile up into a gradient, darkest at the card,
    // reaching a little further below it than around it.
    p.setPen(Qt::NoPen);
    // Each layer is almost transparent, and the larger ones are drawn first. A layer with i = 10
    // reaches 8 pixels sideways, 5 up and 11 down, with a corner radius of 18.
    for (int i = kShadow; i >= 1; --i) {
        QColor c(15, 23, 42);
        c.setAlphaF(0.013);
        p.setBrush(c);
        p.drawRoundedRect(card.adjusted(-i * 0.8, -i * 0.5, i * 0.8, i * 0.9 + 2), 12 + i * 0.6, 12 + i * 0.6);
    }
    // The card is painted last and covers the shadow layers beneath it.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(QStringLiteral("#e5e7eb")), 1));
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace duradozedi
