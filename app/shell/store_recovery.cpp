/*
 * Finds out what is wrong with the record store, picks a safety copy that could mend it, and puts
 * that copy in place once the user agrees. inspectStore only reads and fills a StoreState;
 * offerStoreCopy takes that state, journals it and asks. Work that touches the store is handed to
 * StorageService::submit with a StorageContext, while a QPointer on the host widget tells whether
 * it is still there when an answer or result arrives. Separately, takeDailyStoreCopy makes the
 * copies of an unlocked store.
 */
#include "shell/store_recovery.h"

#include <QDate>

#include "services/journal.h"
#include "storage/storage_errors.h"
#include "ui/ui.h"

namespace duradozedi {

using genogram::Failure;
using genogram::Result;
namespace storage = genogram::storage;

namespace {

// Mends a lost configuration in the open store itself, through takeConfigurationFrom, whereas the
// other offer goes through restoreCopy. `copy` and `done` are captured by value, so neither lambda
// depends on the caller's StoreState.
void offerConfiguration(QWidget* host, StorageService& storageService, const storage::StoreCopy& copy,
                        std::function<void(bool)> done) {
    const QDate day = QDate::fromString(QString::fromStdString(copy.day), Qt::ISODate);
    QPointer<QWidget> guard(host);
    askConfirmation(host, tx("stockage.configuration.copie", {{"date", longDate(day).toStdString()}}),
                    [guard, &storageService, copy, done = std::move(done)](bool yes) {
                        // A host destroyed while the question was open counts as a refusal, since
                        // it is also the context given to submit.
                        if (!yes || !guard) {
                            done(false);
                            return;
                        }
                        storageService.submit<Result<genogram::Done>>(
                            [copy](StorageContext& c) -> Result<genogram::Done> {
                                if (c.store == nullptr) return Failure{"stockage.copie.echec", {}};
                                return storage::takeConfigurationFrom(c.store->database(), copy);
                            },
                            guard.data(), [guard, done](Result<genogram::Done> taken) {
                                // The failure is journalled and `done(false)` called with or
                                // without the host; only the alert needs its window.
                                if (!taken.ok()) {
                                    journal::reportFailure(QStringLiteral("configuration-depuis-copie"), taken.failure());
                                    if (guard) showAlert(guard->window(), tx("stockage.copie.echec"));
                                    done(false);
                                    return;
                                }
                                journal::report(QStringLiteral("erreur"),
                                                QStringLiteral("coffre-configuration-remise-depuis-copie"));
                                done(true);
                            });
                    });
}

}  // namespace

// The verdicts are settled in order: damage, then a lost configuration, then an emptied store. A
// store that is null for a reason other than kStoreDamaged is not flagged here.
StoreState inspectStore(StorageContext& c, bool listingFailed, std::optional<Result<bool>> vaultExists) {
    StoreState state;
    state.damaged = c.openError == QLatin1String(storage::kStoreDamaged.data());
    bool emptyStore = false;
    if (c.store != nullptr) {
        // The check runs only after a failed listing, so a normal inspection doesn't pay for it.
        if (listingFailed && !c.store->database().quickCheck()) state.damaged = true;
        if (c.vault != nullptr) {
            try {
                const Result<bool> exists = vaultExists ? std::move(*vaultExists) : c.vault->vaultExists();
                storage::Statement count(c.store->database(), "SELECT EXISTS (SELECT 1 FROM patients)");
                // Empty means no vault and no row in patients. If the vault's existence could not
                // be read, the store counts neither as empty nor as having lost its configuration.
                emptyStore = exists.ok() && !exists.value() && count.step() && count.integer(0) == 0;
                if (!state.damaged && exists.ok() && !exists.value() && !emptyStore) {
                    state.configurationLost = storage::vaultConfigurationLost(c.store->database());
                }
            } catch (const storage::DatabaseError&) {
                state.damaged = true;  // not even the list of ids can be read
            }
        }
    }
    // Set only inside the block above where c.store is non-null, so the dereference holds. `copy`
    // may stay empty, a case offerStoreCopy handles.
    if (state.configurationLost) {
        state.copy = storage::copyForConfiguration(c.store->database());
        return state;
    }
    if (!state.damaged && !emptyStore) return state;
    // Takes the first copy that qualifies, so the order of soundCopies decides. A copy with 12
    // records and no vault serves a damaged store but is passed over for an emptied one.
    for (const auto& copy : storage::soundCopies(c.databasePath)) {
        // Only a copy holding records is worth going back to; an emptied
        // store also needs the copy's vault.
        if (copy.records == 0 || (!state.damaged && !copy.vault)) continue;
        state.copy = copy;
        break;
    }
    // An empty store with no suitable copy, such as one never used, is not reported as emptied.
    state.emptied = !state.damaged && state.copy.has_value();
    // Names can be read only with the session's key; without it the question is asked without
    // them.
    if (state.copy && c.session != nullptr && c.session->hasKey()) {
        for (const auto& r : storage::copyRecords(*state.copy, *c.session)) {
            std::string name = r.firstName;
            if (!r.lastName.empty()) name += (name.empty() ? "" : " ") + r.lastName;
            state.names.push_back(name);
        }
    }
    return state;
}

void offerStoreCopy(QWidget* host, StorageService& storageService, const StoreState& state,
                    std::function<void(bool)> done) {
    if (state.damaged) journal::report(QStringLiteral("erreur"), QStringLiteral("stockage-endommage"));
    if (state.emptied) journal::report(QStringLiteral("erreur"), QStringLiteral("stockage-vide-copie-disponible"));
    if (state.configurationLost) {
        journal::report(QStringLiteral("erreur"), state.copy ? QStringLiteral("coffre-configuration-absente-copie-disponible")
                                                             : QStringLiteral("coffre-configuration-absente"));
        // The one state that needs attention yet is told without a copy to offer.
        if (!state.copy) {
            // Creating a vault could never take these records: say so.
            showAlert(host->window(), tx("stockage.configuration.perdue"));
            done(false);
            return;
        }
        offerConfiguration(host, storageService, *state.copy, std::move(done));
        return;
    }
    if (!state.offer()) {
        done(false);
        return;
    }
    const auto& copy = *state.copy;
    QString list;
    if (!state.names.empty()) {
        QStringList shown;
        // At most six names are shown: eight records give six names and then ", …".
        for (std::size_t i = 0; i < state.names.size() && i < 6; ++i) shown << qs(state.names[i]);
        list = QStringLiteral(" : ") + shown.join(QStringLiteral(", "));
        if (state.names.size() > 6) list += QStringLiteral(", …");
    }
    const QDate day = QDate::fromString(QString::fromStdString(copy.day), Qt::ISODate);
    const QString question = tx(state.damaged ? "stockage.copie.endommage" : "stockage.copie.vide",
                                {{"n", copy.records}, {"date", longDate(day).toStdString()}, {"liste", list.toStdString()}});
    QPointer<QWidget> guard(host);
    askConfirmation(host, question, [guard, &storageService, copy, done = std::move(done)](bool yes) {
        if (!yes || !guard) {
            done(false);
            return;
        }
        storageService.submit<Result<genogram::Done>>(
            [copy](StorageContext& c) -> Result<genogram::Done> {
                // Doesn't require c.store, so a store too damaged to open can still be replaced.
                if (!c.restoreCopy) return Failure{"stockage.copie.echec", {}};
                return c.restoreCopy(copy);
            },
            guard.data(), [guard, done](Result<genogram::Done> restored) {
                if (!restored.ok()) {
                    journal::reportFailure(QStringLiteral("retour-copie"), restored.failure());
                    if (guard) showAlert(guard->window(), tx("stockage.copie.echec"));
                    done(false);
                    return;
                }
                journal::report(QStringLiteral("erreur"), QStringLiteral("stockage-remis-depuis-copie"));
                done(true);
            });
    });
}

// The day is fixed before the work is queued, so a wait past midnight doesn't change it.
void takeDailyStoreCopy(StorageService& storageService, QObject* context) {
    const std::string day = QDate::currentDate().toString(Qt::ISODate).toStdString();
    storageService.submit<Result<bool>>(
        [day](StorageContext& c) -> Result<bool> {
            // Only an open vault's store is copied: its records are all sealed.
            if (c.store == nullptr || c.session == nullptr || !c.session->hasKey()) return false;
            return storage::takeDailyCopy(c.store->database(), day);
        },
        context, [](Result<bool> taken) {
            // A false result, as when the vault is locked, is not a failure and leaves no trace in
            // the journal.
            if (!taken.ok()) journal::reportFailure(QStringLiteral("copie-de-securite"), taken.failure());
        });
}

}  // namespace duradozedi
