/*
 * Finds persons by name as the user types and reports the chosen one through personChosen.
 * updateResults() turns the text into ids in results_, and showList() draws them in a popup whose
 * rows follow the same order, so one index, active_, serves both. The popup shows only when open_
 * is set and there are results; setOpen() governs the first, driven by typing, focus, Escape and a
 * delayed close. Matching uses names as entered while the popup shows them as the drawing does, so
 * candidates_ and names_ are cached and dropped separately. An accessibility class presents the
 * field and popup as a combo box.
 */
#include "editor/panels/search_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "editor/editor_document.h"
#include "editor/panels/shown_names.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;

namespace {

// The field as a screen reader meets it: an editable combo box whose popup
// is the results list, expanded while the list shows.
class SearchBoxAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface {
public:
    explicit SearchBoxAccessible(SearchBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    SearchBox* box() const { return static_cast<SearchBox*>(widget()); }

    // The result is a void pointer, so each cast to the exact base is needed: the text interfaces
    // lie at other addresses within the object than the object itself.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return box()->text();
        if (t == QAccessible::Name)
            return box()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value)
            return;
        // Selecting everything makes insert() replace the whole value. setText() on the field
        // would not emit textEdited, the signal that refreshes and opens the list.
        box()->selectAll();
        box()->insert(text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.hasPopup = true;
        s.expandable = true;
        // Taken from the popup itself, not from open_, which can be true with no results and so
        // nothing on screen.
        s.expanded = box()->list()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match = QAccessible::AllRelations) const override {
        auto out = QAccessibleWidget::relations(match);
        if (match & QAccessible::Controller) {
            // No relation is added when no accessible interface can be had for the list.
            if (auto* list = QAccessible::queryAccessibleInterface(box()->list()))
                out.append({list, QAccessible::Controller});
        }
        return out;
    }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // A line edit has at most one selection, so index 0 is the only one that can hold
        // anything.
        if (index != 0 || !box()->hasSelectedText())
            return;
        *start = box()->selectionStart();
        *end = *start + box()->selectionLength();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    // The interface speaks in start and end, the field in start and length: 2 to 5 becomes
    // setSelection(2, 3). The end is exclusive here and in the methods that follow.
    void addSelection(int start, int end) override { box()->setSelection(start, end - start); }
    void removeSelection(int) override { box()->deselect(); }
    void setSelection(int, int start, int end) override { box()->setSelection(start, end - start); }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        return box()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(box()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int end) override { box()->setCursorPosition(end); }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
    // Editing goes through the field, as typing does: the list follows.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        // insert() replaces what is selected, so one path covers all edits: an empty text deletes
        // the range, and start equal to end inserts at that point.
        box()->setSelection(start, end - start);
        box()->insert(text);
    }
};

QAccessibleInterface* searchBoxFactory(const QString& className, QObject* object) {
    // Qt passes the class name with its namespaces, so this string has to follow any renaming of
    // the class or its namespace; otherwise the field falls back to the plain accessibility of a
    // line edit. Null leaves other classes to other factories.
    if (className == QLatin1String("duradozedi::editor::SearchBox")) {
        if (auto* box = qobject_cast<SearchBox*>(object))
            return new SearchBoxAccessible(box);
    }
    return nullptr;
}

}  // namespace

