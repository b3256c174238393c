/*
 * Lays buttons and a menu around the selected person: four pills, a toolbar and a menu frame, all
 * children of the host widget and kept in step with the canvas. Document signals run refresh(),
 * which rewrites the texts, decides what shows, rebuilds an open menu and calls place(); a canvas
 * view change runs place() alone. Which menu is open lives in menu_, choice_ and abuse_: the press
 * and choose methods change these inside act(), refresh, and hand completed requests to the
 * document. notePlaced() records when and where the halo last moved, and an application-wide event
 * filter uses that to drop the second press of a double click.
 */
#include "editor/canvas/halo.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "document/queries.h"
#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "ui/icons.h"
#include "i18n/translate.h"
#include "notation/link_style.h"
#include "storage/anonymize.h"
#include "support/text.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;

namespace {

constexpr int kPillGap = 14;      // screen pixels between the node's edge and a pill
constexpr int kToolbarGap = 52;   // above the node
constexpr int kStackedLift = 12;  // times the zoom, when the birth label is raised
constexpr int kMenuGap = 4;       // between a pill and the menu it opened
constexpr int kMenuMargin = 8;    // a menu keeps this far from the canvas's edges
constexpr int kMenuMinWidth = 168;
// How far the pointer may have moved and still be "where it was" when the
// halo moved under it.
constexpr int kStillPointer = 2;

using icon::kChain;
using icon::kList;
using icon::kPencil;
using icon::kPlus;
using icon::kTrash;

// One sheet serves all four pills and the flag picks the text colour put in place of %1. Pills
// keep the rounded shape only while the radius stays near half the height, so the two are changed
// together.
QString pillStyle(bool ink) {
    return QStringLiteral(
               "QPushButton { min-height: 30px; padding: 0 11px; border-radius: 15px; background: white;"
               " border: 1px solid #d6dee6; font-size: 12.5px; font-weight: 700; color: %1; }"
               "QPushButton:hover { background: #eaf1f7; border-color: #5b8db8; }"
               "QPushButton:focus { border: 2px solid #446e96; }"
               "QPushButton:disabled { color: rgba(68,110,150,0.5); background: rgba(255,255,255,0.6);"
               " border-color: rgba(214,222,230,0.6); }")
        .arg(ink ? QString::fromLatin1(theme::kText) : QString::fromLatin1(theme::kAccentDeep));
}

// Appended to the toolbar frame's own sheet, so it reaches the tool buttons as children without
// styling them one by one. The last rule finds the delete button by its object name, which the
// constructor sets through makeTool().
const QString kToolStyle = QStringLiteral(
    "QPushButton { min-width: 30px; min-height: 30px; max-height: 30px; padding: 0 4px; border: none;"
    " border-radius: 8px; background: transparent; color: #33414f; font-size: 13px; font-weight: 700; }"
    "QPushButton:hover { background: #eaf1f7; }"
    "QPushButton:focus { border: 2px solid #446e96; }"
    "QPushButton:checked { background: #eaf1f7; color: #446e96; }"
    "QPushButton#haloSupprimer:hover { background: #fbeeee; }");

// The selectors match object names and dynamic properties set elsewhere: haloMenu in the
// constructor, role in addHeading(), blocked in addEntry(), haloSeparateur in addSeparator().
// Changing one side alone drops the styling without any error.
const QString kMenuStyle = QStringLiteral(
    "QFrame#haloMenu { background: white; border: 1px solid #E7ECF1; border-radius: 11px; }"
    "QLabel[role=\"heading\"] { font-size: 10.5px; color: #64748b; padding: 4px 9px 2px 9px; }"
    // The height counts the padding in: 16 + 2 × 7 is the 30 px hit size.
    "QPushButton { text-align: left; min-height: 16px; padding: 7px 9px; font-size: 13px; border: none;"
    " border-radius: 7px; background: transparent; color: #33414f; font-weight: 400; }"
    "QPushButton:hover, QPushButton:focus { background: #eaf1f7; }"
    "QPushButton[blocked=\"true\"], QPushButton:disabled { color: #9AA6B2; background: transparent; }"
    "QFrame#haloSeparateur { background: #E7ECF1; max-height: 1px; min-height: 1px; }");

}  // namespace

// Depends on its arguments alone, and the order of the tests decides. An open menu or question
// leaves just the pill it hangs from, so the other controls do not crowd it. With nothing open, a
// closed card and no possible link, everything but the link pill shows.
Halo::Visibility Halo::visibility(Menu menu, const std::optional<PendingChoice>& choice, bool abusePending,
                                  bool cardOpen, bool linkExists) {
    Visibility v;
    if (menu == Menu::link || abusePending) {
        v.link = linkExists;
    } else if (menu == Menu::parents) {
        v.parents = true;
    } else if (choice && choice->kind == "enfant") {
        // The question about a child was asked from the child pill, which stays as the menu's
        // anchor.
        v.child = true;
    } else if (choice) {
        // Other kinds fall back to the parents pill; buildMenu() and placeMenu() make the same
        // choice for the tab order and the anchor, so the three must agree or a menu would hang
        // from a hidden pill.
        v.parents = true;
    } else {
        // A positional fill: the values follow the declaration order of Visibility's fields, so
        // reordering the struct would change which control the closed card or the missing link
        // hides.
        v = {true, true, !cardOpen, linkExists, true};
    }
    return v;
}

