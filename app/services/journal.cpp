/*
 * Collects failure reports in the key-value store given to install and writes them out as a text
 * file on request. While an application object exists, report brings entries to its thread, so
 * that several threads do not write to the store at once. Application::notify adds the exceptions
 * that escape an event handler, worded by describeException.
 */
#include "services/journal.h"

#include <QPointer>
#include <QSysInfo>
#include <QThread>

#include <nlohmann/json.hpp>
#include <new>
#include <typeinfo>

#include "services/file_commands.h"
#include "services/file_dialogs.h"
#include "ui/ui.h"

namespace duradozedi::journal {

namespace {
genogram::support::KeyValueStore* gStore = nullptr;
}

void install(genogram::support::KeyValueStore* store) { gStore = store; }

void report(const QString& type, const QString& message, const QString& stack) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The texts are captured by value because the caller has moved on when this runs. The
        // second call finds itself on the application's thread and goes straight to the store.
        QMetaObject::invokeMethod(app, [type, message, stack] { report(type, message, stack); },
                                  Qt::QueuedConnection);
        return;
    }
    if (!gStore) return;
    genogram::screens::addJournalEntry(
        *gStore, {type.toStdString(), message.toStdString(), stack.toStdString(), std::nullopt});
}

// With where "copie", key "err.x" and a detail "disk full", the entry reads "copie: err.x (disk
// full)"; other parameters are left out.
void reportFailure(const QString& where, const genogram::Failure& failure) {
    QString text = where + QStringLiteral(": ") + QString::fromStdString(failure.key);
    for (const auto& [k, v] : failure.params) {
        if (k == "detail") text += QStringLiteral(" (") + QString::fromStdString(v) + QLatin1Char(')');
    }
    report(QStringLiteral("erreur"), text);
}

std::vector<genogram::screens::JournalEntry> entries() {
    if (!gStore) return {};
    return genogram::screens::readJournal(*gStore);
}

void clear() {
    if (gStore) genogram::screens::clearJournal(*gStore);
}

QString agent() {
    return QStringLiteral("Duradozedi/%1 (Qt %2; %3)")
        .arg(QString::fromUtf8(genogram::screens::kProgramVersion.data(),
                               qsizetype(genogram::screens::kProgramVersion.size())),
             QString::fromLatin1(qVersion()), QSysInfo::prettyProductName());
}

void download(QWidget* parent) {
    // Taken before the dialog opens, so entries added while it is open are not in the file.
    const QString text = qs(genogram::screens::journalText(entries(), agent().toStdString()));
    const QString name = qs(genogram::screens::journalFileName(genogram::support::nowMillis()));
    // The dialog runs its own event loop, during which the parent may be destroyed; the alert is
    // then skipped.
    QPointer<QWidget> guard(parent);
    const QString path = askSavePath(parent, tx("erreur.journal"), name, QStringLiteral("*.txt"));
    if (path.isEmpty()) return;
    if (const auto error = ecrireFichierTexte(path, text)) {
        qWarning().noquote() << "Enregistrement du journal impossible :" << *error;
        if (guard) showAlert(guard, tx("canevas.err.enregistrement", {{"motif", error->toStdString()}}));
    }
}

QString describeException(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("mémoire épuisée");
    // A nlohmann error is reduced to its number: a syntax error gives "JSON : erreur 101".
    if (const auto* j = dynamic_cast<const nlohmann::json::exception*>(&e)) {
        return QStringLiteral("JSON : erreur %1").arg(j->id);
    }
    return QStringLiteral("exception %1 : %2")
        .arg(QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what()).left(200));
}

}  // namespace duradozedi::journal

namespace duradozedi {

// Qt does not support exceptions passing through its event loop, so they stop here and the event
// counts as not handled.
bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString message = journal::describeException(e);
        qWarning().noquote() << "Erreur non rattrapée :" << message;
        journal::report(QStringLiteral("erreur"), message);
    } catch (...) {
        qWarning().noquote() << "Erreur non rattrapée : exception inconnue";
        journal::report(QStringLiteral("erreur"), QStringLiteral("exception inconnue"));
    }
    return false;
}

}  // namespace duradozedi
