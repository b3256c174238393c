// The help memo, F1, and the guided tours through the real root, offscreen:
// what opens them, where the focus goes, Escape, the bubble's place, a step
// whose element is not shown, and every tour walked to its end on the
// screens it names. Set DURADOZEDI_SHOTS to a folder to keep pictures.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "editor/canvas/canvas.h"
#include "editor/canvas/halo.h"
#include "editor/editor_document.h"
#include "editor/record_view.h"
#include "host/main_window.h"
#include "i18n/translate.h"
#include "i18n/language.h"
#include "notation/export_drawing.h"
#include "screens/terms.h"
#include "services/journal.h"
#include "services/settings_store.h"
#include "services/storage_service.h"
#include "services/update_service.h"
#include "shell/guide_dialog.h"
#include "shell/help_window.h"
#include "shell/home_screen.h"
#include "shell/inactivity_lock.h"
#include "shell/root.h"
#include "shell/tours/tour_overlay.h"
#include "shell/tours/tours.h"
#include "ui/ui.h"
#include "shots.h"

using namespace duradozedi;
using duradozedi::tours::StepKind;
using duradozedi::tours::TourScreen;

namespace {

// Layers of one name can exist hidden as well as shown, so the search skips those not visible.
// Null therefore means "not on screen now", which lets the tests use the same call to wait for a
// layer to open and to wait for it to close.
ModalOverlay* overlay(QWidget* window, const char* name) {
    for (auto* o : window->findChildren<ModalOverlay*>(QLatin1String(name))) {
        if (o->isVisible()) return o;
    }
    return nullptr;
}

// The key goes to whatever holds the focus at that moment, as a real keyboard's would, so a widget
// must have the focus when this is called.
void escape() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }

}  // namespace

