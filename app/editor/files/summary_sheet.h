#pragma once
// "Événements du dossier": every dated fact of the record in one list that
// the clinician filters, sorts and ticks, then exports as the events file
// for timeline software (through the save dialog, written in clear: the
// receiving software must read it) or prints. Ticks live while the sheet is
// open; every dated event starts ticked.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/files/sheet_frame.h"
#include "notation/summary.h"

namespace duradozedi::editor {

class SummaryModel;

class SummarySheet final : public SheetFrame {
    Q_OBJECT
public:
    // `nodes` and `links` as the canvas shows them (anonymised already when
    // the record is); `title` the record's name as the record bar shows it.
    SummarySheet(QWidget* host, const std::vector<genogram::document::NodePtr>& nodes,
                 const std::vector<genogram::document::LinkPtr>& links, const QString& title, bool anonymised);
    ~SummarySheet() override;

    void present();

    const std::vector<genogram::notation::SummaryEvent>& events() const { return all_; }
    const std::vector<genogram::notation::SummaryEvent>& shown() const { return shown_; }
    const std::set<std::string>& ticked() const { return ticked_; }
    const genogram::notation::EventFilter& filter() const { return filter_; }
    // Ticked events among those shown: what an export takes.
    int tickedShown() const;

    QPushButton* exportButton() const { return export_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* chip(const std::string& category) const;
    QComboBox* personFilter() const { return person_; }
    QLineEdit* fromYear() const { return from_; }
    QLineEdit* toYear() const { return to_; }
    QComboBox* sortChoice() const { return sort_; }
    QPushButton* tickAllButton() const { return tickAll_; }
    QPushButton* untickAllButton() const { return untickAll_; }
    QLabel* hiddenCount() const { return hidden_; }
    QLabel* noMatch() const { return noMatch_; }
    QTableView* list() const { return list_; }

    // Ticks or unticks the shown event at `row`.
    void toggle(int row);
    // The events file of the ticked shown events, as text.
    std::string exportText() const;
    // The save dialog, then the write; false when cancelled or failed (told).
    bool exportEvents();
    // The shown events on paper through the system print dialog.
    bool printEvents();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const QString& title, int total, int dated);
    void refilter();
    void updateCounts();
    void setAll(bool ticked);

    std::vector<genogram::notation::SummaryEvent> all_;
    std::array<std::optional<std::vector<genogram::notation::SummaryEvent>>, 3> sorted_;
    std::vector<genogram::notation::SummaryEvent> shown_;
    std::set<std::string> ticked_;
    genogram::notation::EventFilter filter_;
    genogram::notation::SortMode mode_ = genogram::notation::SortMode::date;
    QString title_;
    bool anonymised_ = false;

    SummaryModel* model_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* close_ = nullptr;
    std::map<std::string, QPushButton*> chips_;
    QComboBox* person_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QComboBox* sort_ = nullptr;
    QPushButton* tickAll_ = nullptr;
    QPushButton* untickAll_ = nullptr;
    QLabel* hidden_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QTableView* list_ = nullptr;
};

}  // namespace duradozedi::editor
