/*
 * Lists a record's events in a table where they can be filtered, sorted and ticked, then exported
 * as JSON or printed. The full list is collected once; refilter derives the shown list from it,
 * and the table model reads that list and the set of ticked keys by reference. Ticks are held by
 * event key, not by row, so they survive filtering and sorting. Any change to the shown list or
 * the ticks must be followed by a notice to the model and by updateCounts, which keeps the buttons
 * and messages in step. Export works from the ticked events among those shown, whereas printing
 * takes all those shown.
 */
#include "editor/files/summary_sheet.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDebug>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

#include <utility>

#include "i18n/translate.h"
#include "notation/life_notation.h"
#include "render/print_sheet.h"
#include "services/file_commands.h"
#include "services/file_dialogs.h"
#include "support/iso_time.h"

namespace duradozedi::editor {

using genogram::notation::SortMode;
using genogram::notation::SummaryEvent;

namespace {

QString dateText(const SummaryEvent& e) { return e.date.empty() ? tx("recap.page.sansDate") : qs(e.date); }

// A single name comes out without the separator, and an event without persons gives an empty text.
QString namesText(const SummaryEvent& e, const QString& separator) {
    QStringList names;
    for (const auto& p : e.personnes) names << qs(p.nom);
    return names.join(separator);
}

QString namesText(const SummaryEvent& e) { return namesText(e, tx("commun.et")); }

// An event with a type reads as its letter, a dash and its label; one without falls back to its
// category's label.
QString kindText(const SummaryEvent& e) {
    if (e.type.empty()) return qs(genogram::notation::summaryCategoryLabel(e.categorie));
    return qs(genogram::notation::eventLetter(e.type)) + QStringLiteral(" — ") +
           qs(genogram::notation::eventLabel(e.type));
}

QString today() {
    // The first ten characters of an ISO time are its date: "2024-05-17T08:30" gives "2024-05-17".
    return QString::fromStdString(genogram::support::formatIsoTime(genogram::support::nowMillis()).substr(0, 10));
}

}  // namespace

// The shown events, one row each: tick, date, names, nature, description.
class SummaryModel final : public QAbstractTableModel {
public:
    // Keeps references to the sheet's vector and set, not copies: the sheet's changes are visible
    // at once, but the view learns of them only through reset, rowChanged or allChanged. Ticking
    // goes back to the sheet through the callback, so the model never writes to the set itself.
    SummaryModel(const std::vector<SummaryEvent>& shown, const std::set<std::string>& ticked,
                 std::function<void(int)> toggle, QObject* parent)
        : QAbstractTableModel(parent), shown_(shown), ticked_(ticked), toggle_(std::move(toggle)) {}

    // The tick of a row changed through the view's own check box (or the
    // accessibility interface's toggle): the row's click that follows must
    // not toggle it back.
    bool takeJustToggled() { return std::exchange(justToggled_, false); }
    // Handles only the check box of the first column. The value asked for is not read: the call
    // flips the row's tick, whatever state it names.
    bool setData(const QModelIndex& index, const QVariant&, int role) override {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
        toggle_(index.row());
        justToggled_ = true;
        // With the mouse, the click signal follows within the same event and takes the flag. A
        // toggle through accessibility has no click after it, so the flag is cleared on the next
        // turn of the event loop; otherwise the user's next real click would be swallowed.
        QTimer::singleShot(0, this, [this] { justToggled_ = false; });
        return true;
    }

