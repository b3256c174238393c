#include "shell/root.h"

#include "shell/store_recovery.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "editor/editor_document.h"
#include "editor/record_view.h"
#include "shell/guide_dialog.h"
#include "shell/home_screen.h"
#include "shell/tours/tour_overlay.h"
#include "shell/inactivity_lock.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "shell/terms_gate.h"
#include "ui/ui.h"
#include "screens/terms.h"
#include "vault/recovery_code_dialog.h"
#include "vault/vault_screens.h"

namespace duradozedi {

using genogram::Result;

Root::Root(StorageService& storage, genogram::support::KeyValueStore& keyValue, UpdateService& updates,
           InactivityLock& inactivity, QWidget* parent)
    : QWidget(parent), storage_(storage), keyValue_(keyValue), updates_(updates), inactivity_(inactivity) {
    setObjectName(QStringLiteral("racine"));
    activateButtonsWithEnter(this);
    guardWheelEverywhere(this);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    termsNeeded_ = genogram::screens::termsNeeded(keyValue_);
    connect(&inactivity_, &InactivityLock::lockDue, this, [this] { lockNow(); });
    qApp->installEventFilter(this);
    render();
    start();
}

void Root::start() {
    struct Facts {
        bool exists = true;  // a failed read counts as a vault: never fail open
        bool hasKey = false;
        std::optional<int> delay;
        std::optional<std::string> failure;
        StoreState store;
    };
    storage_.submit<Facts>(
        [](StorageContext& c) {
            Facts f;
            if (c.store) {
                // Rows in clear planted beside the vault's are refused, and journalled.
                c.store->setForeignRowReport([](std::string_view what) {
                    journal::report(QStringLiteral("erreur"),
                                    QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())));
                });
            }
            std::optional<genogram::Result<bool>> exists;
            if (c.vault && c.store) exists = c.vault->vaultExists();
            // A store that cannot be opened, whose vault settings cannot be
            // read (then its own check runs: it may be damaged), or that was
            // found emptied: the newest sound copy may take its place.
            f.store = inspectStore(c, !exists || !exists->ok(), exists);
            if (!c.vault || !c.store) {
                f.failure = c.openError.toStdString();
                return f;
            }
            if (exists->ok()) f.exists = exists->value();
            else f.failure = exists->failure().key;
            f.hasKey = c.session->hasKey();
            auto delay = c.store->getSetting(genogram::storage::kSettingAutoLock);
            if (delay.ok() && delay.value() && delay.value()->is_number()) f.delay = delay.value()->get<int>();
            return f;
        },
        this, [this](Facts f) {
            if (f.store.needsAttention()) {
                offerStoreCopy(this, storage_, f.store, [this, f](bool restored) {
                    if (restored) {
                        start();  // the copy is the store now: read it again
                    } else {
                        settle(f.exists, f.hasKey, f.delay, f.failure);
                    }
                });
                return;
            }
            settle(f.exists, f.hasKey, f.delay, f.failure);
        });
}

void Root::settle(bool exists, bool hasKey, std::optional<int> delay, const std::optional<std::string>& failure) {
    if (failure) {
        qWarning().noquote() << "Lecture du coffre impossible :" << qs(*failure);
        journal::report(QStringLiteral("erreur"), QStringLiteral("lecture-coffre: ") + qs(*failure));
    }
    // The delay is set before the screen, so that opening starts the count with the right value.
    // Zero is passed on as it is and keeps the timer stopped.
    inactivity_.setDelayMinutes(delay.value_or(15));
    setScreen(!exists ? Screen::setup : hasKey ? Screen::open : Screen::locked);
}

// Leaving open drops the chosen record, so a later unlock lands on the home screen. The error is
// cleared too, because buildPage would show it ahead of the new screen.
void Root::setScreen(Screen screen) {
    screen_ = screen;
    if (screen != Screen::open) recordId_.clear();
    errorMessage_.clear();
    inactivity_.setActive(screen_ == Screen::open);
    render();
}

void Root::openRecord(const QString& id) {
    if (screen_ != Screen::open) return;
    recordId_ = id;
    errorMessage_.clear();
    render();
}

// The screen value is left alone: open with an empty id makes buildPage return the home screen.
void Root::closeRecord() {
    recordId_.clear();
    errorMessage_.clear();
    render();
}

void Root::closeDialogs() {
    // Overlays inside the window, then any dialog window (a file chooser's
    // nested loop ends here; its caller finds its screen gone and stops).
    for (ModalOverlay* overlay : window()->findChildren<ModalOverlay*>()) overlay->deleteLater();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    }
}

