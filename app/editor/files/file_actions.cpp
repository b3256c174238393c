/*
 * Carries out three commands on the open record: exporting it as a sealed backup file, duplicating
 * it under another identity, and linking half-siblings. Each takes a snapshot of what it needs
 * first, since the storage thread works while the document can still change, and continues in a
 * callback. The export and any linking that removes links share saveTextFile, which seals the
 * text, asks for a path, writes the file and reports through done. The flags exporting_ and
 * linkingSiblings_ and the dialog's busy state keep a command from starting again while it is
 * under way.
 */
#include "editor/files/file_actions.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QThreadPool>

#include <memory>

#include "document/relations.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/duplicate_dialog.h"
#include "services/file_commands.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "storage/backup.h"
#include "storage/record_store.h"
#include "support/iso_time.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace storage = genogram::storage;
using genogram::Failure;
using genogram::Json;
using genogram::Result;

namespace {

// The identity the record is known by: its index person's, else the
// record's own copies.
storage::Identity recordIdentity(const storage::PatientRecord& record) {
    // The first person marked as patient wins, and all three values come from there, even empty
    // ones: a blank last name on that person is not filled from the record.
    for (const auto& n : record.document.nodes) {
        const auto* p = n->person();
        if (p != nullptr && p->metadata.isPatient) {
            const auto& id = p->metadata.identity;
            return {id.firstName, id.lastName, id.birthDate};
        }
    }
    return {record.firstName, record.lastName, record.birthDate};
}

// The name uses local time, as the user's clock shows it: 23:30 UTC becomes 1:30 of the next day
// in a zone two hours ahead.
std::string safetyCopyName(std::int64_t now) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now).toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return storage::siblingSafetyCopyFileName(d.year(), d.month(), d.day(), t.hour(), t.minute());
}

// A storage failure as one line for the console and the journal.
QString failureDetail(const Failure& f) {
    // Key and detail are joined as "key: detail"; either one stands alone when the other is empty,
    // and "échec" is used when both are. Other parameters are left out.
    QString detail = qs(f.key);
    for (const auto& [k, v] : f.params) {
        if (k == "detail") detail = detail.isEmpty() ? qs(v) : detail + QStringLiteral(": ") + qs(v);
    }
    return detail.isEmpty() ? QStringLiteral("échec") : detail;
}

}  // namespace

FileActions::FileActions(EditorDocument& document, RecordSaver& saver, StorageService& storage, QWidget* host,
                         std::function<void(const QString&)> openRecord, QObject* parent)
    : QObject(parent), document_(document), saver_(saver), storage_(storage), host_(host),
      openRecord_(std::move(openRecord)) {}

FileActions::~FileActions() {
    // The dialog is built on the host's window, not on this object, so it has to be removed here.
    // deleteLater leaves that to the event loop, so a signal of the dialog still being handled can
    // finish first.
    if (dialog_) dialog_->deleteLater();
}

DuplicateDialog* FileActions::duplicateDialog() const { return dialog_.data(); }

// Stamps and file names made here all take their time from this, so a clock that was set governs
// them together.
std::int64_t FileActions::now() const { return clock_ ? clock_() : genogram::support::nowMillis(); }

void FileActions::alert(const QString& text) const {
    if (host_) showAlert(host_->window(), text);
}

// --- Saving a backup file ---------------------------------------------------------------------

void FileActions::saveTextFile(TextMaker makeText, const QString& suggestedName, const QString& dialogTitle,
                               std::function<void(bool)> done) {
    // The key never leaves the storage thread: the text is built and sealed there.
    storage_.submit<Result<std::string>>(
        [makeText = std::move(makeText)](StorageContext& c) -> Result<std::string> {
            // Without a session there is no key to seal with, and makeText is not even called. It
            // runs on this thread, so callers give it a shared constant copy of the record and
            // never the live document.
            if (c.session == nullptr) return Failure{"coffre.err.exportVerrouille", {}};
            return storage::sealBackupText(makeText(), *c.session);
        },
        this,
        [this, suggestedName, dialogTitle, done = std::move(done)](Result<std::string> sealed) {
            // Sealing comes before the file dialog, so a locked vault is reported without first
            // asking for a path.
            if (!sealed.ok()) {
                qWarning().noquote() << "Export de la sauvegarde impossible :" << failureDetail(sealed.failure());
                alert(failureText(sealed.failure()));
                done(false);
                return;
            }
            if (!host_) return;
            // The dialog runs an event loop in which this object can be destroyed. The guard must
            // be taken before it opens and tested before host_, which is itself a member.
            QPointer<FileActions> self(this);
            const QString path = askSavePath(host_->window(), dialogTitle, suggestedName,
                                             tx("natif.filtre") + QStringLiteral(" (*.json)"));
            // The editor may have closed while the dialog was open.
            if (!self || !host_) return;
            // Cancelling the dialog is no error: done hears false, but no alert is shown.
            if (path.isEmpty()) {
                done(false);
                return;
            }
            auto text = std::make_shared<QString>(QString::fromStdString(std::move(sealed).value()));
            // The file is written on a pool thread, so a slow disk holds up neither the window nor
            // the storage thread.
            QThreadPool::globalInstance()->start([self, path, text, done] {
                const std::optional<QString> error = ecrireFichierTexte(path, *text);
                // The answer is posted to the application object, which outlives the editor, and
                // self is tested only there, on the thread where it could be deleted. If the
                // editor closed meanwhile, the file is still written but done is not called.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, error, done] {
                        if (self) self->written(error, done);
                    },
                    Qt::QueuedConnection);
            });
        });
}

