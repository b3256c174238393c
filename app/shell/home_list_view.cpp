/*
 * Lays the cards out in columns, paints them and turns input into requests. gridRows() works out
 * the top and height of each grid row; relayout() stores them for the viewport's width, and a
 * stored width of -1 marks them stale. cardRect(), gridRowAt() and indexAt() refresh that layout
 * when needed, and painting, hit tests, selection and scrolling rest on them. Mouse, keys, menu
 * and screen reader all end in openRow() or deleteRow(), which only emit signals. The grid takes
 * the full height its cards need and leaves scrolling to the page around it.
 */
#include "shell/home_list_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>

#include "shell/home_list_accessible.h"
#include "ui/ui.h"

namespace duradozedi {

using genogram::storage::RecordSummary;

HomeCardGrid::HomeCardGrid(QWidget* parent) : QAbstractItemView(parent) {
    // The factory has to be in place before Qt first asks for this grid's interface.
    installHomeListAccessibility();
    setObjectName(QStringLiteral("dossiers"));
    setFrameShape(QFrame::NoFrame);
    // With no bars of its own, the grid relies on heightForWidth() to be given room for all its
    // cards.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and hover would not follow the
    // pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts call heightForWidth() only when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("HomeCardGrid, HomeCardGrid > QWidget { background: transparent; }"));
    // Parented to the grid because setItemDelegate() takes no ownership. The typed pointer is kept
    // for setHoveredBin().
    delegate_ = new HomeCardDelegate(this);
    setItemDelegate(delegate_);
}

// N columns need N minimum widths and N - 1 gaps, so one gap is added to the width before
// dividing. With a minimum of 300 and a gap of 10, for instance, 610 pixels give 620 / 310 = 2
// columns and 609 give 1. At least one is returned, since callers divide by it.
int HomeCardGrid::columnsFor(int width) { return qMax(1, (width + kGap) / (kMinColumn + kGap)); }

namespace {

// Fills `tops` and `heights` for the grid rows at this width and returns the
// grid's height.
int gridRows(const HomeListModel* model, const QFont& font, int width, std::vector<int>* tops,
             std::vector<int>* heights) {
    // Either output may be null; heightForWidth() passes none and wants only the total. No model
    // counts as no cards.
    const int n = model ? model->rowCount() : 0;
    const int columns = HomeCardGrid::columnsFor(width);
    // Rounds up: 7 cards in 3 columns give (7 + 2) / 3 = 3 grid rows.
    const int rows = (n + columns - 1) / columns;
    if (tops) tops->resize(std::size_t(rows));
    if (heights) heights->resize(std::size_t(rows));
    bool anyUnreadable = false;
    // Only unreadable cards can need more height. Without one, the rows are evenly spaced and no
    // text is measured.
    for (int i = 0; i < n && !anyUnreadable; ++i) anyUnreadable = model->record(i).illisible;
    if (!anyUnreadable) {
        const int step = HomeCardDelegate::kCardHeight + HomeCardGrid::kGap;
        if (tops && heights) {
            for (int r = 0; r < rows; ++r) {
                (*tops)[std::size_t(r)] = r * step;
                (*heights)[std::size_t(r)] = HomeCardDelegate::kCardHeight;
            }
        }
        // The last row has no gap below it, so one is taken off.
        return rows == 0 ? 0 : rows * step - HomeCardGrid::kGap;
    }
    // Rounded down, this is the narrowest width cardRect() gives a column, so the wrapped text
    // also fits where a column is a pixel wider. One measure serves all unreadable cards, as they
    // show the same detail text.
    const int cardWidth = (width + HomeCardGrid::kGap) / columns - HomeCardGrid::kGap;
    const int tall = HomeCardDelegate::unreadableHeight(font, cardWidth);
    int y = 0;
    for (int r = 0; r < rows; ++r) {
        int h = HomeCardDelegate::kCardHeight;
        for (int i = r * columns; i < std::min(n, (r + 1) * columns); ++i) {
            // One unreadable card raises its whole grid row, and its readable neighbours are
            // stretched with it.
            if (model->record(i).illisible) h = tall;
        }
        if (tops) (*tops)[std::size_t(r)] = y;
        if (heights) (*heights)[std::size_t(r)] = h;
        y += h + HomeCardGrid::kGap;
    }
    return rows == 0 ? 0 : y - HomeCardGrid::kGap;
}

}  // namespace

void HomeCardGrid::relayout() const {
    laidOutWidth_ = viewport()->width();
    gridRows(listModel(), font(), laidOutWidth_, &rowTops_, &rowHeights_);
}

void HomeCardGrid::ensureLayout() const {
    // No viewport has a width of -1, so setting that value forces a new layout at the next use.
    // Code that reads the stored width, tops or heights must come through here first.
    if (laidOutWidth_ != viewport()->width()) relayout();
}

// Leaves the stored layout alone, since a parent layout may try widths the grid never takes.
int HomeCardGrid::heightForWidth(int width) const { return gridRows(listModel(), font(), width, nullptr, nullptr); }

QSize HomeCardGrid::sizeHint() const {
    const int width = qMax(kMinColumn, this->width());
    return {kMinColumn, heightForWidth(width)};
}

QSize HomeCardGrid::minimumSizeHint() const { return {kMinColumn, 0}; }

// Gives a null rectangle for a row past the last grid row, including when there are no cards.
QRect HomeCardGrid::cardRect(int row) const {
    ensureLayout();
    const int columns = columnsFor(laidOutWidth_);
    const int r = row / columns;
    const int c = row % columns;
    if (r < 0 || std::size_t(r) >= rowTops_.size()) return {};
    // Multiplying before dividing spreads the leftover pixels over the columns. If width plus gap
    // is 1000 and there are 3 columns, they start at 0, 333 and 666 and the last ends at 1000 less
    // the gap, one pixel wider than the others.
    const int x0 = c * (laidOutWidth_ + kGap) / columns;
    const int x1 = (c + 1) * (laidOutWidth_ + kGap) / columns - kGap;
    return {x0, rowTops_[std::size_t(r)], x1 - x0, rowHeights_[std::size_t(r)]};
}

int HomeCardGrid::gridRowAt(int y) const {
    ensureLayout();
    if (rowTops_.empty()) return -1;
    // Finds the last grid row whose top is at or above y. With tops 0, 90 and 180, y = 95 gives
    // row 1. A y in the gap below a row, or beneath the whole grid, still gives the row above it,
    // so callers must test the card's rectangle. Only an empty grid gives -1.
    const auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), y);
    return it == rowTops_.begin() ? 0 : int(it - rowTops_.begin()) - 1;
}