    void reset() {
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, 4)); }
    void allChanged() {
        // An empty list has no last row to name: rowCount() - 1 would be -1.
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 4));
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A table has no children, so a valid parent gets 0 rows, and 0 columns below.
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The row is checked against the sheet's current list, so an index kept from a longer one
        // does not read past the end.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const SummaryEvent& e = shown_[static_cast<std::size_t>(index.row())];
        const int column = index.column();
        if (role == Qt::CheckStateRole && column == 0) return ticked_.count(e.cle) ? Qt::Checked : Qt::Unchecked;
        // The check box cell has no text of its own, so it speaks for the line: date, names and
        // category. A screen reader user then knows what is being ticked without visiting the
        // other cells.
        if (role == Qt::AccessibleTextRole && column == 0) {
            return dateText(e) + QStringLiteral(" — ") + namesText(e, QStringLiteral(", ")) +
                   QStringLiteral(" — ") + qs(genogram::notation::summaryCategoryLabel(e.categorie));
        }
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            switch (column) {
                case 1: return dateText(e);
                case 2: return namesText(e);
                case 3: return kindText(e);
                case 4: return qs(e.libelle);
                default: return {};
            }
        }
        if (role == Qt::ForegroundRole) {
            // An undated event shows its replacement text in a paler grey than a real date.
            if (column == 1 && !e.tri) return QColor("#94a3b8");
            if (column == 3) return QColor("#64748b");
            return QColor("#1f2937");
        }
        if (role == Qt::FontRole) {
            QFont f;
            f.setPixelSize(14);
            if (column == 2) f.setWeight(QFont::DemiBold);
            if (column == 1) f.setStyleHint(QFont::Monospace);  // figures of equal width
            return f;
        }
        return {};
    }

private:
    const std::vector<SummaryEvent>& shown_;
    const std::set<std::string>& ticked_;
    std::function<void(int)> toggle_;
    bool justToggled_ = false;
};

// Collects the events, then ticks those with a date; undated ones start unticked. The order
// matters: build hands the model references to shown_ and ticked_ and reads all_ to choose between
// the empty message and the list, and updateCounts needs the buttons that build makes.
SummarySheet::SummarySheet(QWidget* host, const std::vector<genogram::document::NodePtr>& nodes,
                           const std::vector<genogram::document::LinkPtr>& links, const QString& title,
                           bool anonymised)
    : SheetFrame(host, false), title_(title), anonymised_(anonymised) {
    setObjectName(QStringLiteral("recapitulatif"));
    all_ = genogram::notation::collectEvents(nodes, links);
    int dated = 0;
    for (const auto& e : all_) {
        if (!e.tri) continue;
        ++dated;
        ticked_.insert(e.cle);
    }
    // The collected order is stored as it is in slot 0, so refilter does not call sortEvents for
    // the mode with that value.
    sorted_[0] = all_;
    shown_ = all_;
    build(title, static_cast<int>(all_.size()), dated);
    updateCounts();
}

SummarySheet::~SummarySheet() = default;

