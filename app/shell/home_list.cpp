/*
 * Feeds the home screen's cards and paints them. setRecords() replaces the listing inside a model
 * reset, and data() then answers each role from two per-row caches that stay the same length as
 * the record list. The delegate pulls its texts through those roles, so painting a card is what
 * fills its cache slot. Fonts, margins and the bin rectangle are shared between painting and
 * measuring, and the grid uses the same bin rectangle for its hit tests.
 */
#include "shell/home_list.h"

#include <QDateTime>
#include <QPainter>

#include "screens/home_list.h"
#include "support/iso_time.h"
#include "ui/icons.h"
#include "ui/ui.h"

namespace duradozedi {

using genogram::storage::RecordSummary;

// ---------------------------------------------------------------- model

HomeListModel::HomeListModel(QObject* parent)
    : QAbstractListModel(parent), today_(genogram::notation::todayLocal()) {}

// The id map, the day used for ages and both caches change between the two reset calls, so a view
// never reads a new record with an old text. Should two records carry the same id, emplace keeps
// the first row for rowOf().
void HomeListModel::setRecords(std::vector<RecordSummary> records) {
    beginResetModel();
    records_ = std::move(records);
    rows_.clear();
    rows_.reserve(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) rows_.emplace(records_[i].id, int(i));
    // Ages are counted from this day, which moves on only when a listing is set.
    today_ = genogram::notation::todayLocal();
    texts_.assign(records_.size(), std::nullopt);
    names_.assign(records_.size(), std::nullopt);
    endResetModel();
}

int HomeListModel::rowOf(const std::string& id) const {
    const auto it = rows_.find(id);
    return it == rows_.end() ? -1 : it->second;
}

void HomeListModel::setInitials(bool initials) {
    if (initials == initials_) return;
    initials_ = initials;
    forgetTexts();
}

void HomeListModel::retranslate() { forgetTexts(); }

// Empties the slots but keeps one per record, since name() and texts() index them unchecked. The
// signal is skipped for an empty list, where the last row would be -1 and give an invalid index.
void HomeListModel::forgetTexts() {
    texts_.assign(records_.size(), std::nullopt);
    names_.assign(records_.size(), std::nullopt);
    if (!records_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

int HomeListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a card, and cards have no children.
    return parent.isValid() ? 0 : int(records_.size());
}

// The row must be in range. The reference stays good until the caches are next reassigned, so
// callers copy what they need rather than hold it. An unreadable record leaves its badge and
// change line empty.
const HomeListModel::Texts& HomeListModel::texts(int row) const {
    auto& slot = texts_[std::size_t(row)];
    if (slot) return *slot;
    const RecordSummary& r = records_[std::size_t(row)];
    Texts t;
    t.name = name(row);
    if (r.illisible) {
        t.age = tx("accueil.dossiers.illisible.detail");
        t.openName = t.name;
        t.deleteName = tx("accueil.dossiers.illisible.supprimer");
        t.description = t.age;
    } else {
        // The name comes from name(), so the initials mode also reaches the open and delete
        // labels.
        const std::string name = t.name.toStdString();
        t.badge = qs(genogram::screens::recordBadgeLetter(r));
        t.age = qs(genogram::screens::recordAgeLine(r, today_));
        t.changed = recordChangedLine(r.updatedAt);
        t.openName = tx("accueil.dossiers.ouvrir", {{"nom", name}});
        t.deleteName = tx("accueil.dossiers.supprimer", {{"nom", name}});
        // Read aloud as one text, for example "46 ans. Modifié le 05 mars 2027", or the age alone
        // when the time is unknown.
        t.description = t.changed.isEmpty() ? t.age : t.age + QStringLiteral(". ") + t.changed;
    }
    slot = std::move(t);
    return *slot;
}

const QString& HomeListModel::name(int row) const {
    auto& slot = names_[std::size_t(row)];
    if (!slot) {
        const RecordSummary& r = records_[std::size_t(row)];
        slot = r.illisible ? tx("accueil.dossiers.illisible.titre")
                           : qs(genogram::screens::recordDisplayName(r, initials_));
    }
    return *slot;
}

QVariant HomeListModel::data(const QModelIndex& index, int role) const {
    // The only range check before name() and texts() index their vectors.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const int row = index.row();
    switch (role) {
        case IdRole: return qs(records_[std::size_t(row)].id);
        case UnreadableRole: return records_[std::size_t(row)].illisible;
        case Qt::DisplayRole: return name(row);
        case BadgeRole: return texts(row).badge;
        case AgeRole: return texts(row).age;
        case ChangedRole: return texts(row).changed;
        case OpenNameRole:
        case Qt::AccessibleTextRole: return texts(row).openName;
        case DeleteNameRole: return texts(row).deleteName;
        case Qt::AccessibleDescriptionRole: return texts(row).description;
        default: return {};
    }
}

QString recordChangedLine(const std::optional<std::string>& updatedAt) {
    if (!updatedAt) return {};
    const auto when = genogram::support::parseIsoTime(*updatedAt);
    if (!when) return {};
    // The stored instant is moved to local time before its date is taken: 23:30 UTC on 4 March is
    // already 5 March one hour to the east.
    const QDate day = QDateTime::fromMSecsSinceEpoch(*when, Qt::UTC).toLocalTime().date();
    return tx("accueil.dossiers.modifie", {{"date", longDate(day).toStdString()}});
}

// ---------------------------------------------------------------- delegate

namespace {

constexpr int kPadding = 12;
constexpr int kBadge = 38;
// 12 + 38 + 12 = 62 pixels from the card's left edge to its texts.
constexpr int kTextLeft = kPadding + kBadge + 12;

QFont sized(QFont font, double pixels, QFont::Weight weight) {
    // Pixel sizes are whole numbers, so the half rounds to the nearest: 12.5 becomes 13 and 12
    // stays 12.
    font.setPixelSize(int(pixels + 0.5));
    font.setWeight(weight);
    return font;
}

QFont nameFont(const QFont& base) { return sized(base, 15, QFont::DemiBold); }
QFont ageFont(const QFont& base) { return sized(base, 12.5, QFont::Normal); }
QFont changedFont(const QFont& base) { return sized(base, 12, QFont::Normal); }

int textRight(const QRect& card) { return HomeCardDelegate::binRect(card).left() - 8; }

}  // namespace

QRect HomeCardDelegate::binRect(const QRect& card) {
    // QRect::right() is the last pixel inside, hence the + 1. In a card 320 by 80 at the origin,
    // right() is 319, so the bin starts at x = 319 - 10 - 34 + 1 = 276 and y = (80 - 34) / 2 = 23,
    // and 10 pixels stay free on its right.
    return {card.right() - 10 - kBinSize + 1, card.top() + (card.height() - kBinSize) / 2, kBinSize, kBinSize};
}

// Measures with the same fonts, text width and 2-pixel gap as the unreadable branch of paint();
// change both together or the wrapped text is cut. At width 320 the texts end at 276 - 8 = 268,
// which leaves 268 - 62 = 206 pixels to wrap in. The result is never below the ordinary card
// height.
int HomeCardDelegate::unreadableHeight(const QFont& base, int width) {
    const QRect card(0, 0, width, kCardHeight);
    const int textWidth = qMax(40, textRight(card) - kTextLeft);
    const QFontMetrics title(nameFont(base));
    const QFontMetrics detail(ageFont(base));
    const QRect wrapped = detail.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap,
                                              tx("accueil.dossiers.illisible.detail"));
    return qMax(kCardHeight, kPadding + title.height() + 2 + wrapped.height() + kPadding);
}

QSize HomeCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {kMinWidth, kCardHeight};
}