// One window, one vault and one example record serve the whole run. Qt Test calls the private
// slots in the order they are declared, so a test inherits the page, selection and window size the
// previous one left; most begin with openRecord() or goHome() and reset what they depend on.
// Storage, page changes and the tour's overlay settle through the event loop, hence the many QTRY
// waits where a plain check would look too early.
class HelpTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Members are destroyed in reverse order of declaration, so the window goes before the four
    // services it was given by reference, and the temporary folder goes last.
    std::unique_ptr<SettingsStore> keyValue_;
    std::unique_ptr<StorageService> storage_;
    std::unique_ptr<UpdateService> updates_;
    std::unique_ptr<InactivityLock> inactivity_;
    std::unique_ptr<MainWindow> window_;
    // Id of the record flagged as the example in initTestCase(). Tours of a record play on it, and
    // openRecord() brings it back.
    QString recordId_;

    Root* root() { return window_->root(); }
    // Null whenever the current page is not a record, the home screen included. It is looked up
    // afresh at each call because changing page replaces the view, so a pointer kept across
    // goHome() would no longer do.
    RecordView* view() { return qobject_cast<RecordView*>(root()->currentPage()); }

    // Does not reopen the example if it is already the open record, so its selection, open card
    // and pan survive from the previous test; a test that needs a clean start must reset them
    // itself.
    void openRecord() {
        if (root()->openRecordId() != recordId_) root()->openRecord(recordId_);
        QTRY_VERIFY_WITH_TIMEOUT(view() != nullptr && view()->loaded() && view()->canvas()->isVisible(), 20000);
        // A visible canvas is not enough: the tests press and measure the index person, so this
        // waits until that node has a place in the view.
        QTRY_VERIFY(view()->canvas()->nodeViewRect("patient").has_value());
    }
    // Waits for the page itself to change, since callers go on at once to use the home screen or
    // to rely on view() being null.
    void goHome() {
        root()->closeRecord();
        QTRY_VERIFY(qobject_cast<HomeScreen*>(root()->currentPage()) != nullptr);
    }
    void closeLayers() {
        for (auto* o : window_->findChildren<ModalOverlay*>()) {
            if (o->isVisible()) o->dismiss();
        }
        // Lets events queued by the dismissals run now, so that they do not land in the middle of
        // the next step or test.
        QCoreApplication::processEvents();
    }
    // Null when no tour is shown. The overlay goes a little after the tour ends, so
    // root()->runningTour() tells whether a tour is on, and this tells whether its layer still
    // exists.
    tours::TourOverlay* tour() { return root()->tourOverlay(); }

    // A record just opened may still be gliding into view: wait till it rests.
    static void waitStill(editor::GenogramCanvas* canvas) {
        // Starts as an empty rectangle, so the first look at a placed node differs from it and
        // cannot pass. Success needs two successive looks that agree: a node at rest passes on the
        // second, one still gliding keeps failing until it stops.
        QRectF before;
        QTRY_VERIFY([&] {
            const QRectF now = canvas->nodeViewRect("patient").value_or(QRectF());
            const bool still = now == before;
            before = now;
            return still;
        }());
    }

    // Presses the marked element where a person's pointer would: its middle
    // (for the index person, its symbol), on the widget found there.
    void pressMarker(const QString& marker) {
        QWidget* w = tours::markedWidget(root(), marker);
        QVERIFY2(w != nullptr, qPrintable(marker));
        // This marker resolves to the whole canvas, since a person is drawn in the scene and is
        // not a widget. The click has to go to the viewport, at the symbol's own centre and once
        // the view is at rest, or it would land beside the person.
        if (marker == QLatin1String("canevas-patient")) {
            auto* canvas = static_cast<editor::GenogramCanvas*>(w);
            waitStill(canvas);
            QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {},
                              canvas->nodeViewRect("patient")->center().toPoint());
            return;
        }
        // QTest delivers the click straight to the widget it is given, without looking for a child
        // under the pointer. The child at the middle is found by hand, falling back on the marked
        // widget when it has none there.
        QWidget* at = w->childAt(w->rect().center());
        QWidget* target = at != nullptr ? at : w;
        // The point is the marked element's middle put into the target's coordinates. Using the
        // child's own middle instead would press elsewhere when the child is smaller than, or off
        // centre in, its parent.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(w, w->rect().center()));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        keyValue_ = std::make_unique<SettingsStore>(dir_.filePath(QStringLiteral("settings.ini")));
        journal::install(keyValue_.get());
        genogram::i18n::setLanguageStore(nullptr);
        // French unless the environment names another language. Expected texts are read through
        // tx() or translate() in the current language, so the checks are not tied to French.
        genogram::i18n::setLanguage(qEnvironmentVariable("DURADOZEDI_SHOTS_LANG", QStringLiteral("fr")).toStdString());
        qApp->setStyleSheet(applicationStyleSheet());
        // The terms and the welcome flag are written before the window is built on this same
        // store, because the tests expect to arrive directly at the home screen.
        genogram::screens::acceptTerms(*keyValue_, genogram::support::nowMillis());
        keyValue_->set("vuvezoduzo-bienvenue-vue", "1");
        updates_ = std::make_unique<UpdateService>(UpdateConfig{});
        inactivity_ = std::make_unique<InactivityLock>();
        storage_ = std::make_unique<StorageService>(dir_.path());
        // Filled by the reply, which holds it by reference; the wait below keeps this frame alive
        // until the reply has come.
        std::string id;
        storage_->submit<std::string>(
            [](StorageContext& c) {
                (void)c.vault->readVaultConfig();
                // The question mark marks a vault that could not be created. It is told apart from
                // the empty string, which means that no answer has come yet, so a failure shows at
                // once and not after a 20 second timeout.
                if (!c.vault->createVault("correct horse battery", false).ok()) return std::string("?");
                // The tours of a record play on the example: this record stands for it.
                auto made = c.store->createRecord({"Camille", "Exemple", "vers 1980"}).value();
                // The flag is set on the record just created and needs a second save to be stored.
                // aRecordTourOpensTheExample depends on it: it is how the tour finds this record
                // when another one is open.
                made.exemple = true;
                return c.store->saveRecord(made).value().id;
            },
            this, [&id](std::string made) { id = std::move(made); });
        QTRY_VERIFY_WITH_TIMEOUT(!id.empty(), 20000);
        QVERIFY(id != "?");
        recordId_ = QString::fromStdString(id);
        window_ = std::make_unique<MainWindow>(*storage_, *keyValue_, *updates_, *inactivity_);
        // The tests that resize the window put it back to this size, and the pictures are taken at
        // it.
        window_->resize(1280, 800);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The window opens the vault on its own time, so the test waits first for the open state,
        // then for the home page that follows it.
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        QTRY_VERIFY(qobject_cast<HomeScreen*>(root()->currentPage()) != nullptr);
    }

    // The window holds a reference to the storage service, so it must go first; the service in
    // turn goes before the folder its files are in.
    void cleanupTestCase() {
        window_.reset();
        storage_.reset();
    }

    // Qt Test runs this after each test, a failed one included, so a tour or layer left open by a
    // check that stopped halfway does not spoil the next test.
    void cleanup() {
        if (root()->tourOverlay()) root()->endTour();
        closeLayers();
    }

    // A record opened from the home screen gives the keyboard to its drawing,
    // not to the unnamed page that held it while it loaded.
    void aRecordOpensWithTheKeyboardOnTheDrawing() {
        // Going home first makes this a real opening; openRecord() would do nothing if the example
        // were still open from an earlier test.
        goHome();
        root()->openRecord(recordId_);
        QTRY_VERIFY_WITH_TIMEOUT(view() != nullptr && view()->loaded(), 20000);
        // The focus arrives some time after the record reports itself loaded, hence a wait. The
        // cast gives both sides the same type, which QCOMPARE requires.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view()->canvas()));
    }

    void helpButtonAtTheBarsRightEnd() {
        openRecord();
        QPushButton* help = view()->helpButton();
        QCOMPARE(help->accessibleName(), tx("app.aide"));
        // The tooltip is rich text, so the name is looked for in its escaped form; a name with an
        // ampersand or a quote would not match otherwise.
        QVERIFY(help->toolTip().contains(tx("app.aide").toHtmlEscaped()));
        QVERIFY(help->isVisible());
        // Right of every other control of the bar, inside the window.
        for (auto* b : help->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            // Both are direct children of the bar, so their geometries share its coordinates and
            // compare without mapping. The comparison is strict, because QRect::right() is the
            // last pixel inside: two buttons that merely touch still pass, an overlap of one pixel
            // does not.
            if (b != help && b->isVisible()) QVERIFY(b->geometry().right() < help->geometry().left());
        }
        QVERIFY(window_->rect().contains(QRect(help->mapTo(window_.get(), QPoint(0, 0)), help->size())));
    }

    void questionMarkOpensTheHelpAndEscapeGivesTheFocusBack() {
        openRecord();
        QPushButton* help = view()->helpButton();
        // The help is opened from the keyboard with the button focused, so that there is a known
        // widget for the focus to return to at the end.
        help->setFocus();
        QTest::keyClick(help, Qt::Key_Space);
        ModalOverlay* memo = nullptr;
        QTRY_VERIFY((memo = overlay(window_.get(), "aide")) != nullptr);
        QVERIFY(memo->isAncestorOf(QApplication::focusWidget()));
        // Tab keeps to the help, however far it goes.
        for (int i = 0; i < 6; ++i) {
            // The focus is read again on each turn, so each Tab starts from where the last one
            // led. Six presses are meant to carry the focus around, and a single stop outside the
            // memo fails.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(memo->isAncestorOf(QApplication::focusWidget()));
        }
        saveShot(window_.get(), QStringLiteral("aide"));
        escape();
        QTRY_VERIFY(overlay(window_.get(), "aide") == nullptr);
        QCOMPARE(QApplication::focusWidget(), help);
    }

    // Every place Tab stops at in the help and the guide is named for a
    // screen reader; the memo itself takes the keys that read it to the end.
    void everyFocusStopIsNamedAndTheMemoScrollsByKeys() {
        openRecord();
        view()->openHelp();
        ModalOverlay* memo = nullptr;
        QTRY_VERIFY((memo = overlay(window_.get(), "aide")) != nullptr);
        // Asks the accessibility interface, as a screen reader does, and not the widget's own
        // property. A widget without an interface gives an empty name and fails the same check as
        // one left unnamed.
        auto name = [](QWidget* w) {
            auto* iface = QAccessible::queryAccessibleInterface(w);
            return iface ? iface->text(QAccessible::Name) : QString();
        };
        QScrollArea* reading = nullptr;
        for (int i = 0; i < 6; ++i) {
            QWidget* f = QApplication::focusWidget();
            QVERIFY2(!name(f).isEmpty(), f->metaObject()->className());
            // Remembers the scroll area met on the way. That it is found at all proves Tab can
            // reach the text, which is what makes the End and Home keys usable below.
            if (auto* scroll = qobject_cast<QScrollArea*>(f)) reading = scroll;
            QTest::keyClick(f, Qt::Key_Tab);
        }
        QVERIFY(reading != nullptr);
        QCOMPARE(name(reading), tx("aide.titre"));
        reading->setFocus();
        QTest::keyClick(reading, Qt::Key_End);
        QCOMPARE(reading->verticalScrollBar()->value(), reading->verticalScrollBar()->maximum());
        // Without something to scroll, End and Home would both pass with a value of 0 against a
        // maximum of 0; this makes the two key checks mean something.
        QVERIFY(reading->verticalScrollBar()->maximum() > 0);
        QTest::keyClick(reading, Qt::Key_Home);
        QCOMPARE(reading->verticalScrollBar()->value(), 0);
        memo->findChild<QPushButton*>(QStringLiteral("aideGuide"))->click();
        ModalOverlay* guide = nullptr;
        QTRY_VERIFY((guide = overlay(window_.get(), "guide")) != nullptr);
        // Several chapters share this object name and findChild returns the first one it meets, so
        // the guide opens on a section page, which has more stops than its front page.
        guide->findChild<QAbstractButton*>(QStringLiteral("chapitre"))->click();
        for (int i = 0; i < 20; ++i) {
            QWidget* f = QApplication::focusWidget();
            QVERIFY(guide->isAncestorOf(f));
            QVERIFY2(!name(f).isEmpty(), f->metaObject()->className());
            QTest::keyClick(f, Qt::Key_Tab);
        }
        escape();
        QTRY_VERIFY(overlay(window_.get(), "guide") == nullptr);
    }

    void f1OpensTheHelpInARecordAndTheGuideAtHome() {
        openRecord();
        view()->canvas()->setFocus();
        // The widget that really has the focus is kept, and the return is checked against it at
        // the end.
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_F1);
        QTRY_VERIFY(overlay(window_.get(), "aide") != nullptr);
        // A second F1 opens nothing over it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        // Counts hidden layers too, so a second help created behind the first would be caught even
        // if it never became visible.
        QCOMPARE(window_->findChildren<ModalOverlay*>(QStringLiteral("aide")).size(), 1);
        escape();
        QTRY_VERIFY(overlay(window_.get(), "aide") == nullptr);
        QCOMPARE(QApplication::focusWidget(), before);

        goHome();
        // Just after a page change no widget may hold the focus, and QTest needs one to send the
        // key to; the window then takes F1 itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), Qt::Key_F1);
        ModalOverlay* guide = nullptr;
        QTRY_VERIFY((guide = overlay(window_.get(), "guide")) != nullptr);
        // The home screen's guide, as "Découvrir" opens it: with its example.
        auto* example = guide->findChild<QPushButton*>(QStringLiteral("voirExemple"));
        QVERIFY(example && example->isVisible());
        escape();
        QTRY_VERIFY(overlay(window_.get(), "guide") == nullptr);
    }

    void theHelpsListsAndLegendAreTheCataloguesAndTheNotations() {
        openRecord();
        view()->openHelp();
        ModalOverlay* memo = nullptr;
        QTRY_VERIFY((memo = overlay(window_.get(), "aide")) != nullptr);
        std::vector<std::string> shownEntries;
        for (auto* icon : memo->findChildren<LegendIconWidget*>()) {
            shownEntries.push_back(icon->entry());
            // Only a starting value: legendIcon() takes the width by reference and writes the
            // drawing's own. The widget must be that width rounded up, so 41.2 would need 42
            // pixels and would lose its right edge at 41.
            double width = 30;
            (void)genogram::notation::legendIcon(icon->entry(), width);
            QCOMPARE(icon->width(), int(std::ceil(width)));
        }
        // Compares content and order in one go: an entry missing, doubled or moved fails alike.
        QVERIFY(shownEntries == genogram::notation::legendOrder());
        const auto items = memo->findChildren<QLabel*>(QStringLiteral("aideItem"));
        const std::size_t expected = genogram::i18n::numberedTexts("aide.prise").size() +
                                     genogram::i18n::numberedTexts("aide.gestes").size() +
                                     genogram::i18n::numberedTexts("aide.savoir").size();
        QCOMPARE(std::size_t(items.size()), expected);
        // The comparison above takes both sides from the same catalogue, so a line lost there
        // would go unnoticed. The fixed count of 10 + 4 + 5 = 19 catches it, and has to be changed
        // when a line is added or removed.
        QCOMPARE(expected, std::size_t(10 + 4 + 5));
        if (auto* scroll = memo->findChild<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            saveShot(window_.get(), QStringLiteral("aide-legende"));
        }
        // "Guide d'utilisation": the help gives way to the guide.
        auto* guide = memo->findChild<QPushButton*>(QStringLiteral("aideGuide"));
        QVERIFY(guide);
        guide->click();
        // The help has to close as well as the guide open; were it to stay underneath, Escape from
        // the guide would uncover it.
        QTRY_VERIFY(overlay(window_.get(), "aide") == nullptr);
        QTRY_VERIFY(overlay(window_.get(), "guide") != nullptr);
    }

    // The language changed while the help and then the guide are open: every
    // text follows at once, the legend's labels included.
    void theHelpAndTheGuideFollowALanguageChange() {
        openRecord();
        // Kept so that the run's language is put back before the test ends; the later tests share
        // the same process-wide setting.
        const std::string before = genogram::i18n::currentLanguage();
        const std::string other = before == "fr" ? "en" : "fr";
        view()->openHelp();
        ModalOverlay* memo = nullptr;
        QTRY_VERIFY((memo = overlay(window_.get(), "aide")) != nullptr);
        auto texts = [](QWidget* w) {
            QStringList out;
            for (auto* l : w->findChildren<QLabel*>()) {
                // isVisibleTo(w) asks whether the label would show whenever w does. Text scrolled
                // out of the panel therefore counts, while a label hidden on purpose does not.
                if (l->isVisibleTo(w) && !l->text().isEmpty()) out << l->text();
            }
            for (auto* b : w->findChildren<QPushButton*>()) {
                // The accessible name is collected next to the text because some expected strings,
                // such as the close button's aide.fermerAria, are spoken and not drawn.
                if (b->isVisibleTo(w)) out << b->text() << b->accessibleName();
            }
            return out;
        };
        // Built anew at each call in the language then current, so the same lambda yields the list
        // before the change and the one after it.
        auto expectedHelp = [] {
            QStringList out{QStringLiteral("💡 ") + tx("aide.titre"), tx("aide.fermer"), tx("aide.fermerAria"),
                            tx("guide.titre"), tx("aide.legende.titre").toUpper()};
            for (const auto& entry : genogram::notation::legendOrder()) out << qs(genogram::notation::legendLabel(entry));
            return out;
        };
        const QStringList fromStart = expectedHelp();
        for (const QString& t : fromStart) QVERIFY2(texts(memo).contains(t), qPrintable(t));
        genogram::i18n::setLanguage(other);
        QCoreApplication::processEvents();
        const QStringList changed = expectedHelp();
        // Guards the loop that follows: if the switch had done nothing, both lists would be equal
        // and the check would pass on the old texts.
        QVERIFY(changed != fromStart);
        for (const QString& t : changed) QVERIFY2(texts(memo).contains(t), qPrintable(t));
        // Nothing of the first language is left, the numbered lists included.
        for (const auto& item : genogram::i18n::numberedTexts("aide.gestes")) {
            bool found = false;
            // The catalogue marks emphasis with asterisks and the label with tags. Both marks are
            // stripped, so a catalogue text with one starred word and a label with that word in
            // bold reduce to the same plain sentence.
            const QString plain = qs(item).remove(QLatin1Char('*'));
            for (auto* l : memo->findChildren<QLabel*>(QStringLiteral("aideItem"))) {
                found |= l->isVisibleTo(memo) && l->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))) == plain;
            }
            QVERIFY2(found, item.c_str());
        }
        // The same totals as before the switch: a rebuild that added the new rows without removing
        // the old ones would double them.
        QCOMPARE(memo->findChildren<QLabel*>(QStringLiteral("aideItem")).size(), 10 + 4 + 5);
        QCOMPARE(memo->findChildren<LegendIconWidget*>().size(), int(genogram::notation::legendOrder().size()));
        saveShot(window_.get(), QStringLiteral("aide-langue"));
        // The guide opened from it follows too.
        memo->findChild<QPushButton*>(QStringLiteral("aideGuide"))->click();
        ModalOverlay* guide = nullptr;
        QTRY_VERIFY((guide = overlay(window_.get(), "guide")) != nullptr);
        guide->findChild<QAbstractButton*>(QStringLiteral("chapitre"))->click();
        // Read in the second language here and again in the first after switching back, with the
        // guide left open on the same section, so both directions of the change are covered.
        QVERIFY(texts(guide).contains(tx("guide.base.dossier.titre")));
        genogram::i18n::setLanguage(before);
        QCoreApplication::processEvents();
        QVERIFY(texts(guide).contains(tx("guide.base.dossier.titre")));
        // The position line carries numbers filled in when it is built: section 1 of 12. It shows
        // that texts with values follow the language too, and it must be updated if the number of
        // sections changes.
        QVERIFY(texts(guide).contains(tx("guide.position", {{"n", 1}, {"total", 12}})));
        QVERIFY(texts(guide).contains(tx("guide.suivant")));
        escape();
        QTRY_VERIFY(overlay(window_.get(), "guide") == nullptr);
    }

    // The bubble tells the keys of the tour, and reads out the step on the
    // button F6 brings the focus to; it follows a change of language.
    void theBubbleTellsItsKeysAndIsReadOnItsButtons() {
        openRecord();
        root()->startTour("avance.calques");
        // The overlay finds its element through the event loop, so a target is waited for before
        // the bubble's content is read.
        QTRY_VERIFY(tour() && tour()->target().has_value());
        auto* keysLine = tour()->bubble()->findChild<QLabel*>(QStringLiteral("visiteTouches"));
        QVERIFY(keysLine && keysLine->isVisible());
        QCOMPARE(keysLine->text(), tx("visite.touches"));
        // The label's geometry is already in the bubble's coordinates, so this shows that the line
        // fits inside the bubble and is not cut off at its edge.
        QVERIFY(tour()->bubble()->rect().contains(keysLine->geometry()));
        const QString step = qs(genogram::i18n::translate("visite.avance.calques.ouvrir")).remove(QLatin1Char('*'));
        QVERIFY(tour()->quitButton()->accessibleDescription().contains(step));
        QVERIFY(tour()->quitButton()->accessibleDescription().contains(tx("visite.touches")));
        // F6 lands on "Quitter la visite" on an action step: the step is read there.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), tour()->quitButton());
        const std::string before = genogram::i18n::currentLanguage();
        genogram::i18n::setLanguage(before == "fr" ? "en" : "fr");
        QCoreApplication::processEvents();
        // The pointer found before the switch is used again on purpose: the same label must change
        // its text, without the bubble being rebuilt under the reader.
        QCOMPARE(keysLine->text(), tx("visite.touches"));
        QCOMPARE(tour()->quitButton()->text(), tx("visite.quitter"));
        QVERIFY(tour()->quitButton()->accessibleDescription().contains(
            qs(genogram::i18n::translate("visite.avance.calques.ouvrir")).remove(QLatin1Char('*'))));
        genogram::i18n::setLanguage(before);
        QCoreApplication::processEvents();
        saveShot(window_.get(), QStringLiteral("visite-touches"));
        root()->endTour();
    }

    // Expected places for a bubble 120 high. Its width is 340, its middle is that of the target,
    // and its top is 12 px under the target when more than 190 px are free there. Failing that it
    // goes above, or to the bottom of the window when it would cover the target. In the end it is
    // kept 12 px inside the edges.
    void bubblePlacement_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("target");  // empty: none
        QTest::addColumn<QRect>("expected");
        const QSize big(1280, 800);
        // The middle of the target is 500 + 40 = 540, so the left edge is 540 - 170 = 370; the top
        // is 100 + 40 + 12 = 152.
        QTest::newRow("below, centred") << big << QRect(500, 100, 80, 40) << QRect(370, 152, 340, 120);
        // The target ends at 569 + 40 = 609, which leaves 800 - 609 = 191 px: just enough to stay
        // below, at 609 + 12 = 621. The next row moves the target one pixel down to pin the limit.
        QTest::newRow("191 px below: still under") << big << QRect(500, 569, 80, 40) << QRect(370, 621, 340, 120);
        // Now 190 px are left, which no longer suffices. Above, the top is 570 - 190 = 380: the
        // room allowed for is 190 px, not this bubble's 120, so it ends at 500, well clear of the
        // target.
        QTest::newRow("190 px below: above") << big << QRect(500, 570, 80, 40) << QRect(370, 380, 340, 120);
        // Only 400 - 250 = 150 px remain below. Above would give 150 - 190 = -40, raised to the
        // margin of 12; the bubble then ends at 132, still short of the target at 150.
        QTest::newRow("above, kept 12 px from the top") << QSize(1280, 400) << QRect(500, 150, 80, 100)
                                                        << QRect(370, 12, 340, 120);
        // Where it would hide the element (too tall to leave room), at the bottom.
        QTest::newRow("short window: not over the target") << QSize(1280, 200) << QRect(500, 20, 80, 40)
                                                           << QRect(370, 56, 340, 120);
        // Below there are 30 px, and above the bubble would start at 12 and lie on the sheet. It
        // goes to the bottom, at 800 - 120 - 24 = 656, still centred on the target: 70 + 570 - 170
        // = 470.
        QTest::newRow("a sheet filling the window: the bottom") << big << QRect(70, 10, 1140, 760)
                                                                << QRect(470, 656, 340, 120);
        // Centring would give 960 + 160 - 170 = 950, past the limit of 1280 - 340 - 12 = 928, so
        // the left edge is held there; the height is that of the bottom place, 656.
        QTest::newRow("a full-height panel: the bottom, under it") << big << QRect(960, 60, 320, 740)
                                                                   << QRect(928, 656, 340, 120);
        // Its buttons never fall off the window.
        QTest::newRow("target past the bottom edge: kept inside") << big << QRect(900, 900, 200, 40)
                                                                  << QRect(830, 668, 340, 120);
        // Centring gives 20 - 170 = -150, which is brought back to the margin of 12.
        QTest::newRow("kept inside on the left") << big << QRect(0, 100, 40, 40) << QRect(12, 152, 340, 120);
        // Centring gives 1265 - 170 = 1095, brought back to 928 so that the right edge stays 12 px
        // inside the window.
        QTest::newRow("kept inside on the right") << big << QRect(1250, 100, 30, 30) << QRect(928, 142, 340, 120);
        // The width becomes 300 - 24 = 276, which leaves exactly the two margins, so the left edge
        // can only be 12.
        QTest::newRow("narrow window: width - 24") << QSize(300, 800) << QRect(100, 100, 50, 50)
                                                   << QRect(12, 162, 276, 120);
        // Without an element the bubble is centred on the window itself: (1280 - 340) / 2 = 470,
        // at the bottom place of 656.
        QTest::newRow("no target: bottom, centred") << big << QRect() << QRect(470, 656, 340, 120);
    }
    void bubblePlacement() {
        QFETCH(QSize, window);
        QFETCH(QRect, target);
        QFETCH(QRect, expected);
        // The table writes "no target" as a null rectangle, since a column has one type; the
        // function expects an empty optional for it.
        const auto t = target.isNull() ? std::nullopt : std::optional<QRect>(target);
        QCOMPARE(tours::bubbleGeometry(window, t, 120), expected);
    }

    // An entry of an open menu: the bubble goes beside the menu rather than
    // over its other entries.
    void bubbleBesideAMenu_data() {
        QTest::addColumn<QRect>("menu");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QRect>("expected");
        // On the left, 930 - 12 - 340 = 578. The bubble is centred on the entry's height: QRect's
        // whole-number middle of 680 to 713 is 696, and 696 - 60 = 636.
        QTest::newRow("menu on the right: on its left") << QRect(930, 40, 340, 700) << QRect(934, 680, 330, 34)
                                                        << QRect(578, 636, 340, 120);
        // The menu ends at 10 + 340 = 350, so the bubble starts at 362; the entry's middle is 316,
        // and 316 - 60 = 256.
        QTest::newRow("menu on the left: on its right") << QRect(10, 40, 340, 700) << QRect(14, 300, 330, 34)
                                                        << QRect(362, 256, 340, 120);
        // The ordinary place under the entry is 130 + 28 + 12 = 170, already past the menu's end
        // at 160, so nothing is moved aside. The left edge is 504 + 95 - 170 = 429.
        QTest::newRow("clear of the menu already: as ever") << QRect(500, 40, 200, 120) << QRect(504, 130, 190, 28)
                                                            << QRect(429, 170, 340, 120);
        // The left has 100 px and the right 1280 - 1180 = 100 px, both too narrow for 340. The
        // ordinary rule applies: 86 px below is too little, so the bubble goes above, at 680 - 190
        // = 490.
        QTest::newRow("no room beside: over it, as ever") << QRect(100, 40, 1080, 700) << QRect(104, 680, 300, 34)
                                                          << QRect(84, 490, 340, 120);
    }
    void bubbleBesideAMenu() {
        QFETCH(QRect, menu);
        QFETCH(QRect, target);
        QFETCH(QRect, expected);
        QCOMPARE(tours::bubbleGeometry(QSize(1280, 800), target, 120, menu), expected);
    }

    // A tour of a record started on another record plays on the example:
    // the record closes and the example opens, the tour waiting for it.
    void aRecordTourOpensTheExample() {
        // A second record without the example flag. The reply fills this string by reference, so
        // the test has to wait here before using it.
        std::string other;
        storage_->submit<std::string>(
            [](StorageContext& c) { return c.store->createRecord({"Lou", "Autre", "1990"}).value().id; }, this,
            [&other](std::string made) { other = std::move(made); });
        QTRY_VERIFY_WITH_TIMEOUT(!other.empty(), 20000);
        root()->openRecord(QString::fromStdString(other));
        QTRY_VERIFY_WITH_TIMEOUT(view() != nullptr && view()->loaded(), 20000);
        root()->startTour("base.fiche");
        QTRY_COMPARE_WITH_TIMEOUT(root()->openRecordId(), recordId_, 20000);
        // The change of record must not end the tour: it is already running while the example
        // loads.
        QVERIFY(root()->runningTour());
        QTRY_VERIFY_WITH_TIMEOUT(view() != nullptr && view()->loaded(), 20000);
        QVERIFY(view()->document().record().exemple.value_or(false));
        root()->endTour();
    }

    void escapeEndsTheTourAndNothingElseHearsIt() {
        openRecord();
        view()->canvas()->activate("patient");
        QCOMPARE(view()->document().selectedPerson().value_or(""), std::string("patient"));
        root()->startTour("base.fiche");
        QVERIFY(tour());
        // The focus is put on the drawing so that Escape would reach the editor if the tour let it
        // through; a focus elsewhere would prove nothing.
        view()->canvas()->setFocus();
        escape();
        QTRY_VERIFY(!root()->runningTour());
        // The editor did not hear it: the person is still selected.
        QCOMPARE(view()->document().selectedPerson().value_or(""), std::string("patient"));
        // The overlay disappears through the event loop after the tour has ended, so its absence
        // is waited for separately.
        QTRY_VERIFY(tour() == nullptr);
        // With no tour, the same Escape releases the selection.
        escape();
        // The counterpart of the check above: the key does release the selection when no tour
        // takes it, so the selection that survived earlier was really protected by the tour.
        QVERIFY(!view()->document().selectedPerson());
    }

    void aStepWhoseElementIsNotShownSaysSoAndOffersToStop() {
        openRecord();
        view()->document().releaseSelection();
        root()->startTour("base.fiche");
        // Places the ring and the bubble at once, so the target can be checked without a wait.
        tour()->refresh();
        QVERIFY(tour()->target().has_value());
        // Two real presses lead to the step that rings an element of the card: the person takes
        // the tour from step 0 to 1, the halo's button opens the card and takes it to 2.
        pressMarker(QStringLiteral("canevas-patient"));
        QTRY_COMPARE(root()->runningTour()->step, 1);
        pressMarker(QStringLiteral("halo-fiche"));
        QTRY_COMPARE(root()->runningTour()->step, 2);
        QTRY_VERIFY(tour()->target().has_value());
        // The card closes under the tour: nothing to ring, and the bubble says so.
        view()->document().closeCard();
        QTRY_VERIFY(!tour()->target().has_value());
        QCOMPARE(tour()->hint(), tx("visite.introuvable"));
        // The hint has to be in the description as well as on screen, or a screen reader user
        // would be left with a step that cannot be done and no reason for it.
        QVERIFY(tour()->bubble()->accessibleDescription().contains(tx("visite.introuvable")));
        QVERIFY(tour()->quitButton()->isVisible());
        saveShot(window_.get(), QStringLiteral("visite-introuvable"));
        tour()->quitButton()->click();
        QTRY_VERIFY(!root()->runningTour());
    }

    void aRecordTourFromHomeWaitsForARecord() {
        goHome();
        root()->startTour("base.proches");
        tour()->refresh();
        // The tour has started but its screen is not there yet: it waits at step 0 with no ring,
        // and does not end or open a record by itself.
        QVERIFY(!tour()->target().has_value());
        QCOMPARE(tour()->hint(), tx("visite.attente.dossier"));
        // Pressing somewhere else moves nothing.
        QTest::mouseClick(root()->currentPage(), Qt::LeftButton, {}, QPoint(5, 5));
        // Gives a wrongly accepted click the time to take effect before the step is read; checked
        // straight away, step 0 would prove little.
        QCoreApplication::processEvents();
        QCOMPARE(root()->runningTour()->step, 0);
        // Opening a record brings the ring back, on the index person.
        openRecord();
        QTRY_VERIFY(tour() && tour()->target().has_value());
        QVERIFY(tour()->hint().isEmpty());
        saveShot(window_.get(), QStringLiteral("visite-anneau"));
        // The ring follows the symbol when the view moves.
        waitStill(view()->canvas());
        tour()->refresh();
        // Copied by value, since the overlay updates its target while the view moves.
        const QRect before = *tour()->target();
        view()->canvas()->panBy(40, 30);
        QTRY_VERIFY(tour()->target() && tour()->target()->topLeft() != before.topLeft());
        const QPoint moved = tour()->target()->topLeft() - before.topLeft();
        // The distance is checked without its sign, so the test does not depend on which way
        // panBy() counts. From a corner at (600, 300), both (640, 330) and (560, 270) pass.
        QCOMPARE(QPoint(std::abs(moved.x()), std::abs(moved.y())), QPoint(40, 30));
        // A pan changes the place but not the scale, so a ring of another size would mean that it
        // was measured wrongly.
        QCOMPARE(tour()->target()->size(), before.size());
    }

    // With the keyboard alone: the key that presses the ringed element moves
    // the tour on, and F6 goes to the bubble and back.
    void aTourFollowedWithTheKeyboard() {
        openRecord();
        view()->document().releaseSelection();
        root()->startTour("avance.clavier");
        // The keyboard needs the ringed person to be the current node: Return acts on that node,
        // and the tour moves on because it is the one it rings.
        view()->canvas()->focusNode("patient");
        QTRY_VERIFY(tour()->target().has_value());
        QWidget* onCanvas = QApplication::focusWidget();
        QTest::keyClick(onCanvas, Qt::Key_Return);
        QTRY_COMPARE(root()->runningTour()->step, 1);
        QCOMPARE(view()->document().selectedPerson().value_or(""), std::string("patient"));
        // The landmark step: F6 reaches "Commencer", which the keyboard presses.
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_F6);
        // On a landmark step there is nothing to press on the page, so F6 goes to the button that
        // moves on; on an action step that button is hidden and F6 goes to the quit button.
        QCOMPARE(QApplication::focusWidget(), tour()->nextButton());
        QVERIFY(tour()->bubble()->accessibleDescription().contains(
            qs(genogram::i18n::translate("visite.avance.clavier.toucher")).remove(QLatin1Char('*'))));
        QCOMPARE(tour()->bubble()->accessibleName(), tx("guide.titre"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), before);
        QTest::keyClick(before, Qt::Key_F6);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // This was the last step, so pressing its button ends the tour and does not lead to
        // another one.
        QTRY_VERIFY(!root()->runningTour());
        // Pressing a key elsewhere than the ringed element moves nothing.
        root()->startTour("base.rendre");
        view()->canvas()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCoreApplication::processEvents();
        QCOMPARE(root()->runningTour()->step, 0);
    }

    void aHomeTourFromARecordClosesIt() {
        openRecord();
        root()->startTour("base.dossier");
        // The opposite case of a record tour: a tour of the home screen leaves the record without
        // asking, and its element is found once the home page is there.
        QTRY_VERIFY(qobject_cast<HomeScreen*>(root()->currentPage()) != nullptr);
        QTRY_VERIFY(tour()->target().has_value());
        saveShot(window_.get(), QStringLiteral("visite-accueil"));
        // The bubble follows the window: narrower, it is kept inside.
        window_->resize(700, 600);
        // The expected place is worked out from the live target and the bubble's real height on
        // each try, because both may change as the page lays itself out in the new size.
        QTRY_COMPARE(tour()->bubble()->geometry(),
                     tours::bubbleGeometry(window_->size(), tour()->target(), tour()->bubble()->height()));
        QVERIFY(window_->rect().contains(tour()->bubble()->geometry()));
        // Back to the shared size, for the tests that follow as much as for the check that the
        // bubble follows a window that grows.
        window_->resize(1280, 800);
        QTRY_COMPARE(tour()->bubble()->geometry(),
                     tours::bubbleGeometry(window_->size(), tour()->target(), tour()->bubble()->height()));
    }

    void theGuidesTourButtonStartsTheSectionsTour() {
        goHome();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), Qt::Key_F1);
        ModalOverlay* guide = nullptr;
        QTRY_VERIFY((guide = overlay(window_.get(), "guide")) != nullptr);
        guide->findChild<QAbstractButton*>(QStringLiteral("chapitre"))->click();
        auto* button = guide->findChild<QPushButton*>(QStringLiteral("visiteBouton"));
        QVERIFY(button && button->isVisible());
        saveShot(window_.get(), QStringLiteral("guide-visite"));
        button->click();
        QTRY_VERIFY(overlay(window_.get(), "guide") == nullptr);
        QVERIFY(root()->runningTour());
        // The chapter's first section was showing, so its tour must be the one that starts; the
        // guide closes first, or it would cover the element.
        QCOMPARE(root()->runningTour()->section, std::string("base.dossier"));
    }

    // In a record: help, then the guide, then a section's tour, played on the record.
    void aTourStartedFromTheEditorsGuide() {
        openRecord();
        view()->openHelp();
        ModalOverlay* memo = nullptr;
        QTRY_VERIFY((memo = overlay(window_.get(), "aide")) != nullptr);
        memo->findChild<QPushButton*>(QStringLiteral("aideGuide"))->click();
        ModalOverlay* guide = nullptr;
        QTRY_VERIFY((guide = overlay(window_.get(), "guide")) != nullptr);
        guide->findChild<QAbstractButton*>(QStringLiteral("chapitre"))->click();
        guide->findChild<QPushButton*>(QStringLiteral("suivant"))->click();  // section 2, "Ajouter les proches"
        guide->findChild<QPushButton*>(QStringLiteral("visiteBouton"))->click();
        QTRY_VERIFY(overlay(window_.get(), "guide") == nullptr);
        QCOMPARE(root()->runningTour()->section, std::string("base.proches"));
        // The open record is the example itself, so the tour has no reason to replace it.
        QCOMPARE(root()->openRecordId(), recordId_);  // the record stays open
        QTRY_VERIFY(tour()->target().has_value());
        // The sections whose tour is not ready show no tour button.
        view()->openHelp();
        // The pointers are looked up again, since the help and the guide opened earlier have been
        // closed.
        QTRY_VERIFY((memo = overlay(window_.get(), "aide")) != nullptr);
        memo->findChild<QPushButton*>(QStringLiteral("aideGuide"))->click();
        QTRY_VERIFY((guide = overlay(window_.get(), "guide")) != nullptr);
        guide->findChild<QAbstractButton*>(QStringLiteral("chapitre"))->click();
        auto* next = guide->findChild<QPushButton*>(QStringLiteral("suivant"));
        auto* tourButton = guide->findChild<QPushButton*>(QStringLiteral("visiteBouton"));
        // The guide starts on the first section and advances by one page per turn, in step with
        // this list. Should the two orders part, the button would be compared with another
        // section's tour.
        for (const auto& s : guideSections()) {
            const std::string full = std::string(s.chapter) + "." + s.section;
            // The section's full name joins chapter and section with a dot, as in "base.dossier".
            // A null tour must mean a hidden button, and a tour must mean a visible one.
            QCOMPARE(tourButton->isVisible(), tours::tourFor(full) != nullptr);
            next->click();
        }
    }

    // Every step of every tour finds its element on the screen it names, and
    // the user's move (or "Suivant") takes the tour on to its end.
    void everyTourWalksToItsEnd() {
        for (const tours::Tour& t : tours::allTours()) {
            closeLayers();
            if (t.screen == TourScreen::accueil) goHome();
            else openRecord();
            // There is no view on the home screen. In a record, the card and selection left by the
            // previous tour are cleared, since they would change what the first step finds.
            if (view()) {
                view()->document().closeCard();
                view()->document().releaseSelection();
            }
            root()->startTour(t.section);
            for (std::size_t i = 0; i < t.steps.size(); ++i) {
                const auto& step = t.steps[i];
                // Names the tour and the step in each failure message; without it a failure in
                // this loop would not say which step broke.
                const QString what = QString::fromLatin1(t.section) + QLatin1Char(' ') + QLatin1String(step.key);
                QVERIFY2(tour() != nullptr, qPrintable(what));
                QTRY_VERIFY2(tour()->target().has_value(), qPrintable(what + QStringLiteral(": no ") + QLatin1String(step.marker)));
                // A text that comes back equal to its key is taken as missing from the catalogue,
                // so the two must differ.
                QVERIFY2(genogram::i18n::translate(tours::stepTextKey(t, step)) != tours::stepTextKey(t, step), qPrintable(what));
                // What is rung is seen: inside the window, not scrolled out of
                // its panel; the bubble and its buttons inside the window too.
                const QRect rung(root()->mapTo(window_.get(), tour()->target()->topLeft()), tour()->target()->size());
                QVERIFY2(window_->rect().contains(rung), qPrintable(what));
                QWidget* ringed = tours::markedWidget(root(), QString::fromLatin1(step.marker));
                // Climbs from the ringed widget to its window and looks at each scroll area on the
                // way, because an element can be inside the window's rectangle and yet scrolled
                // out of its panel.
                for (QWidget* p = ringed; ringed != nullptr && p != nullptr && !p->isWindow(); p = p->parentWidget()) {
                    auto* scroll = qobject_cast<QScrollArea*>(p);
                    // Passes over parents that are not scroll areas, and scroll areas whose
                    // scrolled content does not hold the element: scrolling does not move it
                    // there.
                    if (scroll == nullptr || scroll->widget() == nullptr || !scroll->widget()->isAncestorOf(ringed)) continue;
                    const QRect inViewport(ringed->mapTo(scroll->viewport(), QPoint(0, 0)), ringed->size());
                    // Only the top left corner has to be visible, so an element larger than its
                    // panel is accepted as long as its beginning can be seen.
                    QVERIFY2(scroll->viewport()->rect().contains(inViewport.topLeft()),
                             qPrintable(what + QStringLiteral(": scrolled out of view")));
                }
                QTRY_VERIFY2(window_->rect().contains(tour()->bubble()->geometry()), qPrintable(what));
                // An entry of an open menu: the bubble leaves the menu readable.
                if (auto menu = tours::markerMenuRect(root(), QString::fromLatin1(step.marker))) {
                    // Brought into the same coordinates as the bubble's geometry before the two
                    // are compared. The bubble may follow the menu a moment later, hence the wait
                    // after it.
                    menu->moveTopLeft(root()->mapTo(window_.get(), menu->topLeft()));
                    QTRY_VERIFY2(!tour()->bubble()->geometry().intersects(*menu), qPrintable(what));
                }
                if (step.kind == StepKind::action) {
                    // An action step must be done on the element itself, so no "next" button may
                    // offer a way round it; a landmark step has that button and nothing else to
                    // press.
                    QVERIFY(!tour()->nextButton()->isVisible());
                    pressMarker(QString::fromLatin1(step.marker));
                } else {
                    QVERIFY(tour()->nextButton()->isVisible());
                    tour()->nextButton()->click();
                }
                // The value -1 stands for a tour that is no longer running. One that ended too
                // early then fails the comparison with its step's name in sight, where reading its
                // step would follow a null pointer.
                if (i + 1 < t.steps.size()) QTRY_COMPARE(root()->runningTour() ? root()->runningTour()->step : -1, int(i + 1));
                else QTRY_VERIFY2(!root()->runningTour(), qPrintable(what));
            }
            if (view()) {
                // A name field left open by the partner step, the card: out of the way.
                if (auto* w = QApplication::focusWidget()) QTest::keyClick(w, Qt::Key_Escape);
                QCoreApplication::processEvents();
            }
        }
    }

    // A screen reader's press, through the accessibility interface, sends no
    // pointer or key: the tour still moves on, one step per press.
    void aTourFollowedThroughTheAccessibilityInterface() {
        openRecord();
        view()->document().closeCard();
        view()->document().releaseSelection();
        root()->startTour("base.fiche");
        QTRY_VERIFY(tour() && tour()->target().has_value());
        // Searches the accessibility tree depth first for the button named after the example's
        // first name, "Camille". It is a std::function because a plain lambda cannot call itself
        // by name; null means that no such person is exposed.
        std::function<QAccessibleInterface*(QAccessibleInterface*)> person = [&](QAccessibleInterface* at) -> QAccessibleInterface* {
            if (at == nullptr) return nullptr;
            if (at->role() == QAccessible::Button && at->text(QAccessible::Name).startsWith(QStringLiteral("Camille"))) return at;
            for (int i = 0; i < at->childCount(); ++i) {
                if (auto* found = person(at->child(i))) return found;
            }
            return nullptr;
        };
        QAccessibleInterface* patient = person(QAccessible::queryAccessibleInterface(view()->canvas()));
        QVERIFY(patient && patient->actionInterface());
        // Runs the action directly, so no mouse or key event is sent: the tour has to learn of the
        // press from its effect.
        patient->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(root()->runningTour()->step, 1);
        QWidget* fiche = tours::markedWidget(root(), QStringLiteral("halo-fiche"));
        // The halo's button appears after the person is selected, so it is looked up until it
        // exists, and its ring is waited for next.
        QTRY_VERIFY((fiche = tours::markedWidget(root(), QStringLiteral("halo-fiche"))) != nullptr);
        QTRY_VERIFY(tour()->target().has_value());
        QAccessible::queryAccessibleInterface(fiche)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(root()->runningTour()->step, 2);
        // A real click heard at its press and its release moves one step only.
        QTest::qWait(100);
        QCOMPARE(root()->runningTour()->step, 2);
        QAccessible::queryAccessibleInterface(tour()->nextButton())->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!root()->runningTour());
        // A toggle pressed through the interface toggles without a click: it counts too.
        root()->startTour("avance.calques");
        QTRY_VERIFY(tour() && tour()->target().has_value());
        QWidget* layers = tours::markedWidget(root(), QStringLiteral("bouton-calques"));
        QVERIFY(layers);
        QAccessible::queryAccessibleInterface(layers)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // Reads -1 if the tour has ended, so that an early end shows as a wrong step.
        QTRY_COMPARE(root()->runningTour() ? root()->runningTour()->step : -1, 1);
        QTRY_VERIFY(tour()->target().has_value());  // the layers panel, opened
        root()->endTour();
        // Toggles the button back, so the layers panel is not left open for the tests that share
        // this view.
        QAccessible::queryAccessibleInterface(layers)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // With the patient already selected, the step waits for the user's own press.
        root()->startTour("base.liens");
        QTRY_VERIFY(tour() && tour()->target().has_value());
        // Leaves time for a wrongly counted selection to move the tour on. The patient is still
        // selected from the first part, and that state alone must not count as the user's press.
        QTest::qWait(50);
        QCOMPARE(root()->runningTour()->step, 0);
        pressMarker(QStringLiteral("canevas-patient"));
        QTRY_COMPARE(root()->runningTour()->step, 1);
        QTest::qWait(100);
        QCOMPARE(root()->runningTour()->step, 1);
        root()->endTour();
    }

    // "Type the first name, then confirm with Enter": done so, the tour ends,
    // rather than saying that its element is no longer shown.
    void theNameStepEndsWhenTheNameIsValidated() {
        openRecord();
        view()->document().closeCard();
        view()->document().releaseSelection();
        // Counted before the tour, so that the check at the end does not depend on what the record
        // already holds.
        const std::size_t before = view()->document().nodes().size();
        root()->startTour("base.proches");
        QTRY_VERIFY(tour() && tour()->target().has_value());
        pressMarker(QStringLiteral("canevas-patient"));
        QTRY_COMPARE(root()->runningTour()->step, 1);
        QTRY_VERIFY(tour()->target().has_value());
        pressMarker(QStringLiteral("halo-conjoint"));
        QTRY_COMPARE(root()->runningTour()->step, 2);
        QTRY_VERIFY(tour()->target().has_value());
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // The focus must already be in the name field for the user to type at once; its "visite"
        // property is the marker the tour uses to find it.
        QVERIFY(field && field->property("visite").toString() == QStringLiteral("saisie-prenom"));
        QTest::keyClicks(field, QStringLiteral("Dominique"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!root()->runningTour());
        // A partner adds two nodes: the person, and the point that joins the couple.
        QCOMPARE(view()->document().nodes().size(), before + 2);  // the partner and the union point
        bool named = false;
        for (const auto& n : view()->document().nodes()) {
            // Nodes that are not people, such as the union point, have no person and are passed
            // over before the name is read.
            named |= n->person() && n->person()->metadata.identity.firstName == "Dominique";
        }
        QVERIFY(named);
        // The record is shared, so the addition is undone before the tests that follow.
        view()->document().onUndo();
    }

    // The bubble stays under a button being pressed, even when its element
    // goes meanwhile: the release lands on the button the press began on.
    void theBubbleStaysUnderAPressedButton() {
        openRecord();
        view()->document().closeCard();
        view()->document().releaseSelection();
        root()->startTour("base.fiche");
        QTRY_VERIFY(tour() && tour()->target().has_value());
        pressMarker(QStringLiteral("canevas-patient"));
        QTRY_COMPARE(root()->runningTour()->step, 1);
        QTRY_VERIFY(tour()->target().has_value());
        pressMarker(QStringLiteral("halo-fiche"));
        QTRY_COMPARE(root()->runningTour()->step, 2);
        QTRY_VERIFY(tour()->target().has_value());
        // Settles the bubble before its place is noted; a layout still to come would otherwise
        // look like a move.
        tour()->refresh();
        const QRect placed = tour()->bubble()->geometry();
        QPushButton* next = tour()->nextButton();
        // The press sent by QTest goes to the widget without moving the pointer itself, so the
        // pointer is put over the button to match what a person would have.
        QCursor::setPos(next->mapToGlobal(next->rect().center()));
        QTest::mousePress(next, Qt::LeftButton, {}, next->rect().center());
        // Closing the card between press and release takes the ringed element away, which would
        // normally send the bubble to its place without a target. Were it to move now, the release
        // would miss the button and the click would be lost.
        view()->document().closeCard();
        QTRY_VERIFY(!tour()->target().has_value());
        tour()->refresh();
        // The forced refresh above had every occasion to move the bubble, so an unchanged place
        // shows that it is held by the press and not merely late.
        QCOMPARE(tour()->bubble()->geometry(), placed);
        QTest::mouseRelease(next, Qt::LeftButton, {}, next->rect().center());
        QTRY_VERIFY(!root()->runningTour());
    }

    // Last: locking leaves no tour over the lock screen.
    void lockingEndsTheTour() {
        // The window stays locked afterwards, so a test declared after this one could not open a
        // record or go home as the others do.
        goHome();
        root()->startTour("base.restaurer");
        QVERIFY(root()->runningTour());
        root()->lockNow();
        QTRY_COMPARE(root()->screen(), Root::Screen::locked);
        // Checked without a wait: once the lock screen is reported, the tour must already be over.
        // Its layer may take one more turn of the event loop, hence the wait that follows.
        QVERIFY(!root()->runningTour());
        QTRY_VERIFY(root()->tourOverlay() == nullptr);
    }
};

// Provides main() with a QApplication and runs the slots in order. The class is declared in a
// source file, so the generated moc code has to be included after it for Q_OBJECT to link.
QTEST_MAIN(HelpTest)
#include "help_test.moc"