void SummarySheet::build(const QString& title, int total, int dated) {
    barTitle()->setText(tx("recap.page.titreBarre"));
    export_ = makeButton(card(), ButtonKind::secondary);
    export_->setObjectName(QStringLiteral("recapExporter"));
    print_ = makeButton(card(), ButtonKind::secondary);
    print_->setObjectName(QStringLiteral("recapImprimer"));
    print_->setText(tx("recap.page.imprimer"));
    close_ = makeButton(card(), ButtonKind::secondary);
    close_->setObjectName(QStringLiteral("recapFermer"));
    close_->setText(tx("recap.page.fermer"));
    barButtons()->addWidget(export_);
    barButtons()->addWidget(print_);
    barButtons()->addWidget(close_);
    connect(export_, &QPushButton::clicked, this, [this] { exportEvents(); });
    connect(print_, &QPushButton::clicked, this, [this] { printEvents(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });

    QWidget* page = sheet();
    auto* layout = sheetLayout();

    // The file leaves in clear: said before anything else.
    auto* warning = new QFrame(page);
    warning->setObjectName(QStringLiteral("recapAvertissement"));
    warning->setStyleSheet(QStringLiteral(
        "#recapAvertissement { border: 1px solid #c46b6b; background: #fbeeee; border-radius: 8px; }"));
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(12, 8, 12, 8);
    warningRow->setSpacing(10);
    auto* bang = plainLabel(warning, QStringLiteral("font-size: 16px; font-weight: 800; color: #c46b6b;"), false);
    bang->setText(QStringLiteral("!"));
    bang->setAccessibleName(QString());
    auto* warningText = emphasisLabel(warning, QStringLiteral("font-size: 13px; color: #33414f;"));
    warningText->setObjectName(QStringLiteral("recapEnClair"));
    // The second sentence depends on anonymised_: names replaced, or names as they are.
    setEmphasisText(warningText, genogram::i18n::translate("recap.page.enClair") + " " +
                                     genogram::i18n::translate(anonymised_ ? "recap.page.nomsRemplaces"
                                                                           : "recap.page.nomsTelsQuels"));
    warningRow->addWidget(bang, 0, Qt::AlignTop);
    warningRow->addWidget(warningText, 1);
    layout->addWidget(warning);

    auto* heading = plainLabel(page, QStringLiteral("font-size: 20px; font-weight: 700; color: #1f2937;"));
    heading->setObjectName(QStringLiteral("recapTitre"));
    heading->setText(tx("recap.page.titre", {{"titre", title.toStdString()}}));
    auto* count = plainLabel(page, QStringLiteral("font-size: 13px; color: #64748b;"));
    count->setObjectName(QStringLiteral("recapCompte"));
    // These two figures describe the whole record and stay fixed; filtering changes only the
    // hidden count and the export button.
    count->setText(tx("recap.page.compte", {{"n", total}}) + QStringLiteral(", ") +
                   tx("recap.page.comptesDates", {{"n", dated}}));
    layout->addWidget(heading);
    layout->addWidget(count);
    auto* rule = new QFrame(page);
    rule->setFixedHeight(2);
    rule->setStyleSheet(QStringLiteral("background: #1f2937;"));
    layout->addWidget(rule);

    // Made before the branch, so model_ exists even when there are no events and no table is built
    // to show it.
    model_ = new SummaryModel(shown_, ticked_, [this](int row) { toggle(row); }, this);
    if (all_.empty()) {
        auto* none = plainLabel(page, QStringLiteral("font-size: 14px; color: #64748b;"));
        none->setObjectName(QStringLiteral("recapAucun"));
        none->setText(tx("recap.page.aucun"));
        layout->addWidget(none);
        layout->addStretch(1);
    } else {
        // Chips, one per category.
        auto* chips = new QHBoxLayout();
        chips->setSpacing(6);
        for (const auto category : genogram::notation::kSummaryCategories) {
            auto* chip = new QPushButton(page);
            const std::string key(category);
            chip->setObjectName(QStringLiteral("recapPuce-") + qs(key));
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setText(qs(genogram::notation::summaryCategoryLabel(category)));
            chip->setStyleSheet(QStringLiteral(
                "QPushButton { border: 1px solid #d1d5db; border-radius: 12px; padding: 3px 12px; font-size: 12.5px;"
                " color: #374151; background: white; min-height: 0; }"
                "QPushButton:checked { background: #0f766e; color: white; border-color: #0f766e; }"
                "QPushButton:focus { border: 2px solid #1f2937; }"));
            // The key is captured by value because the lambda outlives this turn of the loop.
            // Chips are independent of each other: each adds or removes only its own category in
            // the filter.
            connect(chip, &QPushButton::toggled, this, [this, key](bool on) {
                if (on) {
                    filter_.categories.insert(key);
                } else {
                    filter_.categories.erase(key);
                }
                refilter();
            });
            chips_[key] = chip;
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        layout->addLayout(chips);

        // Person, years, sort.
        auto* filters = new QHBoxLayout();
        filters->setSpacing(8);
        auto* personLabel = plainLabel(page, QStringLiteral("font-size: 13px; color: #33414f;"), false);
        personLabel->setText(tx("recap.page.personne"));
        person_ = new QComboBox(page);
        person_->setObjectName(QStringLiteral("recapPersonne"));
        person_->setAccessibleName(tx("recap.page.filtrePersonneAria"));
        person_->addItem(tx("recap.page.toutes"));
        // The visible text is the name but the item's data is the id, which is what the filter
        // uses, so two persons with the same name stay distinct.
        for (const auto& p : genogram::notation::summaryPersons(all_)) person_->addItem(qs(p.nom), qs(p.id));
        personLabel->setBuddy(person_);
        // Connected after the items are added: the first addItem moves the index from -1 to 0, and
        // would otherwise run refilter on a half-built sheet.
        connect(person_, &QComboBox::currentIndexChanged, this, [this](int index) {
            const QVariant id = person_->itemData(index);
            // Index 0 is the entry for all persons and -1 means no selection; both clear the
            // person filter.
            filter_.personneId = index <= 0 ? std::nullopt : std::optional<std::string>(id.toString().toStdString());
            refilter();
        });
        auto yearField = [&](const char* name, const char* aria) {
            auto* field = new QLineEdit(page);
            field->setObjectName(QString::fromLatin1(name));
            field->setFixedWidth(84);
            field->setPlaceholderText(tx("recap.page.annee"));
            field->setAccessibleName(tx(aria));
            field->setValidator(new QIntValidator(0, 9999, field));
            return field;
        };
        auto* fromLabel = plainLabel(page, QStringLiteral("font-size: 13px; color: #33414f;"), false);
        fromLabel->setText(tx("recap.page.de"));
        from_ = yearField("recapDe", "recap.page.deAria");
        fromLabel->setBuddy(from_);
        auto* toLabel = plainLabel(page, QStringLiteral("font-size: 13px; color: #33414f;"), false);
        toLabel->setText(tx("recap.page.a"));
        to_ = yearField("recapA", "recap.page.aAria");
        toLabel->setBuddy(to_);
        // An empty field does not convert, so it gives no bound rather than year 0.
        auto year = [](const QString& text) {
            bool ok = false;
            const int y = text.trimmed().toInt(&ok);
            return ok ? std::optional<int>(y) : std::nullopt;
        };
        // Filters at each keystroke: typing 1950 applies 1, 19, 195 and then 1950 as the lower
        // bound. Clearing the field lifts it.
        connect(from_, &QLineEdit::textChanged, this, [this, year](const QString& t) {
            filter_.deAnnee = year(t);
            refilter();
        });
        connect(to_, &QLineEdit::textChanged, this, [this, year](const QString& t) {
            filter_.aAnnee = year(t);
            refilter();
        });
        auto* sortLabel = plainLabel(page, QStringLiteral("font-size: 13px; color: #33414f;"), false);
        sortLabel->setText(tx("recap.page.classer"));
        sort_ = new QComboBox(page);
        sort_->setObjectName(QStringLiteral("recapClasser"));
        sort_->setAccessibleName(tx("recap.page.classerAria"));
        sort_->addItem(tx("recap.classement.date"));
        sort_->addItem(tx("recap.classement.personne"));
        sort_->addItem(tx("recap.classement.categorie"));
        sortLabel->setBuddy(sort_);
        connect(sort_, &QComboBox::currentIndexChanged, this, [this](int index) {
            // Relies on the order in which the three items were added above; adding or moving one
            // means changing this mapping too.
            mode_ = index == 1 ? SortMode::personne : index == 2 ? SortMode::categorie : SortMode::date;
            refilter();
        });
        filters->addWidget(personLabel);
        filters->addWidget(person_);
        filters->addSpacing(8);
        filters->addWidget(fromLabel);
        filters->addWidget(from_);
        filters->addWidget(toLabel);
        filters->addWidget(to_);
        filters->addStretch(1);
        filters->addWidget(sortLabel);
        filters->addWidget(sort_);
        layout->addLayout(filters);

        auto* ticks = new QHBoxLayout();
        ticks->setSpacing(8);
        tickAll_ = makeButton(page, ButtonKind::secondary);
        tickAll_->setObjectName(QStringLiteral("recapToutCocher"));
        tickAll_->setText(tx("recap.page.toutCocher"));
        untickAll_ = makeButton(page, ButtonKind::secondary);
        untickAll_->setObjectName(QStringLiteral("recapToutDecocher"));
        untickAll_->setText(tx("recap.page.toutDecocher"));
        connect(tickAll_, &QPushButton::clicked, this, [this] { setAll(true); });
        connect(untickAll_, &QPushButton::clicked, this, [this] { setAll(false); });
        hidden_ = plainLabel(page, QStringLiteral("font-size: 12.5px; color: #b45309;"));
        hidden_->setObjectName(QStringLiteral("recapMasques"));
        ticks->addWidget(tickAll_);
        ticks->addWidget(untickAll_);
        ticks->addWidget(hidden_, 1);
        ticks->addStretch(0);
        layout->addLayout(ticks);

        noMatch_ = plainLabel(page, QStringLiteral("font-size: 14px; color: #64748b;"));
        noMatch_->setObjectName(QStringLiteral("recapAucunFiltre"));
        noMatch_->setText(tx("recap.page.aucunFiltre"));
        layout->addWidget(noMatch_);

        list_ = new QTableView(page);
        list_->setObjectName(QStringLiteral("recapListe"));
        list_->setAccessibleName(tx("recap.page.titreBarre"));
        list_->setModel(model_);
        list_->setShowGrid(false);
        list_->horizontalHeader()->hide();
        list_->verticalHeader()->hide();
        // Rows have a fixed height of 30 and text does not wrap, so the view need not measure the
        // contents of each row, which counts with a long list.
        list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        list_->verticalHeader()->setDefaultSectionSize(30);
        list_->setSelectionBehavior(QAbstractItemView::SelectRows);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list_->setWordWrap(false);
        list_->setFrameShape(QFrame::NoFrame);
        list_->setStyleSheet(QStringLiteral(
            "QTableView { background: white; selection-background-color: #eaf1f7; selection-color: #1f2937; }"
            "QTableView::item { border-bottom: 1px solid #f1f5f9; padding: 0 6px; }"));
        auto* header = list_->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->resizeSection(0, 30);
        header->resizeSection(1, 110);
        header->resizeSection(2, 250);
        header->resizeSection(3, 250);
        // The four fixed columns take 640, and the description gets the rest: at the sheet's full
        // 1120, less margins of 30 on each side, about 420.
        header->setStretchLastSection(true);
        // The whole line ticks, by mouse, by Space or Enter, or through the
        // accessibility interface's press.
        connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            // A click on the box itself has already gone through setData; a click elsewhere on the
            // line has not, and ticks here.
            if (!model_->takeJustToggled()) toggle(index.row());
        });
        connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
            // Enter comes here; a click already toggled.
            if (QApplication::mouseButtons() == Qt::NoButton) toggle(index.row());
        });
        // Lets eventFilter take Space before the table handles it.
        list_->installEventFilter(this);
        layout->addWidget(list_, 1);
    }

    auto* footer = plainLabel(page, QStringLiteral("font-size: 11px; color: #64748b;"));
    footer->setObjectName(QStringLiteral("recapPied"));
    footer->setText(tx("recap.page.pied"));
    layout->addWidget(footer);
}