SearchBox::SearchBox(EditorDocument& document, QWidget* host, QWidget* parent)
    : QLineEdit(parent), document_(document), host_(host) {
    // The static local runs the installation once for the process, however many search boxes are
    // created.
    static const bool installed = [] {
        QAccessible::installFactory(searchBoxFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("recherche"));
    setFixedWidth(kWidth);
    setClearButtonEnabled(false);
    setStyleSheet(QStringLiteral(
        "QLineEdit#recherche { padding: 6px 10px; font-size: 13px; border: 1px solid #d1d5db;"
        " border-radius: 6px; background: white; color: #1f2937; }"
        "QLineEdit#recherche:focus { border: 2px solid #5b8db8; padding: 5px 9px; }"));
    // A child of the host, not of the field, so that it can extend below the field without being
    // clipped to it.
    list_ = new QListWidget(host);
    list_->setObjectName(QStringLiteral("search-listbox"));
    list_->setFocusPolicy(Qt::NoFocus);  // the keys stay in the field
    // Without tracking, itemEntered would come only while a mouse button is held, and hovering
    // would not move the active row.
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(QStringLiteral(
        "QListWidget#search-listbox { background: white; border: 1px solid #e5e7eb; border-radius: "
        "6px; padding: 4px;"
        " font-size: 13px; color: #1f2937; outline: none; }"
        "QListWidget#search-listbox::item { padding: 6px 8px; border-radius: 4px; }"
        "QListWidget#search-listbox::item:selected { background: #eaf1f7; color: #1f2937; }"));
    auto* shadow = new QGraphicsDropShadowEffect(list_);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(15, 23, 42, 40));
    list_->setGraphicsEffect(shadow);
    list_->hide();
    // An item view receives its mouse events on the viewport, so the filter goes there and not on
    // the list.
    list_->viewport()->installEventFilter(this);
    if (host_)
        host_->installEventFilter(this);
    connect(list_, &QListWidget::itemEntered, this,
            [this](QListWidgetItem* item) { setActive(list_->row(item)); });

    closeTimer_.setSingleShot(true);
    closeTimer_.setInterval(kCloseDelayMs);
    connect(&closeTimer_, &QTimer::timeout, this, [this] { setOpen(false); });
    // New text makes the first result active again, so Enter takes the best-placed one. setOpen()
    // returns early when the list is already open, hence the separate showList() to draw the new
    // results.
    connect(this, &QLineEdit::textEdited, this, [this] {
        updateResults();
        active_ = 0;
        setOpen(true);
        showList();
    });
    // Both caches come from the document. With an empty field no search is made now; the cleared
    // flag makes the next updateResults() read the nodes again.
    connect(&document_, &EditorDocument::documentChanged, this, [this] {
        candidatesValid_ = false;
        names_.reset();
        if (!text().isEmpty()) {
            updateResults();
            showList();
        }
    });
    // The candidates hold names as entered and stay valid; only the names as shown are made again,
    // when showList() next needs them.
    connect(&document_, &EditorDocument::viewChanged, this, [this] {
        names_.reset();
        showList();
    });
    onLanguageChange(this, [this] {
        candidatesValid_ = false;  // "Sans nom" is in the language
        names_.reset();
        retranslate();
    });
    retranslate();
}

SearchBox::~SearchBox() {
    if (host_)
        host_->removeEventFilter(this);
}

void SearchBox::retranslate() {
    setPlaceholderText(tx("recherche.placeholder"));
    setAccessibleName(tx("recherche.aria"));
    list_->setAccessibleName(tx("recherche.resultatsAria"));
    if (!text().isEmpty()) {
        updateResults();
        showList();
    }
}

// Refreshes results_ only: the popup and active_ are left alone, so callers follow it with
// showList() or setOpen(). The candidates are gathered once and reused for each keystroke until
// candidatesValid_ is cleared.
void SearchBox::updateResults() {
    if (!candidatesValid_) {
        candidates_ = doc::searchCandidates(document_.nodes());
        candidatesValid_ = true;
    }
    // Names as entered, whatever the drawing shows: the clinician types the
    // names they know.
    results_ = doc::matchCandidates(candidates_, text().toStdString());
    // In a year shown, those not born yet are not on the drawing to be found.
    std::erase_if(results_, [this](const std::string& id) { return document_.hiddenAtYear(id); });
}

void SearchBox::setOpen(bool open) {
    // Done before the early return, so a pending delayed close is dropped even when the list is
    // already closed.
    if (!open)
        closeTimer_.stop();
    if (open_ == open)
        return;
    // Set before showList(), which reads it.
    open_ = open;
    showList();
}