void Root::lockNow() {
    if (screen_ != Screen::open) return;
    inactivity_.setActive(false);
    // A backup copy still waiting goes out now, queued before the key is
    // forgotten (it is sealed already).
    if (auto* view = qobject_cast<RecordView*>(page_.data())) view->flushBackup();
    closeDialogs();
    forgetCopiedRecoveryCode();
    recordId_.clear();
    QPointer<QWidget> record = qobject_cast<RecordView*>(page_.data());
    // The storage thread runs work in order: the record's queued saves finish
    // under the key before it is forgotten.
    storage_.submit<int>(
        [](StorageContext& c) {
            if (c.vault) c.vault->lockVault();
            return 0;
        },
        this, [](int) {});
    setScreen(Screen::locked);
    // The open record (its document, its undo steps) goes with the key, not
    // at the next turn of the event loop. Only when no menu or dialog loop
    // runs: the lock then comes from the timer, with none of the record's
    // code under way.
    if (record && QApplication::activePopupWidget() == nullptr && QApplication::activeModalWidget() == nullptr) {
        delete record.data();
    }
}

void Root::startTour(const std::string& section) {
    const tours::Tour* tour = tours::tourFor(section);
    if (tour == nullptr || screen_ != Screen::open || termsNeeded_) return;
    endTour();
    // The guide and the help step aside for the tour.
    for (ModalOverlay* overlay : window()->findChildren<ModalOverlay*>()) {
        if (overlay->isVisible() && (overlay->objectName() == QLatin1String("guide") ||
                                     overlay->objectName() == QLatin1String("aide"))) {
            overlay->dismiss();
        }
    }
    if (tour->screen == tours::TourScreen::accueil && !recordId_.isEmpty()) closeRecord();
    // A tour played in a record plays on the example: it is opened first
    // (found again, or made once), and the tour waits for it, saying so.
    if (tour->screen == tours::TourScreen::dossier) {
        auto* view = qobject_cast<RecordView*>(page_.data());
        const bool onExample = view != nullptr && view->loaded() && view->document().record().exemple.value_or(false);
        if (!onExample) {
            if (!recordId_.isEmpty()) closeRecord();
            if (auto* home = qobject_cast<HomeScreen*>(page_.data())) home->openExample();
        }
    }
    tour_ = tours::RunningTour{section, 0};
    tourOverlay_ = new tours::TourOverlay(this, *tour_, [this](std::optional<int> step) {
        if (step && tour_) {
            tour_->step = *step;
            return;
        }
        endTour();
    });
}

void Root::endTour() {
    tour_.reset();
    if (tourOverlay_) tourOverlay_->deleteLater();
    tourOverlay_ = nullptr;
}

