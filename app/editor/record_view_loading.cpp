// The record read on the storage thread, with the day's opening noted and
// the previous one read back, and the comparison with that opening.
#include "editor/record_view.h"

#include "storage/storage_errors.h"

#include <QApplication>

#include <algorithm>
#include <optional>
#include <vector>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/panels/changes_panel.h"
#include "editor/session_changes.h"
#include "render/print_sheet.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/ui.h"

namespace duradozedi {

using editor::EditorDocument;
using editor::GenogramCanvas;

namespace {

struct Loaded {
    bool found = false;
    std::optional<genogram::Failure> failure;
    std::shared_ptr<genogram::storage::PatientRecord> record;
    // The record as first opened on an earlier day, and that day.
    bool previousFailed = false;
    std::optional<genogram::document::GenogramDocument> previous;
    std::string previousDay;
    std::vector<std::pair<QString, genogram::Failure>> journalled;  // reported on the GUI thread
};

RecordView::Today& todaySeam() {
    static RecordView::Today today;
    return today;
}

// The opening of the day is kept (the record as it is before this session
// changes it), and the last earlier day's read back for "Depuis la dernière
// séance". Neither failure stops the record from opening.
void noteOpening(StorageContext& c, const std::string& id, const std::string& day, Loaded& out) {
    const auto noted = c.store->noteOpening(id, out.record->document, day);
    if (!noted.ok()) out.journalled.emplace_back(QStringLiteral("seance-ouverture"), noted.failure());
    auto previous = c.store->previousOpening(id, day);
    if (!previous.ok()) {
        out.journalled.emplace_back(QStringLiteral("seance-precedente"), previous.failure());
        out.previousFailed = true;
        return;
    }
    if (!previous.value()) return;
    out.previous = std::move(previous.value()->document);
    out.previousDay = previous.value()->day;
}

}  // namespace

// The record as it was at its first opening on an earlier day.
struct RecordView::Previous {
    bool failed = false;
    std::optional<genogram::document::GenogramDocument> document;  // none: never opened on an earlier day
    QDate day;
};

void RecordView::setTodayForTests(Today today) { todaySeam() = std::move(today); }

QDate RecordView::localToday() { return todaySeam() ? todaySeam()() : QDate::currentDate(); }

void RecordView::startLoading() {
    const std::string id = id_.toStdString();
    const std::string day = localToday().toString(Qt::ISODate).toStdString();
    storage_.submit<Loaded>(
        [id, day](StorageContext& c) {
            Loaded out;
            if (!c.store) {
                out.failure = genogram::Failure{c.openError.toStdString(), {{"detail", c.openDetail.toStdString()}}};
                return out;
            }
            auto record = c.store->getRecord(id);
            if (!record.ok()) {
                out.failure = record.failure();
                if (record.failure().key == genogram::storage::kStoreDamaged) c.damageSuspected = true;
                return out;
            }
            if (!record.value()) return out;
            out.found = true;
            out.record = std::make_shared<genogram::storage::PatientRecord>(std::move(*record.value()));
            noteOpening(c, id, day, out);
            return out;
        },
        this, [this](Loaded loaded) {
            if (loaded.failure) {
                qWarning().noquote() << "Ouverture du dossier impossible :" << qs(loaded.failure->key);
                journal::reportFailure(QStringLiteral("ouverture-dossier"), *loaded.failure);
                // A storage fault is told (the list may still name the record
                // from its summary while its own pages are damaged).
                if (loaded.failure->key.rfind("stockage.err.", 0) == 0) showAlert(window(), tx(loaded.failure->key));
            }
            if (!loaded.found) {
                if (onBack_) onBack_();
                return;
            }
            for (const auto& [where, failure] : loaded.journalled) journal::reportFailure(where, failure);
            auto previous = std::make_shared<Previous>();
            previous->failed = loaded.previousFailed;
            previous->document = std::move(loaded.previous);
            previous->day = QDate::fromString(QString::fromStdString(loaded.previousDay), Qt::ISODate);
            previous_ = std::move(previous);
            previousRead_ = true;
            try {
                document_->load(std::move(*loaded.record));
            } catch (const std::exception& e) {
                if (onDisplayError_) onDisplayError_(journal::describeException(e));
                return;
            }
            loadFinished();
        });
}

void RecordView::loadFinished() {
    loading_->hide();
    work_->show();
    updateBar();
    updateBadge();
    retranslate();
    // The drawing is framed again once the first layout has placed everyone.
    auto fitted = std::make_shared<QMetaObject::Connection>();
    *fitted = connect(layout_, &editor::LayoutPass::settled, this, [this, fitted] {
        disconnect(*fitted);
        canvas_->fitAll();
    });
    placeOverlays();
    // The page itself held the keyboard while it loaded: it goes to the
    // drawing, where the arrows reach the persons.
    if (QApplication::focusWidget() == this) canvas_->setFocus(Qt::OtherFocusReason);
}

void RecordView::updateChanges() {
    if (!document_->loaded() || !document_->changesOpen()) {
        canvas_->setChangeMarks({});
        return;
    }
    if (!previousRead_) {
        changesPanel_->showState(editor::ChangesPanel::State::reading);
        canvas_->setChangeMarks({});
        return;
    }
    if (!previous_ || previous_->failed) {
        changesPanel_->showState(editor::ChangesPanel::State::failed);
        canvas_->setChangeMarks({});
        return;
    }
    if (!previous_->document) {
        changesPanel_->showState(editor::ChangesPanel::State::nothingEarlier);
        canvas_->setChangeMarks({});
        return;
    }
    auto compared = editor::compareWithSession(*previous_->document, document_->document(), document_->anonymisation());
    canvas_->setChangeMarks(std::move(compared.marks));
    changesPanel_->setRows(longDayText(previous_->day), std::move(compared.rows));
}

}  // namespace duradozedi
