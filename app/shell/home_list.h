#pragma once
// The home screen's record cards: a list model over the record summaries, a
// delegate that paints one card, and a grid view that lays the cards out in
// columns at least 320 px wide and paints only those on screen. A practice of
// thousands of records costs no widget per card.
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "notation/dates.h"
#include "storage/patient_record.h"

namespace duradozedi {

class HomeListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        UnreadableRole,
        BadgeRole,      // the round badge's letter
        AgeRole,        // "46 ans", the birth date as typed, or the no-date text
        ChangedRole,    // "Modifié le 05 mars 2027"; empty when the time is unknown
        OpenNameRole,   // "Ouvrir le dossier de …"
        DeleteNameRole  // "Supprimer le dossier de …" / "Retirer ce dossier illisible"
    };

    explicit HomeListModel(QObject* parent = nullptr);

    void setRecords(std::vector<genogram::storage::RecordSummary> records);
    const std::vector<genogram::storage::RecordSummary>& records() const { return records_; }
    const genogram::storage::RecordSummary& record(int row) const { return records_[std::size_t(row)]; }
    // The row of a record, or -1.
    int rowOf(const std::string& id) const;
    void setInitials(bool initials);
    bool initials() const { return initials_; }
    // The interface language changed: every text is made again.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Texts {
        QString name, badge, age, changed, openName, deleteName, description;
    };
    // Made when a card is first painted or read, then kept until the
    // records, the initials mode or the language change. The names alone
    // serve type-ahead, which reads every record.
    const Texts& texts(int row) const;
    const QString& name(int row) const;
    void forgetTexts();

    std::vector<genogram::storage::RecordSummary> records_;
    std::unordered_map<std::string, int> rows_;
    mutable std::vector<std::optional<Texts>> texts_;
    mutable std::vector<std::optional<QString>> names_;
    bool initials_ = false;
    genogram::notation::CalendarDay today_;
};

// "Modifié le 05 mars 2027" in the interface language, for a stored ISO time
// (read in local time); empty when there is none or it cannot be read.
QString recordChangedLine(const std::optional<std::string>& updatedAt);

class HomeCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kCardHeight = 80;
    static constexpr int kBinSize = 34;
    // The bin button inside a card.
    static QRect binRect(const QRect& card);
    // The height an unreadable card needs at this width for its whole text.
    static int unreadableHeight(const QFont& base, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void setHoveredBin(int row) { hoveredBin_ = row; }

private:
    int hoveredBin_ = -1;
};

// The cards in a grid as tall as all of them: it lives inside the home
// screen's page and leaves scrolling to the page, bringing the current card
// into view there.
class HomeCardGrid final : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int kMinColumn = 320;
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
