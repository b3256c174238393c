#pragma once
// The grid of the home screen's record cards: columns at least 320 px wide
// with 10 px gaps, only the cards on screen painted.
#include <QAbstractItemView>

#include <vector>

#include "shell/home_list.h"

namespace duradozedi {

// The cards in a grid as tall as all of them: it lives inside the home
// screen's page and leaves scrolling to the page, bringing the current card
// into view there.
class HomeCardGrid final : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int kMinColumn = HomeCardDelegate::kMinWidth;
    static constexpr int kGap = 10;

    explicit HomeCardGrid(QWidget* parent = nullptr);

    HomeListModel* listModel() const { return static_cast<HomeListModel*>(model()); }
    int columns() const { return columnsFor(viewport()->width()); }
    static int columnsFor(int width);
    QRect binRectOf(int row) const;
    // The part of the card that the window shows (empty when scrolled away).
    bool rowShown(int row) const;
    // Opens or asks to delete, as a click, Enter or the context menu do.
    void openRow(int row);
    void deleteRow(int row);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    void openRequested(const QString& id);
    void deleteRequested(const QString& id);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override {}
    void reset() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The grid rows at the current width: a row holding an unreadable card is
    // as tall as that card's whole text.
    void relayout() const;
    void ensureLayout() const;
    int gridRowAt(int y) const;
    QRect cardRect(int row) const;
    void setHover(int row, bool onBin);
    void announceFocus(int row);
    QWidget* pageViewport() const;

    HomeCardDelegate* delegate_ = nullptr;
    mutable std::vector<int> rowTops_;
    mutable std::vector<int> rowHeights_;
    mutable int laidOutWidth_ = -1;
    int hoverRow_ = -1;
    bool hoverBin_ = false;
    int pressedRow_ = -1;
    bool pressedBin_ = false;
};

}  // namespace duradozedi
