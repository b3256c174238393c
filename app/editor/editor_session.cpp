/*
 * Keeps an open record saved and its diagram laid out, both in the background and both set off by
 * EditorDocument::documentChanged. RecordSaver copies the record, hands it to the storage thread
 * and lets a newer save replace those still waiting. A save refused because the stored record
 * changed or was deleted elsewhere blocks further saves until the user's choice has led to a
 * successful load. LayoutPass runs one layout at a time on the thread pool and offers the result
 * to the document with the structure key it was computed for; a refused result leads to another
 * run. Each emits settled once it has no work left.
 */
#include "editor/editor_session.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QThreadPool>

#include <optional>
#include <string>
#include <utility>

#include "editor/editor_document.h"
#include "notation/layout_search.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace {

// What a save brings back from the storage thread. At most one field is set; with none set, the
// record was written.
struct SaveOutcome {
    bool skipped = false;
    std::optional<std::string> error;
    std::optional<std::string> conflict;  // the catalogue key of a refused save
};

}  // namespace

RecordSaver::RecordSaver(EditorDocument& document, StorageService& storage, QObject* parent)
    : QObject(parent), document_(document), storage_(storage) {
    // The flag is ignored: structural or not, each change asks for a save.
    connect(&document_, &EditorDocument::documentChanged, this, [this](bool) { save(); });
}

void RecordSaver::save() {
    if (!document_.loaded() || conflicted_) return;
    // The record is copied on this thread (the lists share their elements);
    // serialising and sealing happen on the storage thread.
    auto record = std::make_shared<genogram::storage::PatientRecord>(document_.recordToSave());
    // Numbers the saves so that a burst costs one write. If 5, 6 and 7 are queued before the first
    // runs, 5 and 6 find latest at 7 and are skipped, and 7, which holds the newest copy, is
    // written.
    const std::uint64_t sequence = ++*latest_;
    ++inFlight_;
    storage_.submit<SaveOutcome>(
        [record, sequence, latest = latest_, skipped = skipped_, revision = revision_](StorageContext& c) {
            SaveOutcome out;
            if (sequence < latest->load()) {
                ++*skipped;
                out.skipped = true;
                return out;
            }
            if (c.store == nullptr) {
                out.error = c.openError.toStdString();
                return out;
            }
            // A record read anew (another record, or the same one reloaded)
            // starts from the revision it was read at; later saves expect
            // the revision of this editor's last write.
            if (revision->id != record->id || revision->loaded != record->revision) {
                *revision = {record->id, record->revision, record->revision};
            }
            // Suppose the record was read at revision 4 and the first save returned 5. The next
            // copy may still carry 4, which matches loaded, so the save expects 5. Sending 4 again
            // would make the editor's own write look like someone else's.
            record->revision = revision->current;
            auto saved = c.store->saveRecord(*record);
            if (saved.ok()) {
                revision->current = saved.value().revision;
                return out;
            }
            // These two failures are kept apart from ordinary errors because they need an answer
            // from the user; the others are reported and later changes go on being saved.
            if (const auto& key = saved.failure().key; key == genogram::storage::kRecordChangedElsewhere ||
                                                        key == genogram::storage::kRecordDeletedElsewhere) {
                out.conflict = key;
                return out;
            }
            {
                const auto& f = saved.failure();
                std::string message = f.key;
                for (const auto& [k, v] : f.params) {
                    // Just the "detail" parameter reaches the message: key "k" with detail "disk
                    // full" gives "k: disk full", and an empty key gives the detail alone.
                    if (k == "detail") message = message.empty() ? v : message + ": " + v;
                }
                out.error = message.empty() ? std::string("échec") : message;
            }
            return out;
        },
        this, [this](SaveOutcome outcome) {
            --inFlight_;
            if (!outcome.skipped && !outcome.conflict) ++written_;
            // Several saves may already be queued when the first is refused. The flag makes sure
            // that their refusals do not open further questions.
            if (outcome.conflict && !conflicted_) {
                conflicted_ = true;
                qWarning().noquote() << "Enregistrement du dossier refusé :" << qs(*outcome.conflict);
                journal::report(QStringLiteral("erreur"), QStringLiteral("enregistrement-dossier: ") + qs(*outcome.conflict));
                document_.setSaveFailing();
                askAboutConflict(*outcome.conflict);
            }
            if (outcome.error) {
                qWarning().noquote() << "Enregistrement du dossier impossible :" << qs(*outcome.error);
                journal::report(QStringLiteral("erreur"), QStringLiteral("enregistrement-dossier: ") + qs(*outcome.error));
                document_.setSaveFailing();
            }
            // Skipped and failed saves count down too, so with three in flight the signal comes
            // with the third answer, whatever the outcomes.
            if (inFlight_ == 0) emit settled();
        });
}