// The exact error goes to the log while the user gets a general message.
void FileActions::written(const std::optional<QString>& error, const std::function<void(bool)>& done) {
    if (error) {
        qWarning().noquote() << "Enregistrement natif impossible :" << *error;
        alert(tx("canevas.err.enregistrement"));
        done(false);
        return;
    }
    done(true);
}

// --- Export ---------------------------------------------------------------------------------------

void FileActions::onExport() {
    // The flag stays set through sealing, the file dialog and the write, so a second press in that
    // time does nothing.
    if (!document_.loaded() || exporting_) return;
    exporting_ = true;
    // One stamp serves both the contents and the suggested file name, so the two agree.
    const std::int64_t stamp = now();
    // The record with its real names, whatever the drawing's anonymisation.
    auto record = std::make_shared<const storage::PatientRecord>(document_.recordToSave());
    saveTextFile([record, stamp] { return storage::plainBackupText(*record, stamp); },
                 qs(storage::manualExportFileName(stamp)), tx("actions.exporter"), [this](bool written) {
                     // Cleared after a failure or a cancelled dialog too, so the export can be
                     // tried again.
                     exporting_ = false;
                     if (written && document_.loaded()) {
                         // The time is read again here, so it marks the end of the export, not its
                         // start. It is set before save so that the write carries it.
                         document_.setLastExportAt(genogram::support::formatIsoTime(now()));
                         // A failed write shows as the record's saving-failed state.
                         saver_.save();
                     }
                     emit exportFinished(written);
                 });
}

// --- Duplicate -----------------------------------------------------------------------------------

void FileActions::onDupliquer() {
    if (!document_.loaded() || !host_) return;
    // A dialog already open is brought forward with what was typed in it, not replaced by a fresh
    // one.
    if (dialog_) {
        dialog_->raise();
        return;
    }
    const storage::Identity identity = recordIdentity(document_.recordToSave());
    dialog_ = new DuplicateDialog(host_->window(), qs(identity.firstName), qs(identity.lastName),
                                  qs(identity.birthDate));
    connect(dialog_, &DuplicateDialog::submitted, this, &FileActions::duplicate);
    dialog_->present();
}

void FileActions::duplicate(const QString& firstName, const QString& lastName, const QString& birthDate) {
    // A dialog that is gone or already waiting for its copy starts nothing. It turns busy before
    // the work is queued, so one form cannot start two copies at once.
    if (!dialog_ || dialog_->busy()) return;
    dialog_->setBusy(true);
    // The document is copied now, so edits made while the storage thread works do not reach the
    // duplicate.
    auto source = std::make_shared<const genogram::document::GenogramDocument>(document_.document());
    const storage::Identity identity{firstName.toStdString(), lastName.toStdString(), birthDate.toStdString()};
    storage_.submit<Result<storage::PatientRecord>>(
        [source, identity](StorageContext& c) -> Result<storage::PatientRecord> {
            // Without an open store, the reason it could not be opened becomes the failure, in the
            // key and "detail" form that failureDetail joins.
            if (c.store == nullptr) return Failure{c.openError.toStdString(), {{"detail", c.openDetail.toStdString()}}};
            return c.store->duplicateRecord(*source, identity);
        },
        this, [this](Result<storage::PatientRecord> copy) {
            if (!copy.ok()) {
                const QString detail = failureDetail(copy.failure());
                qWarning().noquote() << "Duplication du dossier impossible :" << detail;
                journal::report(QStringLiteral("erreur"), QStringLiteral("duplication-dossier: ") + detail);
                // The form is released with its fields untouched, so the user can try again. The
                // dialog is tested once more because it may have gone while the copy was being
                // made.
                if (dialog_) dialog_->setBusy(false);
                alert(tx("dossier.dupliquer.echec"));
                return;
            }
            const QString id = qs(copy.value().id);
            if (dialog_) dialog_->dismiss();
            emit duplicated(id);
            // Opening the copy is the last step, after the form is dismissed and listeners have
            // the new id.
            if (openRecord_) openRecord_(id);
        });
}