bool Root::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
        static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier) {
        return QWidget::eventFilter(watched, event);
    }
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || target->window() != window() || screen_ != Screen::open || termsNeeded_ ||
        QApplication::activeModalWidget() != nullptr) {
        return QWidget::eventFilter(watched, event);
    }
    for (ModalOverlay* overlay : window()->findChildren<ModalOverlay*>()) {
        if (overlay->isVisible()) return true;  // one layer at a time
    }
    if (auto* view = qobject_cast<RecordView*>(page_.data())) {
        view->openHelp();
        return true;
    }
    if (auto* home = qobject_cast<HomeScreen*>(page_.data())) {
        home->discover();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Root::showDisplayError(const QString& message, const QString& trace) {
    qWarning().noquote() << "Erreur de rendu :" << message;
    journal::report(QStringLiteral("rendu"), message, trace);
    // To buildPage an empty errorMessage_ means no error, so a blank message is given some text.
    errorMessage_ = message.isEmpty() ? QStringLiteral("Erreur sans message") : message;
    render();
}

QWidget* Root::buildPage() {
    if (termsNeeded_) {
        return new TermsGate([this] {
            genogram::screens::acceptTerms(keyValue_, genogram::support::nowMillis());
            termsNeeded_ = false;
            render();
                });
    }
    if (!errorMessage_.isEmpty()) {
        return makeErrorScreen(nullptr, errorMessage_, [this] {
            // Back to the records list; the stored record is untouched.
            closeRecord();
        });
    }
    switch (screen_) {
        case Screen::checking: {
            auto* page = new QWidget();
            page->setObjectName(QStringLiteral("chargement"));
            auto* layout = new QVBoxLayout(page);
            auto* text = plainLabel(page, QStringLiteral("font-size: 16px; color: #6b7280;"));
            text->setAlignment(Qt::AlignCenter);
            text->setText(tx("commun.chargement"));
            onLanguageChange(text, [text] { text->setText(tx("commun.chargement")); });
            layout->addWidget(text);
            return page;
        }
        case Screen::setup:
            return new VaultSetupScreen(storage_, [this] { setScreen(Screen::open); });
        case Screen::locked:
            return new LockScreen(storage_, [this] { setScreen(Screen::open); });
        case Screen::open:
            if (!recordId_.isEmpty()) {
                // A view already replaced (its answer came late) has no say.
                auto view = std::make_shared<QPointer<QWidget>>();
                auto* record = new RecordView(
                    storage_, recordId_,
                    [this, view] {
                        if (page_ == *view) closeRecord();
                    },
                    [this, view](const QString& message) {
                        if (page_ == *view) showDisplayError(message, QStringLiteral("Root > RecordView"));
                    },
                    nullptr,
                    [this, view](const QString& id) {
                        if (page_ == *view) openRecord(id);
                    });
                *view = record;
                return record;
            }
            return new HomeScreen(storage_, keyValue_, updates_,
                                  HomeActions{[this](const QString& id) { openRecord(id); }, [this] { lockNow(); },
                                              [this](int minutes) { inactivity_.setDelayMinutes(minutes); },
                                              [this] {
                                                  // A safety copy took the store's place, locked.
                                                  recordId_.clear();
                                                  start();
                                              }});
    }
    return new QWidget();
}

void Root::render() {
    // The terms gate stays as it is while the state below it changes: the
    // user keeps their place and their tick.
    if (termsNeeded_ && qobject_cast<TermsGate*>(page_.data()) != nullptr) return;
    QWidget* next = nullptr;
    try {
        next = buildPage();
    } catch (const std::exception& e) {
        const QString message = journal::describeException(e);
        qWarning().noquote() << "Erreur de rendu :" << message;
        journal::report(QStringLiteral("rendu"), message, QStringLiteral("Root"));
        errorMessage_ = message;
        next = makeErrorScreen(nullptr, message, [this] {
            errorMessage_.clear();
            render();
        });
    }
    if (page_) {
        stack_->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    page_ = next;
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    // The guides opened in this window offer the tours.
    setWindowTourAction(window(), [this](const std::string& section) { startTour(section); });
    // A tour shows only over the home screen or a record; it stays above the new screen.
    if (tourOverlay_) {
        if (screen_ != Screen::open || termsNeeded_ || !errorMessage_.isEmpty()) endTour();
        else tourOverlay_->restack();
    }
    // The new screen's first field gets the focus.
    if (QWidget* proxy = next->focusProxy()) proxy->setFocus();
    else next->setFocus();
}

// Where the page leads is left to onReturn; an empty function leaves the return button without
// effect. With a null parent, the page gets one when render adds it to the stack.
QWidget* makeErrorScreen(QWidget* parent, const QString& message, std::function<void()> onReturn) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("erreur"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addStretch();
    auto* column = makeWrapCard(page, 520);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    auto* title = plainLabel(column, QStringLiteral("font-size: 20px; font-weight: 700; color: #1f2937;"));
    auto* body = plainLabel(column, QStringLiteral("font-size: 14px; color: #6b7280;"));

    auto* detail = plainLabel(column, QStringLiteral("font-family: monospace; font-size: 12px; color: #4b5563;"));
    detail->setText(message);
    auto* back = makeButton(column, ButtonKind::primary);
    back->setObjectName(QStringLiteral("retour"));
    auto* download = makeButton(column, ButtonKind::secondary);
    for (QLabel* l : {title, body, detail}) {
        layout->addWidget(l);
        l->setAlignment(Qt::AlignCenter);
    }
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addWidget(download, 0, Qt::AlignHCenter);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    auto retranslate = [=] {
        title->setText(tx("erreur.titre"));
        body->setText(tx("erreur.corps"));
        back->setText(tx("erreur.retour"));
        download->setText(tx("erreur.journal"));
    };
    retranslate();
    onLanguageChange(page, retranslate);
    QObject::connect(back, &QPushButton::clicked, page, [onReturn] {
        if (onReturn) onReturn();
    });
    QObject::connect(download, &QPushButton::clicked, page, [page] { journal::download(page->window()); });
    // render gives the focus to a page's proxy, so the keyboard lands on the return button.
    page->setFocusProxy(back);
    return page;
}

}  // namespace duradozedi