// The host owns both this object and the floating widgets. Everything is created before the
// signals are connected and before the closing refresh(), because refreshing looks tools up by
// name and uses the result without a null test.
Halo::Halo(EditorDocument& document, GenogramCanvas& canvas, QWidget* host)
    : QObject(host), document_(document), canvas_(canvas), host_(host) {
    parentsPill_ = makePill("haloParents");
    parentsPill_->setProperty("visite", QStringLiteral("halo-parents"));
    partnerPill_ = makePill("haloConjoint");
    partnerPill_->setProperty("visite", QStringLiteral("halo-conjoint"));
    linkPill_ = makePill("haloLien");
    linkPill_->setProperty("visite", QStringLiteral("halo-lien"));
    // Replaces the sheet makePill() has just applied; the link pill is the one in the text colour,
    // and its icon below follows.
    linkPill_->setStyleSheet(pillStyle(true));
    childPill_ = makePill("haloEnfant");
    const QColor deep(theme::kAccentDeep);
    for (auto* pill : {parentsPill_, partnerPill_, childPill_}) pill->setIcon(lineIcon({{kPlus}}, deep, 2.4));
    linkPill_->setIcon(lineIcon({{kChain}}, QColor(theme::kText), 1.9));
    connect(parentsPill_, &QPushButton::clicked, this, &Halo::pressParents);
    connect(partnerPill_, &QPushButton::clicked, this, [this] { chooseKind("conjoint"); });
    connect(childPill_, &QPushButton::clicked, this, [this] { chooseKind("enfant"); });
    connect(linkPill_, &QPushButton::clicked, this, &Halo::pressLink);

    toolbar_ = new QFrame(host);
    toolbar_->setObjectName(QStringLiteral("haloActions"));
    toolbar_->setProperty("accessibleRole", int(QAccessible::ToolBar));
    toolbar_->setStyleSheet(QStringLiteral("QFrame#haloActions { background: white; border: 1px solid #E7ECF1;"
                                           " border-radius: 11px; }") +
                            kToolStyle);
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    auto divider = [this] {
        auto* d = new QFrame(toolbar_);
        d->setFixedSize(1, 18);
        d->setStyleSheet(QStringLiteral("background: #E7ECF1;"));
        return d;
    };
    auto* rename = makeTool("haloRenommer");
    rename->setIcon(lineIcon({{kPencil}}, QColor(theme::kText), 1.8));
    connect(rename, &QPushButton::clicked, this, [this] { document_.onRename(); });
    auto* gender = makeTool("haloGenre");
    connect(gender, &QPushButton::clicked, this, [this] { document_.onCycleGender(); });
    auto* pin = makeTool("haloFixer");
    pin->setCheckable(true);
    // The button follows the person's state: whichever way it is toggled (a
    // click, Space, an accessibility action), a state that differs from the
    // person's is the user's request; the halo's own refresh never is.
    connect(pin, &QPushButton::toggled, this, [this](bool checked) {
        // retranslate() calls setChecked() with the value read from the document, which also emits
        // toggled. The two values then agree and nothing is sent. Without this comparison,
        // selecting a pinned person after an unpinned one would toggle the new person's pin.
        const auto* p = person_.empty() ? nullptr : document_.person(person_);
        if (p != nullptr && p->metadata.pinned != checked) document_.onTogglePin();
    });
    // Folds the branch the person heads; shown only when there is one.
    auto* layer = makeTool("haloCalque");
    layer->setCheckable(true);
    // Toggled, not clicked: a screen reader's "toggle" action reaches it too.
    connect(layer, &QPushButton::toggled, this, [this](bool on) {
        // The same guard as for the pin: a refresh that sets the button to the branch's real state
        // ends here, and a differing state folds or unfolds the branch.
        if (!person_.empty() && on != document_.isCollapsed(person_)) document_.toggleBranch(person_);
    });
    divider1_ = divider();
    auto* card = makeTool("haloFiche");
    card->setProperty("visite", QStringLiteral("halo-fiche"));
    card->setIcon(lineIcon({{kList}}, QColor(theme::kText), 1.9));
    card->setStyleSheet(QStringLiteral("QPushButton { font-size: 12.5px; padding: 0 8px; }"));
    connect(card, &QPushButton::clicked, this, [this] {
        // The signal depends on the document's state after the call rather than on the click, so
        // listeners hear of a card only when one is really open.
        document_.openCard();
        if (document_.cardOpen()) emit cardOpened();
    });
    divider2_ = divider();
    auto* remove = makeTool("haloSupprimer");
    remove->setIcon(lineIcon({{kTrash}}, QColor(theme::kDanger), 1.8));
    connect(remove, &QPushButton::clicked, this, [this] { document_.onDeletePerson(); });
    // This list sets the order on screen, while focusFirst() walks tools_, which follows creation
    // order. The two match today; a new tool should be created and listed at the same place.
    for (QWidget* w : std::initializer_list<QWidget*>{rename, gender, pin, layer, divider1_, card, divider2_, remove}) {
        row->addWidget(w, 0, Qt::AlignVCenter);
    }

    menuFrame_ = new QFrame(host);
    menuFrame_->setObjectName(QStringLiteral("haloMenu"));
    menuFrame_->setProperty("visite", QStringLiteral("menu-lien"));
    menuFrame_->setStyleSheet(kMenuStyle);
    auto* frameLayout = new QVBoxLayout(menuFrame_);
    frameLayout->setContentsMargins(6, 6, 6, 6);
    frameLayout->setSpacing(0);
    // A menu taller than the canvas scrolls rather than running off it.
    menuScroll_ = new QScrollArea(menuFrame_);
    menuScroll_->setObjectName(QStringLiteral("haloMenuDefilement"));
    menuScroll_->setWidgetResizable(true);
    menuScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menuScroll_->setFrameShape(QFrame::NoFrame);
    menuScroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes from entry to entry, not to the scroller
    menuScroll_->viewport()->setAutoFillBackground(false);
    menuScroll_->setAutoFillBackground(false);
    frameLayout->addWidget(menuScroll_);
    menuFrame_->hide();


    // The steps depend on one another: person_ changes first because refresh() reads it, reset()
    // drops a menu that belonged to the previous person, and reveal() comes last because it
    // measures the controls refresh() has shown and placed. A signal for the same person keeps an
    // open menu and does not scroll the canvas.
    connect(&document_, &EditorDocument::selectionChanged, this, [this] {
        const std::string now = document_.selectedPerson().value_or("");
        const bool another = now != person_;
        if (another) {
            person_ = now;
            reset();
        }
        refresh();
        if (another) {
            revealing_ = true;
            reveal();
        }
    });
    // A person just selected (a relative just added) stays in view while the
    // layout moves it, until the user takes the canvas in hand.
    connect(&document_, &EditorDocument::documentChanged, this, [this] {
        refresh();
        // revealing_ stays true across several document changes, so successive layout steps are
        // followed; a press or a wheel turn on the viewport clears it in eventFilter().
        if (revealing_) reveal();
    });
    // Presses are heard at the window, before any widget (see eventFilter).
    viewport_ = canvas_.viewport();
    // Installed on the application, the filter hears events for objects far outside the halo, so
    // eventFilter() must turn those away early. viewport_ is set first because the filter compares
    // against it.
    qApp->installEventFilter(this);
    connect(&document_, &EditorDocument::viewChanged, this, [this] { refresh(); });
    connect(&document_, &EditorDocument::panelsChanged, this, [this] { refresh(); });
    connect(&document_, &EditorDocument::linkingChanged, this, [this] { refresh(); });
    connect(&document_, &EditorDocument::layersChanged, this, [this] { refresh(); });
    // Scrolling and zooming only move things, so place() is enough and an open menu is not rebuilt
    // on each step. The canvas also emits this at the end of its rebuild(), which is how the halo
    // follows a person that was moved.
    connect(&canvas_, &GenogramCanvas::viewChanged, this, [this] { place(); });
    connect(&canvas_, &GenogramCanvas::personActivatedByKey, this, [this] { focusFirst(); });
    onLanguageChange(this, [this] { refresh(); });
    refresh();
}