// Space toggles the current line whichever column is current. The key is consumed, since the
// table's own handling would flip the tick a second time when the check box column is current.
// With no current line the row is -1, which toggle ignores.
bool SummarySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        toggle(list_->currentIndex().row());
        return true;
    }
    return SheetFrame::eventFilter(watched, event);
}

void SummarySheet::present() { open(close_); }

// Gives null for an unknown category, and for any category when the record has no events, since
// the chips are then not built.
QPushButton* SummarySheet::chip(const std::string& category) const {
    const auto it = chips_.find(category);
    return it == chips_.end() ? nullptr : it->second;
}

// Counts ticked events in the shown list only; ticks on events hidden by the filter stay in the
// set but do not count here.
int SummarySheet::tickedShown() const {
    int n = 0;
    for (const auto& e : shown_) n += ticked_.count(e.cle) ? 1 : 0;
    return n;
}

// Takes the order for the current mode, filters it into shown_, then resets the model. The reset
// makes the view drop its selection and current line, while the ticks remain because they are held
// by key. With 12 events and a filter that keeps 5, shown_ holds 5 and sorted_ still holds 12.
void SummarySheet::refilter() {
    const auto slot = static_cast<std::size_t>(mode_);
    // Each order is computed once, on first use; filtering keeps it.
    if (!sorted_[slot]) sorted_[slot] = genogram::notation::sortEvents(all_, mode_);
    shown_ = genogram::notation::filterEvents(*sorted_[slot], filter_);
    model_->reset();
    updateCounts();
}