// Draws from back to front: shadow, frame, focus ring, badge, texts, bin. The painter's state is
// saved and restored because the grid paints its cards with one painter.
void HomeCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect card = option.rect;
    const bool unreadable = index.data(HomeListModel::UnreadableRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // The card: a faint shadow under a white rounded frame.
    const QRectF frame = QRectF(card).adjusted(0.5, 0.5, -0.5, -1.5);
    // The frame ends 1.5 pixels above the card's bottom, so the shadow, moved down by as much,
    // stays within the rectangle the grid repaints.
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(15, 23, 42, 14));
    p->drawRoundedRect(frame.translated(0, 1.5), 12, 12);
    QColor border(unreadable ? theme::kDanger : (hovered ? theme::kAccent : theme::kLine));
    p->setPen(QPen(border, 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(frame, 12, 12);
    if (focused) {
        // Drawn inside the border: the inset of 1.5 is also taken off the corner radius, 12 - 1.5
        // = 10.5, which keeps both curves parallel.
        p->setPen(QPen(QColor(theme::kAccent), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 10.5, 10.5);
    }

    // The round badge.
    const QRectF badge(card.left() + kPadding, card.top() + (card.height() - kBadge) / 2.0, kBadge, kBadge);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(unreadable ? theme::kDangerTint : theme::kAccentTint));
    p->drawEllipse(badge);
    p->setFont(sized(option.font, 17, QFont::Bold));
    p->setPen(QColor(unreadable ? theme::kDanger : theme::kAccentDeep));
    p->drawText(badge, Qt::AlignCenter, unreadable ? QStringLiteral("⚠") : index.data(HomeListModel::BadgeRole).toString());

    // The texts, left of the bin.
    const int left = card.left() + kTextLeft;
    // Kept positive so that a very narrow card still gives eliding and drawing a usable width.
    const int width = qMax(10, textRight(card) - left);
    const QFont titleFont = nameFont(option.font);
    const QFontMetrics titleMetrics(titleFont);
    const QString title = index.data(Qt::DisplayRole).toString();
    if (unreadable) {
        // Laid out from the top, not centred, since the wrapped detail takes whatever height
        // unreadableHeight() granted.
        int y = card.top() + kPadding;
        p->setFont(titleFont);
        p->setPen(QColor(theme::kDanger));
        p->drawText(QRect(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(title, Qt::ElideRight, width));
        y += titleMetrics.height() + 2;
        p->setFont(ageFont(option.font));
        p->setPen(QColor(theme::kMuted));
        p->drawText(QRect(left, y, width, card.bottom() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    index.data(HomeListModel::AgeRole).toString());
    } else {
        const QFont age = ageFont(option.font);
        const QFont changed = changedFont(option.font);
        const QFontMetrics ageMetrics(age);
        const QFontMetrics changedMetrics(changed);
        const QString changedText = index.data(HomeListModel::ChangedRole).toString();
        // The block of lines is centred as a whole; without a change line only two lines count,
        // and they sit in the middle.
        const int total = titleMetrics.height() + 2 + ageMetrics.height() +
                          (changedText.isEmpty() ? 0 : 1 + changedMetrics.height());
        int y = card.top() + (card.height() - total) / 2;
        p->setFont(titleFont);
        p->setPen(QColor(theme::kHeading));
        p->drawText(QRect(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(title, Qt::ElideRight, width));
        y += titleMetrics.height() + 2;
        p->setFont(age);
        p->setPen(QColor(theme::kMuted));
        p->drawText(QRect(left, y, width, ageMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    ageMetrics.elidedText(index.data(HomeListModel::AgeRole).toString(), Qt::ElideRight, width));
        if (!changedText.isEmpty()) {
            y += ageMetrics.height() + 1;
            p->setFont(changed);
            p->drawText(QRect(left, y, width, changedMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        changedMetrics.elidedText(changedText, Qt::ElideRight, width));
        }
    }

    // The bin, its border shown on hover.
    const QRect bin = binRect(card);
    // The grid sets this row before each paint; -1 matches no card.
    if (hoveredBin_ == index.row()) {
        p->setPen(QPen(QColor(theme::kDanger), 1));
        p->setBrush(QColor(theme::kDangerTint));
        p->drawRoundedRect(QRectF(bin).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    // Built at the first paint and reused for every card. The 34-pixel bin less 8 on each side
    // leaves 18 by 18 for the icon.
    static const QIcon trash = lineIcon({{icon::kTrash}}, QColor(theme::kDanger), 1.8, 18);
    trash.paint(p, bin.adjusted(8, 8, -8, -8));
    p->restore();
}

}  // namespace duradozedi
