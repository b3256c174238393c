#pragma once
// The home screen's record cards: a list model over the record summaries and
// a delegate that paints one card (the grid that shows them is in
// home_list_view.h). A practice of thousands of records costs no widget per
// card.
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
    static constexpr int kMinWidth = 320;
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

}  // namespace duradozedi