// Taken off before the members are destroyed, so that no event reaches eventFilter() through a
// half-destroyed halo.
Halo::~Halo() { qApp->removeEventFilter(this); }

// Milliseconds, since the result is compared with the double-click interval; a replacement in
// clock_ must use the same unit. The default counts from the first call and does not follow
// changes of the system clock. Only differences between two readings have a meaning.
std::int64_t Halo::now() const {
    if (clock_) return clock_();
    static QElapsedTimer since;
    if (!since.isValid()) since.start();
    return since.elapsed();
}

// True for the six top pieces and for whatever they contain, such as a menu entry or a toolbar
// button. Objects that are not widgets, native windows among them, give false, which is why
// eventFilter() tests the window separately.
bool Halo::isPart(QObject* o) const {
    auto* w = qobject_cast<QWidget*>(o);
    if (w == nullptr) return false;
    for (const QWidget* part : std::initializer_list<const QWidget*>{parentsPill_, partnerPill_, linkPill_, childPill_,
                                                                     toolbar_, menuFrame_}) {
        if (w == part || part->isAncestorOf(w)) return true;
    }
    return false;
}

// All three conditions must hold. With an interval of 400 ms and a move noted at 1000, a press at
// 1250, one pixel right and one down, is an echo (distance 2). A press at 1400 is not, nor is one
// two pixels right and one down. A negative movedAt_ means no move has been noted.
bool Halo::echoOfMove(const QPoint& global) const {
    // The second press of a quick double click lands on whatever the first
    // one made appear under the still pointer (the new person's own pill):
    // it is not a press on that.
    return movedAt_ >= 0 && now() - movedAt_ < QApplication::doubleClickInterval() &&
           (global - pointerAtMove_).manhattanLength() <= kStillPointer;
}

// Works from screen rectangles, because a press caught at the window has not been given to a
// widget yet. The rounded corners count as part of the halo.
bool Halo::onHalo(const QPoint& global) const {
    for (const QWidget* w : std::initializer_list<const QWidget*>{parentsPill_, partnerPill_, linkPill_, childPill_,
                                                                  toolbar_, menuFrame_}) {
        if (w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global)) return true;
    }
    return false;
}