QRect HomeCardGrid::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || !model()) return {};
    return cardRect(index.row());
}

QRect HomeCardGrid::binRectOf(int row) const { return HomeCardDelegate::binRect(cardRect(row)); }

QModelIndex HomeCardGrid::indexAt(const QPoint& point) const {
    if (!model()) return {};
    // Runs before the column count is taken, because it brings the stored width up to date.
    const int r = gridRowAt(point.y());
    if (r < 0) return {};
    const int columns = columnsFor(laidOutWidth_);
    const int c = std::clamp(point.x() * columns / qMax(1, laidOutWidth_ + kGap), 0, columns - 1);
    const int row = r * columns + c;
    // The column above is a proportional estimate; the card's rectangle decides, so gaps and the
    // blank places after the last card give no index.
    if (row >= model()->rowCount() || !cardRect(row).contains(point)) return {};
    return model()->index(row, 0);
}

QWidget* HomeCardGrid::pageViewport() const {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) return area->viewport();
    }
    return nullptr;
}

// The grid itself never scrolls, so the hint is ignored and the nearest scroll area that holds a
// widget is asked instead.
void HomeCardGrid::scrollTo(const QModelIndex& index, ScrollHint) {
    if (!index.isValid()) return;
    const QRect card = visualRect(index);
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (!area || !area->widget()) continue;
        const QPoint centre = viewport()->mapTo(area->widget(), card.center());
        // The point is the card's centre and the margins are half its size plus a little, which
        // brings the whole card into view with some space around it.
        area->ensureVisible(centre.x(), centre.y(), card.width() / 2 + 4, card.height() / 2 + 16);
        return;
    }
}

bool HomeCardGrid::rowShown(int row) const {
    if (!isVisible() || !model() || row < 0 || row >= model()->rowCount()) return false;
    const QRect card = cardRect(row);
    QWidget* page = pageViewport();
    if (!page) return viewport()->rect().intersects(card);
    // The card and the page are both taken to window coordinates, the common ground where they can
    // be compared.
    const QRect inPage(viewport()->mapTo(window(), card.topLeft()), card.size());
    const QRect pageRect(page->mapTo(window(), QPoint(0, 0)), page->size());
    return inPage.intersects(pageRect);
}