// Needs a widget as parent to show the question; without one it returns and saving stays blocked.
// The conflict key doubles as the catalogue key of the text shown.
void RecordSaver::askAboutConflict(const std::string& key) {
    auto* host = qobject_cast<QWidget*>(parent());
    if (host == nullptr) return;
    // Both answers keep everything: the stored record is left as the other
    // program wrote it, and this version either becomes a record of its own
    // or gives way to the stored one. There is no third way out, so Escape
    // does nothing.
    const QuestionCard card = makeQuestionCard(host, 560, QStringLiteral("conflitEnregistrement"), tx(key));
    ModalOverlay* overlay = card.overlay;
    QHBoxLayout* row = card.buttons;
    auto* reloadButton = makeButton(overlay->card(), ButtonKind::secondary);
    reloadButton->setObjectName(QStringLiteral("conflitRecharger"));
    reloadButton->setText(tx("dossier.conflit.recharger"));
    auto* keep = makeButton(overlay->card(), ButtonKind::primary);
    keep->setObjectName(QStringLiteral("conflitGarder"));
    keep->setText(tx("dossier.conflit.garder"));
    // Bold text needs more room than the hint of the plain one.
    keep->setMinimumWidth(keep->fontMetrics().horizontalAdvance(keep->text()) * 5 / 4 + 32);
    row->addWidget(reloadButton);
    row->addWidget(keep);
    // A record deleted elsewhere has nothing to reload.
    reloadButton->setVisible(key != genogram::storage::kRecordDeletedElsewhere);
    connect(keep, &QPushButton::clicked, overlay, [this, overlay] {
        // Dismissed before the work starts, because a failure there opens a new question. The same
        // holds for the reload button.
        overlay->dismiss();
        keepAsNewRecord();
    });
    connect(reloadButton, &QPushButton::clicked, overlay, [this, overlay] {
        overlay->dismiss();
        reload();
    });
    overlay->open(keep);
}

// Takes a fresh copy of the document rather than the refused one, so edits made while the question
// was open are included.
void RecordSaver::keepAsNewRecord() {
    auto record = std::make_shared<genogram::storage::PatientRecord>(document_.recordToSave());
    using Inserted = genogram::Result<genogram::storage::PatientRecord>;
    storage_.submit<Inserted>(
        [record](StorageContext& c) -> Inserted {
            if (c.store == nullptr) return genogram::Failure{c.openError.toStdString(), {}};
            return c.store->insertNewRecord(*record);
        },
        this, [this](Inserted inserted) {
            if (!inserted.ok()) {
                journal::reportFailure(QStringLiteral("enregistrement-dossier"), inserted.failure());
                showAlert(qobject_cast<QWidget*>(parent()), tx("dossier.dupliquer.echec"));
                // Asked again because conflicted_ is still set: without a new answer, no later
                // change would be saved.
                askAboutConflict(std::string(genogram::storage::kRecordChangedElsewhere));
                return;
            }
            // The editor goes on with the new record; the other stays as stored.
            conflicted_ = false;
            document_.load(std::move(inserted.value()));
        });
}

// Replaces what is in the editor with the stored record, so unsaved edits are given up once the
// read succeeds. Until then the document is untouched.
void RecordSaver::reload() {
    const std::string id = document_.record().id;
    using Read = genogram::Result<std::optional<genogram::storage::PatientRecord>>;
    storage_.submit<Read>(
        [id](StorageContext& c) -> Read {
            if (c.store == nullptr) return genogram::Failure{c.openError.toStdString(), {}};
            return c.store->getRecord(id);
        },
        this, [this](Read read) {
            // The read can fail in two ways: an error, or success with an empty optional when no
            // record has this id.
            if (!read.ok() || !read.value()) {
                // Deleted meanwhile, or unreadable now: this version can still be kept.
                if (!read.ok()) journal::reportFailure(QStringLiteral("ouverture-dossier"), read.failure());
                // This key hides the reload button, leaving the choice of keeping the version in
                // the editor.
                askAboutConflict(std::string(genogram::storage::kRecordDeletedElsewhere));
                return;
            }
            // Cleared before load(), so that a change announced during loading would not be turned
            // away by save().
            conflicted_ = false;
            document_.load(std::move(*read.value()));
        });
}

