/*
 * Replaces the open genogram with the one read from a backup file. onImport picks the path and
 * hands it to onImportFile, which starts the read with two callbacks: one switches the wait
 * cursor, the other receives the ending and chooses between an alert, a confirmation and the
 * replacement. While the action lives, a started import finishes through end, which releases the
 * cursor and the busy flag before emitting finished.
 */
#include "editor/files/import_action.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>

#include "editor/editor_document.h"
#include "services/backup_reading.h"
#include "services/file_dialogs.h"
#include "storage/backup_import.h"
#include "ui/ui.h"

namespace duradozedi::editor {

using genogram::storage::BackupReader;

ImportAction::ImportAction(EditorDocument& document, StorageService& storage, QWidget* host)
    : QObject(host), document_(&document), storage_(storage), host_(host) {
    setObjectName(QStringLiteral("importerDossier"));
}

// The override cursor belongs to the application, so it would outlast the action if a read were
// still running.
ImportAction::~ImportAction() {
    setWaiting(false);
}

void ImportAction::onImport() {
    if (busy_ || !host_)
        return;
    QPointer<ImportAction> self(this);
    const QString path = askOpenPath(host_->window(), tx("actions.importer"),
                                     tx("natif.filtre") + QStringLiteral(" (*.json)"));
    if (!self || path.isEmpty())
        return;
    onImportFile(path);
}

void ImportAction::onImportFile(const QString& path) {
    // Before the record is loaded there is nothing to replace yet: its loading would undo the
    // import.
    if (busy_ || !host_ || !document_ || !document_->loaded())
        return;
    setBusy(true);
    const genogram::storage::BackupReadOptions options{BackupReader::import,
                                                       genogram::document::kMaxImportBytes, 0};
    QPointer<ImportAction> self(this);
    readBackupFile(
        storage_, host_, path, options,
        [self](bool working) {
            if (self)
                self->setWaiting(working);
        },
        [self](BackupReadingEnd ending) {
            if (!self)
                return;
            // With the document or the window gone there is nothing to replace, yet end must still
            // run, or busy_ would refuse the next import.
            if (!self->document_ || !self->host_)
                return self->end(false);
            switch (ending.kind) {
                case BackupReadingEnd::Kind::declined:
                    return self->end(false);
                case BackupReadingEnd::Kind::refused:
                    if (ending.unreadable)
                        qWarning().noquote() << "Import impossible :" << ending.detail;
                    showAlert(self->host_->window(), ending.message);
                    return self->end(false);
                case BackupReadingEnd::Kind::accepted:
                    break;
            }
            auto reading = ending.reading;
            // This may run later, from the confirmation's answer, so it tests self and the
            // document again. The read document is moved out, so one reading serves for one
            // replacement.
            const auto replace = [self, reading] {
                if (!self)
                    return;
                if (!self->document_)
                    return self->end(false);
                auto& read = reading->result();
                self->document_->replaceGenogram(std::move(*read.document));
                read = {};
                self->end(true);
            };
            // A record that holds only its index person loses nothing worth a question.
            const int persons = self->document_->personCount();
            // One person without links is replaced at once; one person with a link, or two
            // persons, brings the question with the number of persons.
            if (persons <= 1 && self->document_->edges().empty())
                return replace();
            askConfirmation(self->host_->window(),
                            tx("imports.remplaceTout", {{"n", double(persons)}}),
                            [self, replace](bool yes) {
                                if (!self)
                                    return;
                                if (yes)
                                    replace();
                                else
                                    self->end(false);
                            });
        });
}

void ImportAction::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    emit busyChanged(busy);
}

// Override cursors stack, and each one set needs its own restore. The flag keeps them paired: a
// repeated call with the same value neither pushes nor pops.
void ImportAction::setWaiting(bool waiting) {
    if (waiting_ == waiting)
        return;
    waiting_ = waiting;
    if (waiting)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ImportAction::end(bool imported) {
    setWaiting(false);
    setBusy(false);
    emit finished(imported);
}

}  // namespace duradozedi::editor