// The two flags say which states changed, not their new values, so both are set for opening and
// closing alike. The new values come from state(), which looks at the popup, so this has to be
// called after the popup is shown or hidden.
void SearchBox::announceExpanded() {
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// Brings the popup into line with open_ and results_, filling it afresh each time. It may be
// called at any moment: a closed box or an empty result just hides it. The expanded state is
// announced only when visibility really changes, not on each keystroke.
void SearchBox::showList() {
    const bool visible = open_ && !results_.empty();
    const bool was = list_->isVisible();
    if (!visible) {
        list_->hide();
        list_->clear();
        if (was)
            announceExpanded();
        return;
    }
    // The list shows the names as the drawing does: anonymised with it.
    if (!names_) names_.emplace(document_);
    const ShownNames& names = *names_;
    list_->clear();
    for (std::size_t i = 0; i < results_.size(); ++i) {
        auto* item = new QListWidgetItem(names.of(results_[i]), list_);
        // The id is stored with the row, since two persons may show the same name.
        item->setData(Qt::UserRole, qs(results_[i]));
        item->setData(Qt::AccessibleTextRole, item->text());
    }
    // Placed once the rows are in, because the height is computed from them, and before showing,
    // so that the list does not appear at its former place.
    placeList();
    list_->show();
    list_->raise();
    if (!was)
        announceExpanded();
    // Comes last, because setActive() speaks to a screen reader only when the list is visible. If
    // the list shrank, the index is brought back: active_ 5 with 3 results gives 2.
    setActive(std::min<int>(active_, static_cast<int>(results_.size()) - 1));
}

void SearchBox::placeList() {
    if (!host_)
        return;
    // mapTo() requires the host to be an ancestor of the field. The list starts 4 pixels below it
    // and takes its width.
    const QPoint at = mapTo(host_, QPoint(0, height() + 4));
    int rows = 0;
    for (int i = 0; i < list_->count(); ++i)
        rows += list_->sizeHintForRow(i);
    // Grows with the rows up to 260 pixels, then scrolls. With a frame width of 1, 5 rows of 30
    // give 150 + 2 + 8 = 160, while 12 rows would give 370 and are held to 260.
    const int height = std::min(260, rows + 2 * list_->frameWidth() + 8);
    list_->setGeometry(at.x(), at.y(), width(), height);
}

void SearchBox::setActive(int index) {
    // An index outside the list is ignored and active_ keeps its value.
    if (index < 0 || index >= list_->count())
        return;
    active_ = index;
    list_->setCurrentRow(index);
    list_->scrollToItem(list_->item(index));
    // The keys stay in the field; a screen reader hears the active option.
    if (list_->isVisible()) {
        QAccessibleEvent focus(list_, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
        QAccessibleEvent selection(list_, QAccessible::Selection);
        selection.setChild(index);
        QAccessible::updateAccessibility(&selection);
    }
}

void SearchBox::choose(int index) {
    if (results_.empty())
        return;
    // Beyond the list (it shrank under the active option): the last one.
    index = std::clamp(index, 0, static_cast<int>(results_.size()) - 1);
    // Taken before results_ is cleared. The signal goes out last, so whoever receives it finds the
    // field already empty and the list closed.
    const QString id = qs(results_[static_cast<std::size_t>(index)]);
    clear();
    results_.clear();
    setOpen(false);
    emit personChosen(id);
}

void SearchBox::keyPressEvent(QKeyEvent* event) {
    const bool withResults = open_ && !results_.empty();
    if (withResults) {
        const int n = static_cast<int>(results_.size());
        switch (event->key()) {
            case Qt::Key_Down:
                // The arrows wrap around: with n = 3, Down on 2 gives 3 % 3 = 0, and Up on 0 gives
                // (0 - 1 + 3) % 3 = 2. Adding n matters, since -1 % 3 is -1 in C++.
                setActive((active_ + 1) % n);
                return;
            case Qt::Key_Up:
                setActive((active_ - 1 + n) % n);
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                choose(active_);
                return;
            case Qt::Key_Escape:
                // The first Escape only closes the list and keeps the text; with the list closed,
                // the key goes on to QLineEdit.
                setOpen(false);
                return;
            default:
                break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SearchBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Coming back before the delay has run out cancels the close. The results are refreshed before
    // opening, so the list is drawn from the current text and document.
    closeTimer_.stop();
    updateResults();
    setOpen(true);
}

void SearchBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Closing waits for kCloseDelayMs, so a press that moves the focus away can still reach the
    // list.
    closeTimer_.start();
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Chosen at the press, before the field could lose the focus.
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            if (auto* item = list_->itemAt(press->position().toPoint())) {
                closeTimer_.stop();
                choose(list_->row(item));
                // Consumes the press, so the list does not act on a row that choose() has just
                // removed. Other buttons, and presses beside the rows, go on to the list.
                return true;
            }
        }
    }
    if (watched == host_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) &&
        list_->isVisible()) {
        // The popup is in no layout, so it has to be moved by hand when the host's size or layout
        // changes. The event itself is passed on.
        placeList();
    }
    return QLineEdit::eventFilter(watched, event);
}

}  // namespace duradozedi::editor