// --- Half-sibling connectors --------------------------------------------------------------------

void FileActions::onLinkSiblings() {
    if (!document_.loaded() || linkingSiblings_) return;
    genogram::document::IdCounter ids(document_.nextId());
    // This first plan only tells whether there is anything to link and whether links would go.
    // Nothing is committed from it, and its counter is dropped with it.
    const auto planned = genogram::document::linkHalfSiblings(document_.nodes(), document_.edges(), ids);
    if (planned.newEdges.empty()) {
        alert(tx("canevas.info.aucuneDemiFratrie"));
        emit siblingsFinished();
        return;
    }
    if (planned.retirees.empty()) {
        // With nothing to remove no copy is needed, and false has no effect: finishSiblings reads
        // it only when links are removed.
        finishSiblings(false);
        return;
    }
    // Links are about to go: a copy of the record as it is comes first.
    linkingSiblings_ = true;
    const std::int64_t stamp = now();
    auto record = std::make_shared<const storage::PatientRecord>(document_.recordToSave());
    saveTextFile([record, stamp] { return storage::plainBackupText(*record, stamp); }, qs(safetyCopyName(stamp)),
                 tx("app.migration.dialogue"), [this](bool written) {
                     linkingSiblings_ = false;
                     // The linking goes ahead even if the copy was cancelled or failed; the
                     // closing message then says that there is none.
                     finishSiblings(written);
                 });
}

void FileActions::finishSiblings(bool copyWritten) {
    // The document may have changed while the copy was being saved: what is
    // connected is worked out again on the document as it is now.
    genogram::document::IdCounter ids(document_.nextId());
    const auto result = genogram::document::linkHalfSiblings(document_.nodes(), document_.edges(), ids);
    // Edits made during the save may have left nothing to connect, so the check is repeated on the
    // fresh result.
    if (result.newEdges.empty()) {
        alert(tx("canevas.info.aucuneDemiFratrie"));
        emit siblingsFinished();
        return;
    }
    const bool removes = !result.retirees.empty();
    if (removes) {
        Json kept = Json::array();
        for (const auto& k : result.conservees) kept.push_back(Json{{"id", k.id}, {"motif", k.motif}});
        Json report = Json::object();
        report["date"] = genogram::support::formatIsoTime(now());
        report["patientId"] = document_.record().id;
        // Both counts and the list of kept links are stored: three links removed and one kept
        // gives retires 3, conserves 1 and a single id with its motif in conservees.
        report["retires"] = result.retirees.size();
        report["conserves"] = result.conservees.size();
        report["conservees"] = std::move(kept);
        // The report is queued on the side: if it cannot be stored, that is logged, and the change
        // below is made all the same.
        storage_.submit<std::optional<std::string>>(
            [report = std::move(report)](StorageContext& c) -> std::optional<std::string> {
                if (c.store == nullptr) return c.openError.toStdString();
                auto stored = c.store->putSetting(storage::kSettingSiblingMigration, report);
                if (stored.ok()) return std::nullopt;
                return failureDetail(stored.failure()).toStdString();
            },
            this, [](std::optional<std::string> error) {
                if (!error) return;
                qWarning().noquote() << "Enregistrement du journal de migration impossible :" << qs(*error);
                journal::report(QStringLiteral("erreur"), QStringLiteral("journal-migration-fratrie: ") + qs(*error));
            });
    }
    // Added and removed links travel in one change, so the document gets them in a single commit,
    // together with the counter that numbered the new ones.
    genogram::document::Change change;
    change.newEdges = result.newEdges;
    change.removedEdgeIds = result.retirees;
    document_.commitChange(change, ids);
    // When links were only added, no message is shown.
    if (removes) {
        QString text = tx("app.migration.remplaces", {{"retires", std::to_string(result.retirees.size())},
                                                      {"nouveaux", std::to_string(result.newEdges.size())}});
        // Only a copy really written is announced as such.
        text += QStringLiteral("\n\n") + tx(copyWritten ? "app.migration.sauvegarde" : "app.migration.sansSauvegarde");
        if (!result.conservees.empty()) {
            text += QStringLiteral("\n\n") +
                    tx("app.migration.conserves", {{"n", std::to_string(result.conservees.size())}});
        }
        alert(text);
    }
    emit siblingsFinished();
}

}  // namespace duradozedi::editor