// --- Layout pass -------------------------------------------------------------------------------

namespace {

// Filled on a pool thread and read in finished(). When error is set, the two lists are not used.
struct LayoutOutput {
    std::vector<genogram::document::NodePtr> places;
    std::vector<genogram::document::RowOrder> ordre;
    std::optional<QString> error;
};

}  // namespace

LayoutPass::LayoutPass(EditorDocument& document, QObject* parent) : QObject(parent), document_(document) {
    connect(&document_, &EditorDocument::documentChanged, this, [this](bool structural) {
        // Edits that leave the structure alone do not start a layout.
        if (structural) request();
    });
}

// A pool job may outlive this object. The shared flag tells it not to post its result, and the
// QPointer check covers a result that is already queued.
LayoutPass::~LayoutPass() { alive_->store(false); }

void LayoutPass::request() {
    if (!document_.loaded()) return;
    if (running_) {
        // Requests made during a run are merged: ten of them lead to one further run, which reads
        // the document as it is by then.
        again_ = true;
        return;
    }
    start();
}

void LayoutPass::reorganize() {
    if (!document_.loaded()) return;
    // Remembered rather than passed on, so that the wish survives if a layout is already running
    // and is honoured by the next one.
    reorganize_ = true;
    request();
}

void LayoutPass::start() {
    running_ = true;
    again_ = false;
    // Reads and clears the flag together, so it applies to this run alone; a reorganize() during
    // the run sets it afresh for the next.
    const bool reorganizing = std::exchange(reorganize_, false);
    ++runs_;
    // Taken together with the copies below, with no return to the event loop in between, so the
    // key describes exactly the structure being laid out.
    const auto key = document_.currentStructureKey();
    auto nodes = document_.nodes();
    auto edges = document_.edges();
    auto ordre = document_.ordre();
    QPointer<LayoutPass> self(this);
    auto alive = alive_;
    QThreadPool::globalInstance()->start([self, alive, key, reorganizing, nodes = std::move(nodes), edges = std::move(edges),
                                          ordre = std::move(ordre)] {
        auto out = std::make_shared<LayoutOutput>();
        // An exception must not escape a pool thread, where it would end the program. It travels
        // back as text instead, and finished() still runs to clear running_.
        try {
            auto laid = genogram::notation::layoutDiagram(nodes, edges, ordre);
            out->places = std::move(laid.places);
            out->ordre = std::move(laid.ordre);
        } catch (const std::exception& e) {
            out->error = journal::describeException(e);
        }
        if (!alive->load()) return;
        // Queued on qApp so that the document is touched on the main thread only. The job itself
        // never dereferences self; that happens in the queued call.
        QMetaObject::invokeMethod(
            qApp,
            [self, key, reorganizing, out] {
                if (self) self->finished(key, reorganizing, out);
            },
            Qt::QueuedConnection);
    });
}

// The result comes as a void pointer because LayoutOutput is local to this source file; it must be
// the object made in start().
void LayoutPass::finished(const std::string& key, bool reorganizing, std::shared_ptr<void> result) {
    running_ = false;
    auto out = std::static_pointer_cast<LayoutOutput>(result);
    // An error does not set again_, so a layout that fails is not retried in a loop; another run
    // needs a new request.
    if (out->error) {
        qWarning().noquote() << "Disposition automatique impossible :" << *out->error;
        journal::report(QStringLiteral("rendu"), QStringLiteral("disposition: ") + *out->error);
    } else if (reorganizing ? !document_.applyReorganize(key, out->places, out->ordre)
                            : !document_.applyLayout(key, out->places, out->ordre)) {
        // The structure changed meanwhile: lay the new one out (still as asked).
        again_ = true;
        // A refused reorganisation is retried as one, and the "or" also keeps a reorganize() asked
        // for during the run, even if this run was an ordinary layout.
        reorganize_ = reorganize_ || reorganizing;
    }
    // settled waits for the follow-up run, so listeners do not take an intermediate layout for the
    // final one.
    if (again_) {
        start();
        return;
    }
    emit settled();
}

}  // namespace duradozedi::editor