void SummarySheet::toggle(int row) {
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const auto& key = shown_[static_cast<std::size_t>(row)].cle;
    // erase returns how many keys it removed: 1 means the event was ticked and now is not, 0 means
    // it was not and must be added.
    if (!ticked_.erase(key)) ticked_.insert(key);
    model_->rowChanged(row);
    updateCounts();
}

void SummarySheet::setAll(bool on) {
    // Ticks of hidden events are kept.
    for (const auto& e : shown_) {
        if (on) {
            ticked_.insert(e.cle);
        } else {
            ticked_.erase(e.cle);
        }
    }
    model_->allChanged();
    updateCounts();
}

void SummarySheet::updateCounts() {
    const int n = tickedShown();
    // Printing depends on the shown events, ticked or not, while export needs at least one ticked
    // among them.
    print_->setEnabled(!shown_.empty());
    export_->setText(tx("recap.page.exporter", {{"n", n}}));
    export_->setEnabled(n > 0);
    export_->setStyleSheet(n > 0 ? QStringLiteral("QPushButton { background: #0f766e; color: white; border: 1px solid "
                                                  "#0f766e; font-weight: 600; }")
                                 : QStringLiteral("QPushButton { background: #cbd5e1; color: white; border: 1px solid "
                                                  "#cbd5e1; font-weight: 600; }"));
    // The filter widgets exist only when the record has events, hence the null tests here and for
    // the list. With 12 events and 5 shown, the message counts 7 hidden.
    if (hidden_ != nullptr) {
        const int hidden = static_cast<int>(all_.size() - shown_.size());
        hidden_->setVisible(filter_.active());
        hidden_->setText(tx("recap.page.masques", {{"n", hidden}}));
    }
    if (list_ != nullptr) {
        // Exactly one of the two is visible: the message when the filter leaves nothing, the table
        // otherwise.
        noMatch_->setVisible(shown_.empty());
        list_->setVisible(!shown_.empty());
    }
}