bool Halo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_) {
        // The event itself goes on untouched: taking the canvas in hand merely stops the automatic
        // scrolling that keeps a new person in view.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel) revealing_ = false;
        return QObject::eventFilter(watched, event);
    }
    // A press reaches the window before any widget, and the widget under it
    // takes the focus before its own filters hear of it (a name being typed
    // would be closed): an echo is caught at the window, and at the widget
    // when it is sent there directly.
    const bool atWindow = watched->isWindowType() && host_ && watched == host_->window()->windowHandle();
    // Everything that is neither the host's own window nor a piece of the halo leaves here, before
    // any position is computed.
    if (!atWindow && !isPart(watched)) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Screen coordinates, since the watched object may be the window or a small button and
            // the remembered pointer position is a screen one too.
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // After a press on the halo, its echo is ignored wherever it
            // lands (the layout may already have moved the halo away, leaving
            // a person under the pointer); otherwise only on the halo (a
            // double click that selects and opens a person stays one).
            if (echoOfMove(at) && (!atWindow || pressedHalo_ || onHalo(at))) {
                // The matching release must go as well, or a widget would receive a release
                // without its press. Whichever of the window and the widget hears that release
                // first swallows it and clears the flag.
                swallowRelease_ = true;
                return true;
            }
            if (atWindow) {
                // Remembered for the press that may follow. Clicking a pill sets this to true; the
                // relative is added, the halo moves to the new person and notePlaced() stores the
                // time. A quick second press is then dropped even if the halo no longer lies under
                // the pointer.
                pressedHalo_ = onHalo(at);
            } else {
                // A press let through to a piece of the halo clears a flag left by an earlier
                // swallowed press whose release did not arrive; otherwise this click would lose
                // its own release and do nothing.
                swallowRelease_ = false;
            }
            break;
        }
        case QEvent::FocusIn:
            if (atWindow) break;
            // Tab through a menu that scrolls brings each entry into view.
            if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && menuContent_ != nullptr &&
                                                          menuContent_->isAncestorOf(w)) {
                menuScroll_->ensureWidgetVisible(w, 0, 4);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (swallowRelease_) {
                swallowRelease_ = false;
                return true;
            }
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

// entries_ keeps its buttons after the menu is hidden, since it is cleared only when the next menu
// is built. The visibility test keeps those old buttons from being handed out.
std::vector<QPushButton*> Halo::menuEntries() const {
    if (!menuFrame_->isVisible()) return {};
    return entries_;
}

bool Halo::holdsFocus() const {
    const QWidget* f = QApplication::focusWidget();
    if (f == nullptr) return false;
    for (const QWidget* w : std::initializer_list<const QWidget*>{parentsPill_, partnerPill_, linkPill_, childPill_,
                                                                  toolbar_, menuFrame_}) {
        if (w == f || w->isAncestorOf(f)) return true;
    }
    return false;
}

// The focus is read before the change, because the change may hide or replace the very button that
// holds it, and Qt then moves the focus elsewhere. Methods that alter the halo's state on a press
// go through here so that keyboard users are not dropped.
void Halo::act(const std::function<void()>& change) {
    const bool hadFocus = holdsFocus();
    change();
    settleFocus(hadFocus);
}

// Tries three places in order: the first enabled entry of an open menu, the name field if a rename
// is under way, then the person on the canvas. If the halo did not have the focus, it takes
// nothing from whoever does.
void Halo::settleFocus(bool hadFocus) {
    if (!hadFocus) return;
    if (menuFrame_->isVisible()) {
        for (auto* e : entries_) {
            // Refused relations are disabled entries and cannot take the focus. If all of them are
            // disabled, the search falls through to the person.
            if (e->isEnabled()) {
                e->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
    // A relative just added is being named: the name field takes the focus.
    if (document_.renaming()) return;
    if (const auto& selected = document_.selectedPerson()) canvas_.focusNode(*selected);
}

// Gathers the visible pills and toolbar into one rectangle and pans by what sticks out of the
// viewport, less a margin. The menu is left out: placeMenu() fits it by itself.
void Halo::reveal() {
    if (!host_ || person_.empty()) return;
    QRect want;
    for (QWidget* w : std::initializer_list<QWidget*>{parentsPill_, partnerPill_, linkPill_, childPill_, toolbar_}) {
        if (w->isVisible()) want |= w->geometry();
    }
    // No control is visible, for instance while a link waits for its second person.
    if (want.isNull()) return;
    const QRect area = QRect(canvas_.viewport()->mapTo(host_, QPoint(0, 0)), canvas_.viewport()->size())
                           .adjusted(kMenuMargin, kMenuMargin, -kMenuMargin, -kMenuMargin);
    // Signed overshoot along one axis. With an area from 8 to 792, controls from 700 to 850 give
    // 58, and controls from -20 to 130 give -28. Controls longer than the area are aligned on its
    // low edge, so their start is what stays visible.
    auto shift = [](int low, int high, int areaLow, int areaHigh) {
        if (high - low > areaHigh - areaLow || low < areaLow) return low - areaLow;
        if (high > areaHigh) return high - areaHigh;
        return 0;
    };
    const int dx = shift(want.left(), want.right(), area.left(), area.right());
    const int dy = shift(want.top(), want.bottom(), area.top(), area.bottom());
    if (dx != 0 || dy != 0) canvas_.panBy(dx, dy);
}

// The parent is the host rather than the canvas, so place() has to convert positions. StrongFocus
// gives a pill the focus on a click as well as by Tab, which lets act() see that the halo had it.
QPushButton* Halo::makePill(const char* name) {
    auto* b = new QPushButton(host_);
    b->setObjectName(QString::fromLatin1(name));
    b->setStyleSheet(pillStyle(false));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setIconSize(QSize(15, 15));
    return b;
}

// Also records the button in tools_, the list that toolbarButton() searches and focusFirst()
// walks. The caller still has to add it to the toolbar's layout.
QPushButton* Halo::makeTool(const char* name) {
    auto* b = new QPushButton(toolbar_);
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(15, 15));
    tools_.push_back(b);
    return b;
}

// Gives null for an unknown name. retranslate() uses the result directly, so the names there must
// match those given in the constructor.
QPushButton* Halo::toolbarButton(const char* name) const {
    for (auto* b : tools_) {
        if (b->objectName() == QLatin1String(name)) return b;
    }
    return nullptr;
}

// Clears the three fields that together say which menu is open. Nothing on screen changes until
// refresh() runs, so callers must make sure one follows.
void Halo::reset() {
    menu_ = Menu::none;
    choice_.reset();
    abuse_.reset();
}

// The result says whether something was open, so a caller can tell a menu that was closed from a
// request that had nothing to do.
bool Halo::closeMenus() {
    if (menu_ == Menu::none && !choice_ && !abuse_) return false;
    act([this] {
        reset();
        refresh();
    });
    return true;
}

Halo::Visibility Halo::currentVisibility() const {
    if (person_.empty() || document_.person(person_) == nullptr) return {};
    // Waiting for the second person of a link: the pills would cover the start person's
    // neighbours, the likeliest second persons, and a click on one would add a relative instead.
    if (document_.pendingLink()) return {};
    // A link needs two ends, so the link pill asks for at least two persons in the document.
    return visibility(menu_, choice_, abuse_.has_value(), document_.cardOpen(), document_.personCount() >= 2);
}

// Goes through the controls in reading order. The toolbar is a frame, so the focus goes to its
// first visible button; hidden controls and pills faded by the relation rules are skipped. With
// nothing available the focus stays where it is.
void Halo::focusFirst() {
    for (QWidget* w : std::initializer_list<QWidget*>{parentsPill_, partnerPill_, toolbar_, linkPill_, childPill_}) {
        if (!w->isVisible()) continue;
        if (w == toolbar_) {
            for (auto* b : tools_) {
                if (b->isVisible()) {
                    b->setFocus(Qt::TabFocusReason);
                    return;
                }
            }
            continue;
        }
        if (w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// The new relative starts with the selected person's last name, except a partner. The gender
// follows from the kind, so adding "pere" to someone fills in both. If the person is not found,
// the last name keeps its default.
doc::RelationRequest Halo::quickRequest(const std::string& kind) const {
    doc::RelationRequest r;
    if (const auto* p = document_.person(person_); p != nullptr && kind != "conjoint") {
        r.lastName = p->metadata.identity.lastName;
    }
    r.gender = doc::genderOfKind(kind);
    return r;
}

void Halo::pressParents() {
    act([this] {
        choice_.reset();
        abuse_.reset();
        // While a question is open menu_ is none, because chooseKind() clears it. Pressing the
        // pill then goes back to the parents menu; a second press closes it.
        menu_ = menu_ == Menu::parents ? Menu::none : Menu::parents;
        refresh();
    });
}

// During the choice of a role menu_ is still link, so this press closes the whole menu instead of
// going back one step.
void Halo::pressLink() {
    act([this] {
        choice_.reset();
        abuse_.reset();
        menu_ = menu_ == Menu::link ? Menu::none : Menu::link;
        refresh();
    });
}

// The rules are asked again at the moment of the click, whatever the menu showed when it was
// built. There are three outcomes: refused, nothing happens; several possibilities, a question
// replaces the menu; otherwise the relative is added at once.
void Halo::chooseKind(const std::string& kind) {
    if (person_.empty()) return;
    const auto guard = doc::relationGuard(kind, person_, document_.nodes(), document_.edges());
    if (guard.blocked) return;
    act([&] {
        if (guard.choices) {
            menu_ = Menu::none;
            choice_ = PendingChoice{kind, *guard.choices};
            refresh();
            return;
        }
        // The state is cleared before the document changes, so that refreshes set off by the
        // addition do not rebuild the old menu. If the selection moved to the new relative, the
        // selectionChanged handler has already refreshed; if person_ is unchanged, it must be done
        // here.
        const std::string keep = person_;
        reset();
        document_.onQuickAdd(kind, quickRequest(kind));
        if (person_ == keep) refresh();
    });
}

void Halo::chooseOption(const std::string& optionId) {
    if (!choice_) return;
    act([&] {
        // A copy, because reset() empties choice_ while the kind is still needed for the addition.
        const PendingChoice c = *choice_;
        auto request = quickRequest(c.kind);
        // The question's key tells which field the chosen id fills: a shared parent or an existing
        // union. The other field keeps its default.
        if (c.choices.key == "sharedParentId") request.sharedParentId = optionId;
        if (c.choices.key == "unionId") request.unionId = optionId;
        const std::string keep = person_;
        reset();
        document_.onQuickAdd(c.kind, request);
        if (person_ == keep) refresh();
    });
}

// First of two steps: the quality is stored and the link menu is redrawn as a choice of role.
// Because menu_ stays on link, the return entry has only to clear abuse_ to show the full list
// again.
void Halo::chooseAbuse(const std::string& quality) {
    act([&] {
        abuse_ = quality;
        menu_ = Menu::link;
        refresh();
    });
}

// The direction is counted from the selected person: the author entry passes "aToB", the victim
// entry "bToA". The quality is copied into the request before startLink() clears abuse_.
void Halo::chooseRole(const std::string& direction) {
    if (!abuse_) return;
    LinkingRequest request;
    request.value = *abuse_;
    request.directional = true;
    request.label = genogram::i18n::translate("lien.maltraitance." + *abuse_);
    request.direction = direction;
    startLink(request);
}

// The menu is cleared first, then the document is told. While that link is pending,
// currentVisibility() hides the controls, so act() passes the focus from the halo to the person on
// the canvas.
void Halo::startLink(const LinkingRequest& request) {
    act([&] {
        reset();
        document_.onStartLink(request);
        refresh();
    });
}

// --- Menus -----------------------------------------------------------------------------------

void Halo::addHeading(const QString& text) {
    auto* l = plainLabel(menuContent_, {}, false);
    // Set while the content is still outside the styled frame. The menu's sheet applies when
    // buildMenu() puts the content in place, and the selector then finds the property.
    l->setProperty("role", QStringLiteral("heading"));
    l->setText(text.toUpper());
    // Capitals are only the look: a screen reader reads the sentence as written.
    l->setAccessibleName(text);
    QFont f = l->font();
    f.setLetterSpacing(QFont::PercentageSpacing, 105);
    l->setFont(f);
    menuLayout_->addWidget(l);
}

// Entries are stored in display order, and buildMenu() and settleFocus() rely on that order. A
// given reason makes the entry unavailable and the action is dropped without being connected.
QPushButton* Halo::addEntry(const QString& text, std::function<void()> action,
                            const std::optional<QString>& blockedReason) {
    auto* b = new QPushButton(text, menuContent_);
    b->setCursor(blockedReason ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    b->setAccessibleName(text);
    if (blockedReason) {
        // Greyed and announced as unavailable, with the reason (the tooltip
        // still shows on a disabled entry).
        b->setProperty("blocked", true);
        b->setEnabled(false);
        b->setAccessibleDescription(*blockedReason);
        b->setToolTip(plainToolTip(*blockedReason));
    } else {
        // The connection owns the action, so what it captured lives as long as the button. An
        // action may itself rebuild the menu, which works because old entries are deleted only
        // once control is back in the event loop.
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    }
    menuLayout_->addWidget(b);
    entries_.push_back(b);
    return b;
}

// Not added to entries_, so the tab order and the focus pass over it.
void Halo::addSeparator() {
    auto* s = new QFrame(menuContent_);
    s->setObjectName(QStringLiteral("haloSeparateur"));
    menuLayout_->addWidget(s);
}

void Halo::buildMenu() {
    // Rebuilt from scratch: entries depend on the person and the language.
    // The old entries go later: one of them may be the button being clicked.
    // The entry that has the focus keeps it in the new menu.
    const auto focused = std::find(entries_.begin(), entries_.end(), QApplication::focusWidget());
    // The focused entry is remembered by position. With six entries and the third focused this is
    // 2; with none focused it is 7, which is out of range for a menu of the same length and so
    // restores nothing.
    const std::size_t keepFocus = focused == entries_.end() ? entries_.size() + 1 : std::size_t(focused - entries_.begin());
    const std::size_t wasCount = entries_.size();
    if (QWidget* old = menuScroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    entries_.clear();
    // Created without a parent: the scroll area takes ownership when the filled content is handed
    // to it.
    menuContent_ = new QWidget();
    menuContent_->setObjectName(QStringLiteral("haloMenuEntrees"));
    menuLayout_ = new QVBoxLayout(menuContent_);
    menuLayout_->setContentsMargins(0, 0, 0, 0);
    menuLayout_->setSpacing(0);
    fillMenu();
    // Set once filled, so that every entry shows with the content (children
    // added to a widget already shown would stay hidden, and the menu would
    // be measured without them).
    menuScroll_->setWidget(menuContent_);
    menuContent_->setAutoFillBackground(false);
    // Tab goes from the pill that opened the menu through its entries.
    QWidget* from = (menu_ == Menu::link || abuse_) ? static_cast<QWidget*>(linkPill_)
                    : (choice_ && choice_->kind == "enfant") ? static_cast<QWidget*>(childPill_)
                                                             : static_cast<QWidget*>(parentsPill_);
    for (auto* e : entries_) {
        QWidget::setTabOrder(from, e);
        from = e;
    }
    // Restored only when the new menu has as many entries as the old one, so that a position is
    // not carried over to a menu of another length.
    if (keepFocus < entries_.size() && entries_.size() == wasCount) entries_[keepFocus]->setFocus(Qt::OtherFocusReason);
}

// One menu per call, and the order of the tests matters: a pending question comes before menu_,
// and the role step before the plain link menu, since menu_ is link in both of those.
void Halo::fillMenu() {
    // Turns the relation rules into what addEntry() expects: the translated reason for a refusal,
    // or nothing when the relation is allowed.
    auto blocked = [this](const std::string& kind) -> std::optional<QString> {
        const auto g = doc::relationGuard(kind, person_, document_.nodes(), document_.edges());
        if (g.blocked) return failureText(*g.blocked);
        return std::nullopt;
    };
    if (choice_) {
        addHeading(tx(choice_->choices.prompt));
        // The options name persons: in an anonymised view, by their anonymous names
        // (the same question asked of the anonymised copy, whose ids are the real ones).
        std::vector<doc::ChoiceOption> shown = choice_->choices.options;
        if (document_.anonymisation() != genogram::storage::AnonymizeMode::aucun) {
            const auto view = genogram::storage::anonymize(document_.nodes(), document_.edges(),
                                                           document_.anonymisation());
            const auto asked = doc::relationGuard(choice_->kind, person_, view.nodes, view.edges);
            if (asked.choices) {
                // Labels are matched by id rather than by position, and the label alone is
                // replaced, so the entry still passes on the real option's id.
                for (auto& o : shown) {
                    for (const auto& a : asked.choices->options) {
                        if (a.id == o.id) o.label = a.label;
                    }
                }
            }
        }
        for (const auto& o : shown) {
            // The id is captured by value because the list of options ends with this function,
            // long before the click.
            addEntry(qs(o.label), [this, id = o.id] { chooseOption(id); });
        }
        addEntry(tx("halo.annuler"), [this] { closeMenus(); });
        return;
    }
    if (menu_ == Menu::parents) {
        addHeading(tx("halo.parents"));
        for (const char* kind : {"pere", "mere"}) {
            // Capturing the bare pointer is enough here: the kinds are string literals, which last
            // as long as the program.
            addEntry(tx(std::string("lien.type.") + kind), [this, kind] { chooseKind(kind); }, blocked(kind));
        }
        addSeparator();
        addHeading(tx("halo.fratrie"));
        for (const char* kind : {"frere", "soeur", "demi-frere", "demi-soeur"}) {
            addEntry(tx(std::string("lien.type.") + kind), [this, kind] { chooseKind(kind); }, blocked(kind));
        }
        return;
    }
    if (menu_ == Menu::link && abuse_) {
        std::string name;
        if (const auto* p = document_.person(person_)) {
            // Trimmed so that a first name made of spaces counts as empty and the general wording
            // below is used in its place.
            name = genogram::support::jsTrim(p->metadata.identity.firstName);
            if (document_.anonymisation() != genogram::storage::AnonymizeMode::aucun) {
                const auto view = genogram::storage::anonymize(document_.nodes(), document_.edges(),
                                                               document_.anonymisation());
                for (const auto& n : view.nodes) {
                    if (n->id() == person_ && n->person()) name = n->person()->metadata.identity.firstName;
                }
            }
        }
        if (name.empty()) name = genogram::i18n::translate("halo.cettePersonne");
        addHeading(tx("halo.role", {{"maltraitance", genogram::i18n::translate("lien.maltraitance." + *abuse_)},
                                    {"nom", name}}));
        addEntry(tx("lien.sens.auteur"), [this] { chooseRole("aToB"); });
        addEntry(tx("lien.sens.victime"), [this] { chooseRole("bToA"); });
        addEntry(tx("lien.sens.reciproque"), [this] { chooseRole("mutuelle"); });
        addEntry(tx("lien.sens.retour"), [this] {
            act([this] {
                abuse_.reset();
                refresh();
            });
        });
        return;
    }
    if (menu_ == Menu::link) {
        addHeading(tx("lien.choix.union"));
        addEntry(tx("lien.union.miseEnCouple"), [this] {
            LinkingRequest r;
            r.couple = true;
            r.label = genogram::i18n::translate("lien.union.enCours");
            startLink(r);
        });
        addSeparator();
        addHeading(tx("fiche.lien.qualite"));
        // The same list of qualities is walked twice, split by isAbuseQuality(), so a quality
        // lands in exactly one of the two groups. Those of this group start the link at once;
        // those of the next one first ask for a role through chooseAbuse().
        for (const auto q : genogram::notation::kQualities) {
            if (genogram::notation::isAbuseQuality(q)) continue;
            // An owned string, since the action uses it after the loop has moved on.
            const std::string quality(q);
            addEntry(tx("lien.qualite." + quality), [this, quality] {
                LinkingRequest r;
                r.value = quality;
                r.label = genogram::i18n::translate("lien.qualite." + quality);
                startLink(r);
            });
        }
        addSeparator();
        addHeading(tx("lien.maltraitance.groupe"));
        for (const auto q : genogram::notation::kQualities) {
            if (!genogram::notation::isAbuseQuality(q)) continue;
            const std::string quality(q);
            addEntry(tx("lien.maltraitance." + quality), [this, quality] { chooseAbuse(quality); });
        }
    }
}

// --- Showing and placing -------------------------------------------------------------------------

void Halo::refresh() {
    // The order below matters: texts come first because they set the sizes, then visibility, then
    // the menu's content, then the sizes, and last the positions, which are computed from those
    // sizes.
    if (!host_) return;
    retranslate();
    const Visibility v = currentVisibility();
    // A person folded away in a branch shows no halo until it unfolds.
    const bool shown = !person_.empty() && document_.person(person_) != nullptr && !document_.isHidden(person_);
    parentsPill_->setVisible(shown && v.parents);
    partnerPill_->setVisible(shown && v.partner);
    linkPill_->setVisible(shown && v.link);
    childPill_->setVisible(shown && v.child);
    toolbar_->setVisible(shown && v.toolbar);
    const bool menuOpen = shown && (menu_ != Menu::none || choice_ || abuse_);
    // Built before the frame is shown, so a menu does not appear for a moment with its former
    // entries.
    if (menuOpen) buildMenu();
    menuFrame_->setVisible(menuOpen);
    for (QWidget* w : std::initializer_list<QWidget*>{parentsPill_, partnerPill_, linkPill_, childPill_, toolbar_}) {
        w->adjustSize();
        w->raise();
    }
    // Raised after the pills so that the menu covers them where they meet.
    menuFrame_->raise();
    place();
    // place() returns early when there is no person or no rectangle for it, without noting
    // anything. Calling this here records that the controls were hidden, too.
    notePlaced();
}

// Brings texts, tooltips and states up to date together, because many of them depend on the
// selected person as well as on the language. It also runs with no person, with the neutral
// values.
void Halo::retranslate() {
    parentsPill_->setText(tx("halo.parentsFratrie"));
    partnerPill_->setText(tx("lien.type.conjoint"));
    linkPill_->setText(tx("halo.lien"));
    childPill_->setText(tx("lien.type.enfant"));
    toolbar_->setAccessibleName(tx("halo.actionsAria"));
    const auto* p = person_.empty() ? nullptr : document_.person(person_);
    // Conjoint·e and Enfant are faded, with the reason, when the rules refuse them.
    for (auto [pill, kind] : {std::pair{partnerPill_, "conjoint"}, std::pair{childPill_, "enfant"}}) {
        std::optional<QString> reason;
        if (p != nullptr) {
            const auto g = doc::relationGuard(kind, person_, document_.nodes(), document_.edges());
            if (g.blocked) reason = failureText(*g.blocked);
        }
        // With no reason, the tooltip and the description are emptied, so that the previous
        // person's refusal does not linger on an enabled pill.
        pill->setEnabled(!reason);
        pill->setToolTip(plainToolTip(reason.value_or(QString())));
        pill->setAccessibleDescription(reason.value_or(QString()));
    }
    auto* rename = toolbarButton("haloRenommer");
    rename->setToolTip(tx("halo.renommer"));
    rename->setAccessibleName(tx("halo.renommerAria"));
    auto* gender = toolbarButton("haloGenre");
    const std::string g = p != nullptr ? p->metadata.identity.gender : "";
    // "homme" gives H and "femme" gives F; an empty or unknown value gives "?" with the
    // undetermined wording, unless the non-binary case below replaces both.
    const char* letter = g == "homme" ? "H" : g == "femme" ? "F" : "?";
    const char* word = g == "homme" ? "halo.genre.homme" : g == "femme" ? "halo.genre.femme" : "halo.genre.indetermine";
    // A non-binary person (set in the card) shows its own word and "NB".
    if (g == "non-binaire") letter = "NB";
    const std::string genre = g == "non-binaire" ? genogram::i18n::translate("aria.personne.genre.nonBinaire")
                                                 : genogram::i18n::translate(word);
    gender->setText(QString::fromLatin1(letter));
    gender->setToolTip(tx("halo.genreTitre", {{"genre", genre}}));
    gender->setAccessibleName(tx("halo.genreAria", {{"genre", genre}}));
    auto* pin = toolbarButton("haloFixer");
    const bool pinned = p != nullptr && p->metadata.pinned;
    pin->setChecked(pinned);
    const QColor pinColour(pinned ? theme::kAccentDeep : theme::kText);
    pin->setIcon(padlockIcon(pinned, pinColour));
    pin->setToolTip(pinned ? tx("halo.fixee.titre") : tx("halo.fixer.titre"));
    pin->setAccessibleName(pinned ? tx("halo.fixee.aria") : tx("halo.fixer.aria"));
    auto* layer = toolbarButton("haloCalque");
    const auto* branch = p != nullptr ? doc::findBranch(document_.branches(), person_) : nullptr;
    // Set before refresh() adjusts the sizes, so that the toolbar shrinks or grows with the button
    // and is then centred at its true width.
    layer->setVisible(branch != nullptr);
    if (branch != nullptr) {
        const bool folded = document_.isCollapsed(person_);
        const genogram::i18n::Params n{{"n", static_cast<double>(branch->nbPersonnes)}};
        layer->setChecked(folded);
        static constexpr std::string_view kTop = "M12 3 3 7.5 12 12l9-4.5z";
        std::vector<IconStroke> strokes{{kTop}};
        if (folded) strokes.push_back({"M3 16.5 12 21l9-4.5", {2, 2.4}});
        else strokes.push_back({"M3 12.5 12 17l9-4.5"});
        layer->setIcon(lineIcon(strokes, QColor(folded ? theme::kAccentDeep : theme::kText), 1.7));
        layer->setToolTip(plainToolTip(folded ? tx("halo.calque.deplier.titre", n) : tx("halo.calque.replier.titre", n)));
        layer->setAccessibleName(folded ? tx("halo.calque.repliee.aria", n) : tx("halo.calque.replier.aria", n));
    }
    auto* card = toolbarButton("haloFiche");
    card->setText(tx("halo.fiche"));
    card->setToolTip(tx("halo.fiche.aide"));
    card->setAccessibleName(tx("halo.fiche"));
    auto* remove = toolbarButton("haloSupprimer");
    remove->setToolTip(tx("halo.supprimer.titre"));
    remove->setAccessibleName(tx("halo.supprimer.aria"));
}

// Moves the controls without changing their content. The gaps are screen pixels and stay the same
// at all zooms, while the node's rectangle already reflects the zoom.
void Halo::place() {
    if (!host_ || person_.empty()) return;
    const auto rect = canvas_.nodeViewRect(person_);
    if (!rect) return;
    // The canvas's viewport and the host share their origin up to the canvas's offset.
    const QPoint offset = canvas_.viewport()->mapTo(host_, QPoint(0, 0));
    const QRectF r = rect->translated(offset);
    // At zoom 1.5 the lift is 18. For a node whose top is at 200, a parents pill 32 high goes to
    // 200 - 18 - 14 - 32 = 136, and a toolbar 40 high to 200 - 18 - 52 - 40 = 90, ending above the
    // pill. The side and lower pills are not lifted.
    const double lift = canvas_.personStacked(person_) ? kStackedLift * canvas_.zoom() : 0;
    auto centreX = [&](QWidget* w) { return int(r.center().x() - w->width() / 2.0); };
    parentsPill_->move(centreX(parentsPill_), int(r.top() - lift - kPillGap - parentsPill_->height()));
    toolbar_->move(centreX(toolbar_), int(r.top() - lift - kToolbarGap - toolbar_->height()));
    partnerPill_->move(int(r.left() - kPillGap - partnerPill_->width()), int(r.center().y() - partnerPill_->height() / 2.0));
    linkPill_->move(int(r.right() + kPillGap), int(r.center().y() - linkPill_->height() / 2.0));
    childPill_->move(centreX(childPill_), int(r.bottom() + kPillGap));
    // After the pills have moved, because the menu is anchored to their new geometry.
    if (menuFrame_->isVisible()) placeMenu(QPoint(int(r.center().x()), int(r.center().y())));
    notePlaced();
}

void Halo::notePlaced() {
    // Whatever moved or appeared now stands under a pointer that did not move.
    std::vector<QRect> placed;
    for (QWidget* w : std::initializer_list<QWidget*>{parentsPill_, partnerPill_, linkPill_, childPill_, toolbar_,
                                                      menuFrame_}) {
        // A hidden control is noted as an empty rectangle, so showing or hiding it counts as a
        // move even when its place stays the same.
        placed.push_back(w->isVisible() ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect());
    }
    // A halo that now acts for another person has moved, wherever it stands.
    if (placed != placed_ || placedFor_ != person_) {
        // The time is renewed only on a real difference. Were it renewed at each refresh, an
        // ordinary press soon after one that moved nothing could be taken for an echo.
        placed_ = std::move(placed);
        placedFor_ = person_;


        movedAt_ = now();
        pointerAtMove_ = QCursor::pos();
    }
}

void Halo::placeMenu(const QPoint& centre) {
    // The menu at its natural size, as wide as its widest entry.
    menuContent_->adjustSize();
    // Measured in two passes: the scroller is first given the content's own size, which shows how
    // much the frame adds around it. If that is 14 pixels, the content is widened to at least 154
    // so that the whole menu reaches 168.
    QSize content = menuContent_->sizeHint();
    menuScroll_->setFixedSize(content);
    menuFrame_->adjustSize();
    const QSize chrome = menuFrame_->size() - content;
    content.setWidth(std::max(content.width(), kMenuMinWidth - chrome.width()));
    // It always fits the canvas: taller than the canvas, it scrolls.
    const QRect area = host_->rect().adjusted(kMenuMargin, kMenuMargin, -kMenuMargin, -kMenuMargin);
    if (content.height() + chrome.height() > area.height()) {
        // The floor of 40 keeps a strip of entries usable on a very low canvas.
        content.setHeight(std::max(40, area.height() - chrome.height()));
        // The vertical scroll bar takes its width from the entries, and the horizontal one is
        // turned off, so without this addition the longest texts would be cut.
        content.setWidth(content.width() + menuScroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    menuScroll_->setFixedSize(content);
    menuFrame_->adjustSize();
    const QSize size = menuFrame_->size();

    // Where it opens: below "Lien" aligned to its right edge, up from
    // "Enfant", down from the upper pill; the other way when there is no room.
    const bool link = menu_ == Menu::link || abuse_.has_value();
    const bool fromChild = !link && choice_ && choice_->kind == "enfant";
    const QRect anchor = link ? linkPill_->geometry() : fromChild ? childPill_->geometry() : parentsPill_->geometry();
    // The added 1 makes up for QRect::right() being the last pixel inside. A link pill from 300,
    // 80 wide, has right() at 379; a menu 200 wide then starts at 180 and ends at 379 as well.
    int x = link ? anchor.right() + 1 - size.width() : centre.x() - size.width() / 2;
    const int below = anchor.bottom() + 1 + kMenuGap;
    const int above = anchor.top() - kMenuGap - size.height();
    auto fits = [&](int y) { return y >= area.top() && y + size.height() - 1 <= area.bottom(); };
    int y = fromChild ? above : below;
    const int other = fromChild ? below : above;
    // In a host 600 high the area runs from 8 to 591. Under a pill from 470 to 499, a menu 150
    // high would start at 504 and end at 653, so it opens upwards from 316 to 465 instead.
    if (!fits(y)) {
        if (fits(other)) {
            y = other;
        } else {
            // Neither way: kept inside the canvas, beside the pill it came from.
            y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
            // Held inside the area, the menu may now lie over its own pill. It then moves to the
            // pill's right if there is room, otherwise to its left; with room on neither side it
            // stays over the pill.
            if (QRect(QPoint(x, y), size).intersects(anchor)) {
                if (anchor.right() + kMenuGap + size.width() <= area.right()) {
                    x = anchor.right() + 1 + kMenuGap;
                } else if (anchor.left() - kMenuGap - size.width() >= area.left()) {
                    x = anchor.left() - kMenuGap - size.width();
                }
            }
        }
    }
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A menu wider than the area therefore starts at its left edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    menuFrame_->move(x, y);
}

}  // namespace duradozedi::editor