QModelIndex HomeCardGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int n = model() ? model()->rowCount() : 0;
    if (n == 0) return {};
    const QModelIndex current = currentIndex();
    // With nothing current yet, whichever key is pressed goes to the first card.
    if (!current.isValid()) return model()->index(0, 0);
    const int row = current.row();
    const int columns = this->columns();
    const int lastGridRow = (n - 1) / columns;
    QWidget* page = pageViewport();
    // Counts ordinary cards, so taller unreadable rows make a page step approximate. A page 600
    // pixels high with a 10-pixel gap, for instance, steps 600 / 90 = 6 rows; the step is at least
    // one.
    const int pageRows = qMax(1, (page ? page->height() : height()) / (HomeCardDelegate::kCardHeight + kGap));
    int next = row;
    switch (action) {
        case MoveLeft:
        case MovePrevious: next = row - 1; break;
        case MoveRight:
        case MoveNext: next = row + 1; break;
        case MoveUp: next = row - columns; break;
        // With 7 cards in 3 columns, Down from index 5 would reach 8, past the end; its grid row 1
        // comes before the last row 2, so it lands on 6. From 6 it stays.
        case MoveDown:
            // From the row above a shorter last row, Down lands on its last card.
            next = row + columns < n ? row + columns : (row / columns < lastGridRow ? n - 1 : row);
            break;
        case MoveHome: next = 0; break;
        case MoveEnd: next = n - 1; break;
        // Paging past the top keeps the column; paging past the end goes to the last card.
        case MovePageUp: next = row - pageRows * columns; if (next < 0) next = row % columns; break;
        case MovePageDown: next = row + pageRows * columns; if (next >= n) next = n - 1; break;
    }
    // A step off either end stays where it is and does not wrap round.
    if (next < 0 || next >= n) next = row;
    return model()->index(next, 0);
}

void HomeCardGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    if (!model()) return;
    QItemSelection selection;
    // A drag upwards or to the left gives a rectangle with negative sizes.
    const QRect area = rect.normalized();
    const int r0 = gridRowAt(area.top());
    const int r1 = gridRowAt(area.bottom());
    const int columns = columnsFor(laidOutWidth_);
    for (int r = qMax(0, r0); r >= 0 && r <= r1; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int row = r * columns + c;
            if (row >= model()->rowCount()) break;
            if (cardRect(row).intersects(area)) selection.select(model()->index(row, 0), model()->index(row, 0));
        }
    }
    // An empty selection is passed on too, so flags that clear the old one still work on a press
    // between cards.
    selectionModel()->select(selection, flags);
}

QRegion HomeCardGrid::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QModelIndex& i : selection.indexes()) region += visualRect(i);
    return region;
}

// Runs when the model is reset by a new listing. The rows held here then point at other records:
// without clearing the pressed row, a release could open or delete the record that took its place.
void HomeCardGrid::reset() {
    QAbstractItemView::reset();
    laidOutWidth_ = -1;
    hoverRow_ = -1;
    hoverBin_ = false;
    pressedRow_ = -1;
    updateGeometry();
    viewport()->update();
}

void HomeCardGrid::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    laidOutWidth_ = -1;
    updateGeometry();
}

void HomeCardGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    laidOutWidth_ = -1;
    updateGeometry();
}

void HomeCardGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    // Without focus nothing is said here; focusInEvent() announces the card when focus arrives.
    if (current.isValid() && hasFocus()) announceFocus(current.row());
}

void HomeCardGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // New texts (another language) may need other heights for unreadable cards.
    laidOutWidth_ = -1;
    updateGeometry();
    viewport()->update();
}

void HomeCardGrid::announceFocus(int row) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    // The child number is the row, which HomeCardGridAccessible::child() takes as its index.
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

// Visits only the grid rows the exposed area touches, which keeps painting and text building
// independent of the number of records.
void HomeCardGrid::paintEvent(QPaintEvent* event) {
    if (!model()) return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int r0 = gridRowAt(area.top());
    if (r0 < 0) return;
    const int r1 = gridRowAt(area.bottom());
    const int columns = columnsFor(laidOutWidth_);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    // One delegate paints every card, so the hovered bin is handed over before the loop.
    delegate_->setHoveredBin(hoverBin_ ? hoverRow_ : -1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int row = r * columns + c;
            if (row >= model()->rowCount()) break;
            const QRect card = cardRect(row);
            if (!card.intersects(area)) continue;
            const QModelIndex index = model()->index(row, 0);
            option.rect = card;
            // The option is reused, so its state starts afresh or a card would inherit its
            // neighbour's hover or focus.
            option.state = QStyle::State_Enabled;
            if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
            if (row == hoverRow_) option.state |= QStyle::State_MouseOver;
            if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
            delegate_->paint(&painter, option, index);
        }
    }
}

void HomeCardGrid::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // Only the width shapes the layout. Ignoring changes of height alone keeps the new height that
    // follows updateGeometry() from starting another round.
    if (laidOutWidth_ != viewport()->width()) {
        relayout();
        updateGeometry();
    }
}

// Rows come here from lookups that may have found nothing, so -1 and rows past the end are
// ignored. An unreadable record is never opened, whichever way the request came.
void HomeCardGrid::openRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    const RecordSummary& record = listModel()->record(row);
    if (record.illisible) return;
    emit openRequested(qs(record.id));
}

// Unlike opening, this accepts unreadable records. It only asks; the listing changes when a new
// one is set.
void HomeCardGrid::deleteRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    emit deleteRequested(qs(listModel()->record(row).id));
}

void HomeCardGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // The keypad flag is masked out so that the numeric pad's Enter also counts. Other keys, and
    // combinations with Ctrl, Alt or Shift, go to the base class, which handles movement and
    // type-ahead.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && current.isValid()) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                openRow(current.row());
                event->accept();
                return;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                deleteRow(current.row());
                event->accept();
                return;
            default: break;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

void HomeCardGrid::mousePressEvent(QMouseEvent* event) {
    QAbstractItemView::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // Only a left press on a card is remembered; the action waits for the release.
    pressedRow_ = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    pressedBin_ = pressedRow_ >= 0 && binRectOf(pressedRow_).contains(at);
}

void HomeCardGrid::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractItemView::mouseReleaseEvent(event);
    const int pressed = pressedRow_;
    // Cleared before the early returns, so one press can act at most once. Releasing on another
    // card or in a gap does nothing.
    pressedRow_ = -1;
    if (event->button() != Qt::LeftButton || pressed < 0) return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid() || index.row() != pressed) return;
    // A press begun on the bin deletes only when released on it, as a button does.
    const bool onBin = binRectOf(pressed).contains(at);
    if (onBin != pressedBin_) return;
    if (onBin) deleteRow(pressed);
    else openRow(pressed);
}

// The double click is not recorded as a press, so the release that follows finds no pressed row
// and the card is not opened or deleted twice.
void HomeCardGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click already acted.
    event->accept();
}

void HomeCardGrid::mouseMoveEvent(QMouseEvent* event) {
    QAbstractItemView::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const int row = index.isValid() ? index.row() : -1;
    const bool onBin = row >= 0 && binRectOf(row).contains(at);
    setHover(row, onBin);
    // Over an unreadable card the hand appears only on the bin, the one part that responds.
    const bool acts = onBin || (row >= 0 && !listModel()->record(row).illisible);
    viewport()->setCursor(acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HomeCardGrid::setHover(int row, bool onBin) {
    if (row == hoverRow_ && onBin == hoverBin_) return;
    // The old card is repainted before its row is overwritten, and the new one after. Moving on or
    // off the bin within a card repaints that same card.
    if (hoverRow_ >= 0) viewport()->update(cardRect(hoverRow_));
    hoverRow_ = row;
    hoverBin_ = onBin;
    if (hoverRow_ >= 0) viewport()->update(cardRect(hoverRow_));
}

void HomeCardGrid::wheelEvent(QWheelEvent* event) {
    // The page scrolls, never the grid.
    event->ignore();
}

void HomeCardGrid::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // The menu key has no pointer position of use here, so it takes the current card and the menu
    // opens at its centre.
    const QModelIndex index = keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) return;
    setCurrentIndex(index);
    const int row = index.row();
    // The menu runs its own event loop, during which the listing may change. The actions therefore
    // keep the id and look the row up when chosen; a record gone by then gives -1, which openRow()
    // and deleteRow() ignore.
    const QString id = index.data(HomeListModel::IdRole).toString();
    // A name is shown as written: an ampersand is not a shortcut mark.
    auto escaped = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    QMenu menu(this);
    if (!listModel()->record(row).illisible) {
        menu.addAction(escaped(index.data(HomeListModel::OpenNameRole).toString()), this, [this, id] {
            openRow(listModel()->rowOf(id.toStdString()));
        });
    }
    menu.addAction(escaped(index.data(HomeListModel::DeleteNameRole).toString()), this, [this, id] {
        deleteRow(listModel()->rowOf(id.toStdString()));
    });
    const QRect card = visualRect(index);
    menu.exec(keyboard ? viewport()->mapToGlobal(card.center()) : event->globalPos());
}

void HomeCardGrid::focusInEvent(QFocusEvent* event) {
    QAbstractItemView::focusInEvent(event);
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    // A click must not scroll the page: the card would move from under the pointer between press
    // and release, and the release would miss it.
    if (event->reason() != Qt::MouseFocusReason) scrollTo(current);
    viewport()->update(visualRect(current));
    announceFocus(current.row());
}

void HomeCardGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractItemView::focusOutEvent(event);
    // Repaints the current card to take its focus ring away.
    if (currentIndex().isValid()) viewport()->update(visualRect(currentIndex()));
}

bool HomeCardGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        // No move event follows once the pointer has left, so the hover is cleared here.
        setHover(-1, false);
    } else if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && binRectOf(index.row()).contains(help->pos())) {
            // Passing the bin's rectangle makes Qt hide the tip when the pointer leaves the bin,
            // even if it stays on the card.
            QToolTip::showText(help->globalPos(), plainToolTip(index.data(HomeListModel::DeleteNameRole).toString()),
                               viewport(), binRectOf(index.row()));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

}  // namespace duradozedi