std::string SummarySheet::exportText() const {
    return genogram::notation::eventsExportText(shown_, ticked_, today().toStdString(), title_.toStdString(),
                                                anonymised_);
}

bool SummarySheet::exportEvents() {
    // The button is disabled at 0 too; the test keeps the same rule for a direct call.
    if (tickedShown() == 0) return false;
    // Built before the dialog opens, so the file holds the ticks and filter as they were when
    // export was asked for.
    const std::string text = exportText();
    QPointer<SummarySheet> self(this);
    const QString path =
        askSavePath(window(), tx("recap.page.titreBarre"),
                    qs(genogram::notation::eventsFileName(today().toStdString())), QStringLiteral("JSON (*.json)"));
    // The dialog waits for the user, and the sheet may be destroyed meanwhile. self turns null in
    // that case, so it is tested before any member is used again.
    if (!self || path.isEmpty()) return false;
    if (const auto error = ecrireFichierTexte(path, QString::fromStdString(text))) {
        qWarning().noquote() << "Enregistrement des événements impossible :" << *error;
        showAlert(window(), tx("canevas.err.enregistrement"));
        return false;
    }
    return true;
}

// Draws the shown events on as many pages as needed, moving y down in CSS pixels. Returns false
// when there is nothing to print, when the dialog is refused, when the sheet has gone during it,
// or when painting cannot start.
bool SummarySheet::printEvents() {
    if (shown_.empty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    prepareA4(printer);
    printer.setDocName(tx("recap.page.titre", {{"titre", title_.toStdString()}}));
    QPointer<SummarySheet> self(this);
    if (!askPrint(window(), printer) || !self) return false;
    QPainter p;
    if (!p.begin(&printer)) {
        showAlert(window(), tx("canevas.err.image"));
        return false;
    }
    // CSS pixels, 96 per inch, as the drawing's sheet.
    p.scale(printer.logicalDpiX() / 96.0, printer.logicalDpiY() / 96.0);
    // Read after the dialog, which can change the printer and its page. The size is converted from
    // millimetres to the same CSS pixels as the scale above.
    const QRectF paintMm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const double width = paintMm.width() * kPxPerMm;
    const double height = paintMm.height() * kPxPerMm;
    auto font = [](int px, bool bold = false) {
        QFont f(QStringLiteral("sans-serif"));
        f.setPixelSize(px);
        f.setBold(bold);
        return f;
    };
    double y = 0;
    // Measures the wrapped text in a practically endless height, draws it in the height found and
    // moves y below it. It does not start a new page itself, so the caller must make sure of the
    // room.
    auto line = [&](const QFont& f, const QColor& c, const QString& text) {
        p.setFont(f);
        p.setPen(c);
        const QRectF r = p.boundingRect(QRectF(0, y, width, 1e6), Qt::TextWordWrap, text);
        p.drawText(QRectF(0, y, width, r.height()), Qt::TextWordWrap, text);
        y += r.height();
    };
    line(font(18, true), QColor("#1f2937"), tx("recap.page.titre", {{"titre", title_.toStdString()}}));
    line(font(12), QColor("#64748b"), tx("apercu.etabliLe", {{"date", longDayText(QDate::currentDate()).toStdString()}}));
    if (anonymised_) {
        QFont italic = font(12);
        italic.setItalic(true);
        line(italic, QColor("#64748b"), tx("notation.mentionAnonyme"));
    }
    y += 6;
    p.fillRect(QRectF(0, y, width, 2), QColor("#1f2937"));
    y += 10;
    const QFont rowFont = font(11);
    const QFont nameFont = font(11, true);
    // Left edges of the columns. Each text gets the distance to the next edge less 8 of gap: 82,
    // 142 and 152, and the description runs to the page's right edge, less the same 8.
    const double columns[] = {0, 90, 240, 400};
    for (const auto& e : shown_) {
        const QString cells[] = {dateText(e), namesText(e), kindText(e), qs(e.libelle)};
        double rowHeight = 0;
        for (int c = 0; c < 4; ++c) {
            p.setFont(c == 1 ? nameFont : rowFont);
            const double w = (c == 3 ? width : columns[c + 1]) - columns[c] - 8;
            // The row is as high as its tallest cell. The font is set before measuring because
            // names are bold and wrap sooner.
            rowHeight = std::max(rowHeight, p.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, cells[c]).height());
        }
        // The 4 stands for the gaps of 2 above and below the separating line. On a page 1000 high,
        // a row of 40 at y 960 needs 1004 and goes to the next page whole instead of being split.
        if (y + rowHeight + 4 > height) {
            printer.newPage();
            y = 0;
        }
        for (int c = 0; c < 4; ++c) {
            p.setFont(c == 1 ? nameFont : rowFont);
            // The kind is grey throughout, and so is the date cell of an undated event.
            p.setPen(QColor(c == 2 || (c == 0 && !e.tri) ? "#64748b" : "#1f2937"));
            const double w = (c == 3 ? width : columns[c + 1]) - columns[c] - 8;
            p.drawText(QRectF(columns[c], y, w, rowHeight), Qt::TextWordWrap, cells[c]);
        }
        y += rowHeight + 2;
        p.setPen(QPen(QColor("#f1f5f9"), 1));
        p.drawLine(QPointF(0, y), QPointF(width, y));
        y += 2;
    }
    // Keeps room for the gap of 8 and the footer line, so that the footer moves to a new page
    // rather than running off this one.
    if (y + 20 > height) {
        printer.newPage();
        y = 0;
    }
    y += 8;
    line(font(10), QColor("#64748b"), tx("recap.page.pied"));
    // Ends painting explicitly, which completes the print job, before success is reported.
    p.end();
    return true;
}

}  // namespace duradozedi::editor
