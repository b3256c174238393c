/*
 * Runs one backup reading as a chain of callbacks. readBackupFile builds a shared Reading, run
 * loads and reads the file on the storage thread, then afterRead either asks for a password and
 * runs again or lets walk put the questions. Each reported end goes through finish. The import's
 * result is what the steps pass on: the storage job fills it, and the GUI side looks at it once
 * that job's answer is back.
 */
#include "services/backup_reading.h"

#include <QFile>
#include <QPointer>
#include <QWidget>

#include <openssl/crypto.h>

#include "services/storage_service.h"
#include "ui/ui.h"

namespace duradozedi {

using genogram::storage::BackupImport;
using genogram::storage::BackupRead;
using genogram::storage::BackupStep;

namespace {

// Shared by the callback of whichever step is pending, so it lives as long as one of them does.
// `storage` is a plain reference and must outlive it; `host` turns null when the widget is
// destroyed.
struct Reading {
    StorageService& storage;
    QPointer<QWidget> host;
    std::shared_ptr<BackupImport> import;
    std::function<void(bool)> busy;
    std::function<void(BackupReadingEnd)> done;
};
using ReadingPtr = std::shared_ptr<Reading>;

QString text(const genogram::Failure& f) {
    genogram::i18n::Params params;
    for (const auto& [name, value] : f.params)
        params.emplace_back(name, value);
    return tx(f.key, params);
}

void finish(const ReadingPtr& r, BackupReadingEnd end) {
    if (!r->host)
        return;
    r->busy(false);
    end.reading = r->import;
    r->done(std::move(end));
}

// Called once the result holds a refusal, since refusal() is dereferenced here.
void refuse(const ReadingPtr& r) {
    const BackupRead& read = r->import->result();
    BackupReadingEnd end;
    end.kind = BackupReadingEnd::Kind::refused;
    end.message = text(*read.refusal());
    end.unreadable = read.unreadable(r->import->options().reader);
    end.detail = QString::fromStdString(read.detail);
    finish(r, std::move(end));
}

// The steps in order: each question waits for its answer, a refusal ends.
void walk(const ReadingPtr& r, std::size_t index) {
    if (!r->host)
        return;
    const BackupRead& read = r->import->result();
    // With two questions, indexes 0 and 1 ask and index 2 accepts; a reading without steps is
    // accepted at once.
    if (index == read.steps.size()) {
        finish(r, {BackupReadingEnd::Kind::accepted, nullptr, {}, false, {}});
        return;
    }
    const BackupStep& step = read.steps[index];
    if (step.kind == BackupStep::Kind::refuse)
        return refuse(r);
    r->busy(false);
    askConfirmation(r->host->window(), text(step.text), [r, index](bool yes) {
        if (!r->host)
            return;
        if (yes)
            walk(r, index + 1);
        else
            finish(r, {BackupReadingEnd::Kind::declined, nullptr, {}, false, {}});
    });
}

void run(const ReadingPtr& r, const QString& path, std::optional<std::string> password);

void afterRead(const ReadingPtr& r) {
    if (!r->host)
        return;
    // Checked after every run, so the prompt comes back for as long as the reader still reports
    // that it needs a password.
    if (!r->import->result().needsPassword)
        return walk(r, 0);
    r->busy(false);
    const auto& words = genogram::storage::readerWords(r->import->options().reader);
    askPassword(r->host->window(), tx(words.passwordPrompt), [r](std::optional<QString> password) {
        if (!r->host)
            return;
        if (!password) {
            r->import->result() = genogram::storage::passwordRefused(r->import->options().reader);
            return refuse(r);
        }
        // The empty path makes run skip loadFile and read again what the import has already
        // loaded.
        run(r, {}, password->toStdString());
    });
}

// Loads the file (when a path is given) and reads it on the storage thread.
void run(const ReadingPtr& r, const QString& path, std::optional<std::string> password) {
    r->busy(true);
    const std::string file = path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
    r->storage.submit<bool>(
        [import = r->import, file, password](StorageContext& c) mutable {
            // submit drops `done` when the work throws, which would leave the screen busy with no
            // end reported; a throw therefore becomes an unreadable result here.
            try {
                if (file.empty() || import->loadFile(file)) {
                    static const genogram::storage::VaultSession noVault;
                    import->read(c.session != nullptr ? *c.session : noVault, password);
                }
            } catch (const std::exception& e) {
                import->result() =
                    genogram::storage::unreadableReading(import->options().reader, e.what());
            }
            if (password)
                OPENSSL_cleanse(password->data(), password->size());
            return true;
        },
        r->host, [r](bool) { afterRead(r); });
}

}  // namespace

void readBackupFile(StorageService& storage, QWidget* host, const QString& path,
                    const genogram::storage::BackupReadOptions& options,
                    std::function<void(bool)> busy, std::function<void(BackupReadingEnd)> done) {
    auto r = std::make_shared<Reading>(Reading{
        storage, host, std::make_shared<BackupImport>(options), std::move(busy), std::move(done)});
    // Stopped here because run takes an empty path to mean a file already loaded. `done` is then
    // called before this function returns.
    if (path.isEmpty()) {
        r->import->result() =
            genogram::storage::unreadableReading(options.reader, "aucun fichier choisi");
        return refuse(r);
    }
    run(r, path, std::nullopt);
}

}  // namespace duradozedi
