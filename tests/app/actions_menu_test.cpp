// The record bar's actions menu as a keyboard user, a mouse user and a screen
// reader meet it, and what its view modes change: the anonymised view covers
// the drawing, the record bar and the questions that name a person, while the
// cards and the stored record keep the real data and nothing is saved. Set
// DURADOZEDI_SHOTS to a folder to keep pictures of the open menu and of the
// anonymised canvas.
#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "document/queries.h"
#include "editor/canvas/canvas.h"
#include "editor/canvas/halo.h"
#include "editor/cards/person_card.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/actions_menu.h"
#include "editor/files/duplicate_dialog.h"
#include "editor/files/file_actions.h"
#include "editor/files/image_export.h"
#include "editor/files/import_action.h"
#include "services/file_dialogs.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/icons.h"
#include "ui/popover_menu.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "shots.h"
#include "vault_fixture.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using genogram::storage::AnonymizeMode;

// Drives one record view through its actions menu and checks what the menu, the canvas, the halo
// and the person card show. A vault, a window and a small family are built once and shared by the
// tests; before each test, and before each row of a data table, init closes the menu and puts the
// view modes back. Tests reach the menu through the mouse, the keyboard or the accessibility
// interface, then read the result from the document or from the widgets. What init does not reset,
// such as the selection, an open card, the language or the window's size, a test must put back
// itself. The metatype declaration lets the data tables carry the mode as a column.
Q_DECLARE_METATYPE(genogram::storage::AnonymizeMode)

namespace {

// Looks at the direct children only and returns the first whose accessible name matches exactly,
// or null when none does. To reach an entry, find its group first and then search inside the
// group. The parent must not be null.
QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i) {
        auto* c = parent->child(i);
        if (c != nullptr && c->text(QAccessible::Name) == name) return c;
    }
    return nullptr;
}

}  // namespace

// The slots run in the order they are declared and work on the same record, so the family made in
// initTestCase must survive each test. The test that deletes the view has to stay last: the
// helpers below all go through view_.
class ActionsMenuTest : public RecordViewTest {
    Q_OBJECT

    std::string father_;

    // Asked of the view at each call, so these three are valid only while the view exists.
    RecordActionsMenu* actions() { return view_->actionsMenu(); }
    PopoverMenu* menu() { return actions()->menu(); }
    PopoverButton* button() { return actions()->button(); }

    // A click on the button of an open menu closes it, hence the check before the click. A failed
    // QVERIFY in here returns from this helper only: the calling test goes on and fails at its own
    // next check.
    void openMenu() {
        if (!menu()->isOpen()) QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(menu()->isOpen());
    }

    // Null when no window of the application is active, which is why init waits for the window's
    // activation before a test sends keys.
    QWidget* focused() { return QApplication::focusWidget(); }

    // Back to the state every record opens in.
    void resetView() {
        menu()->close(false);
        doc().setAnonymisation(AnonymizeMode::aucun);
        // The document offers a toggle and no setter for the events, so the state is read first:
        // toggling without looking would hide them whenever they were already shown.
        if (!doc().eventsShown()) doc().onToggleEvenements();
    }

private slots:
    // Makes the data that later tests depend on: the index person "patient", the father whose id
    // is kept in father_, a mother, and one event. With both parents present, adding a
    // half-sibling has to ask on which side, and the event gives the drawing a text that can be
    // hidden.
    void initTestCase() {
        // Set before the view is built, because the tests compare labels with French literals.
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        recordId_ = recordInNewVault(*storage_, this, newRecord({"Camille", "Exemple", "vers 1980"}));
        QVERIFY(!recordId_.empty());
        window_ = editorWindow();
        QVERIFY(openRecordView(recordId_));
        // A small family: the index person, a father, a mother; an event on the index person.
        doc().clickPerson("patient");
        genogram::document::RelationRequest paul;
        paul.firstName = "Paul";
        paul.lastName = "Exemple";
        // The request does not say whose father this is, so the index person is selected before
        // each addition. A refused addition becomes an empty id, caught by the next check.
        father_ = doc().onAddRelation("pere", paul).value_or("");
        QVERIFY(!father_.empty());
        doc().clickPerson("patient");
        genogram::document::RelationRequest marie;
        marie.firstName = "Marie";
        marie.lastName = "Durand";
        QVERIFY(doc().onAddRelation("mere", marie));
        doc().clickPerson("patient");
        doc().onAddTimelineEvent();
        // Index 0 is the event just added. The test that hides events needs it to leave a text on
        // the index person's symbol.
        doc().onUpdateTimelineEvent(0, "type", QStringLiteral("deuil"));
        doc().clickEmpty();
        settle();
    }

    // Qt Test calls this before each test and each data row, so a row starts from real names,
    // events shown and a closed menu, whatever the row before it chose.
    void init() {
        if (!view_) return;
        resetView();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // --- The button --------------------------------------------------------------------------

    void buttonIsNamedAndAnnouncesItsMenu() {
        QCOMPARE(button()->accessibleName(), QStringLiteral("Plus d'actions"));
        QCOMPARE(button()->toolTip(), QStringLiteral("Plus d'actions"));
        QCOMPARE(button()->property("visite").toString(), QStringLiteral("menu-actions"));
        QVERIFY(button()->width() >= 34 && button()->width() == button()->height());
        auto* iface = QAccessible::queryAccessibleInterface(button());
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::ButtonMenu);
        QVERIFY(iface->state().hasPopup);
        // The state is asked of the same interface again after each change, so it must follow the
        // menu as it opens and closes, not keep what it said when first queried.
        QVERIFY(!iface->state().expanded);
        openMenu();
        QVERIFY(iface->state().expanded);
        menu()->close(false);
        QVERIFY(!iface->state().expanded);
    }

    // The rule behind the table: highlighted when the mode is not "aucun" or the events are
    // hidden. Only the first row has neither, so only it expects false; the fourth keeps the real
    // names but hides the events, and expects true.
    void buttonIsHighlightedWhileAModeIsOn_data() {
        QTest::addColumn<AnonymizeMode>("mode");
        QTest::addColumn<bool>("eventsShown");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("names, events shown") << AnonymizeMode::aucun << true << false;
        QTest::newRow("initials") << AnonymizeMode::initiales << true << true;
        QTest::newRow("codes") << AnonymizeMode::codes << true << true;
        QTest::newRow("events hidden") << AnonymizeMode::aucun << false << true;
        QTest::newRow("codes, events hidden") << AnonymizeMode::codes << false << true;
    }
    void buttonIsHighlightedWhileAModeIsOn() {
        QFETCH(AnonymizeMode, mode);
        QFETCH(bool, eventsShown);
        QFETCH(bool, highlighted);
        doc().setAnonymisation(mode);
        // One toggle is enough to hide them, as init has just made sure that they are shown.
        if (!eventsShown) doc().onToggleEvenements();
        // Closed, the button still says a mode is on.
        QVERIFY(!menu()->isOpen());
        QCOMPARE(button()->highlighted(), highlighted);
    }

    // --- Keyboard ----------------------------------------------------------------------------

    void openingFocusesTheFirstEntryAndArrowsWrap() {
        button()->setFocus();
        QTest::keyClick(button(), Qt::Key_Space);
        QVERIFY(menu()->isOpen());
        const auto entries = menu()->entries();
        // The count covers the entries the arrows can reach, hidden ones being left out. Adding or
        // removing an entry means changing this number, and the first and last names below if an
        // end moves.
        QCOMPARE(int(entries.size()), 12);
        QCOMPARE(focused(), actions()->entry("reorganiser"));
        QTest::keyClick(focused(), Qt::Key_End);
        QCOMPARE(focused(), actions()->entry("imprimer"));
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(focused(), actions()->entry("reorganiser"));
        QTest::keyClick(focused(), Qt::Key_Up);
        QCOMPARE(focused(), actions()->entry("imprimer"));
        QTest::keyClick(focused(), Qt::Key_Home);
        QCOMPARE(focused(), actions()->entry("reorganiser"));
        // Walking down visits every entry once, radio entries included.
        std::vector<QWidget*> seen{focused()};
        // Home has left the focus on the first entry, so 11 presses of Down give 12 widgets.
        // Comparing the whole list in order shows an entry that was skipped, met twice or met out
        // of turn.
        for (std::size_t i = 1; i < entries.size(); ++i) {
            QTest::keyClick(focused(), Qt::Key_Down);
            seen.push_back(focused());
        }
        QCOMPARE(seen, std::vector<QWidget*>(entries.begin(), entries.end()));
        QVERIFY(actions()->entry("evenementsDossier")->isVisible());
        QVERIFY(actions()->entry("imprimer")->isVisible());
    }

    void escapeClosesAndGivesTheFocusBack() {
        // A selected person stays selected: Escape goes no further than the menu.
        doc().clickPerson("patient");
        // The menu is opened over a selection on purpose: if Escape also reached the canvas or the
        // view, the selection checked at the end could be lost.
        openMenu();
        QTest::keyClick(focused(), Qt::Key_Down);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!menu()->isOpen());
        QCOMPARE(focused(), static_cast<QWidget*>(button()));
        QCOMPARE(doc().selectedPerson().value_or(""), std::string("patient"));
        doc().clickEmpty();
    }

    void tabClosesAndTheFocusMovesOn() {
        // Where Tab goes from the button when no menu is open.
        button()->setFocus();
        QTest::keyClick(button(), Qt::Key_Tab);
        // The widget after the button is found by trying, not named, so the test holds when the
        // record bar's order changes. Tab from inside the menu must land on this same widget, as
        // if the menu had not been in the way.
        QWidget* next = focused();
        QVERIFY(next != nullptr && next != static_cast<QWidget*>(button()));
        openMenu();
        QTest::keyClick(focused(), Qt::Key_Down);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QVERIFY(!menu()->isOpen());
        QCOMPARE(focused(), next);
        // Shift+Tab closes too, back onto the button.
        openMenu();
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(!menu()->isOpen());
        QCOMPARE(focused(), static_cast<QWidget*>(button()));
    }

    void aPressOutsideCloses() {
        openMenu();
        // Press and release are sent apart to the canvas viewport, at a point away from the menu,
        // which hangs at the button's right edge.
        QTest::mousePress(view_->canvas()->viewport(), Qt::LeftButton, {}, QPoint(40, 300));
        QTest::mouseRelease(view_->canvas()->viewport(), Qt::LeftButton, {}, QPoint(40, 300));
        QVERIFY(!menu()->isOpen());
        // A press on the button itself closes it once, not closes and opens again.
        openMenu();
        // The risk here is a press that closes the menu as an outside press, followed by a click
        // that the button takes as a request to open it.
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(!menu()->isOpen());
    }

    void aPressInTheMenuLeavesTheCardOpen() {
        doc().clickPerson("patient");
        doc().openCard();
        openMenu();
        // (the press on the button, outside the card, closed it: open it again under the menu)
        doc().openCard();
        QVERIFY(doc().cardOpen());
        // The entry also lies outside the card, as the button does, yet a press on it must not
        // count as a press outside the card.
        auto* codes = actions()->entry("codes");
        QTest::mouseClick(codes, Qt::LeftButton);
        QCOMPARE(doc().anonymisation(), AnonymizeMode::codes);
        QVERIFY(doc().cardOpen());
        // init resets neither the card nor the selection, so they are cleared here for the next
        // test.
        doc().closeCard();
        doc().clickEmpty();
    }

    void enterRunsTheEntryAfterClosing() {
        openMenu();
        auto* events = actions()->entry("evenements");
        QCOMPARE(events->text(), QStringLiteral("Masquer les événements"));
        bool closedFirst = false;
        // The slot looks at the menu and the focus at the very moment the request is emitted,
        // which a check made after the key press could not do. The connection serves once because
        // it writes to a local variable: a later toggle in another test would otherwise reach a
        // variable that no longer exists. If the signal never comes, closedFirst stays false and
        // the test fails.
        connect(actions(), &RecordActionsMenu::toggleEventsRequested, this,
                [&] { closedFirst = !menu()->isOpen() && focused() == button(); }, Qt::SingleShotConnection);
        events->setFocus();
        QTest::keyClick(events, Qt::Key_Return);
        QVERIFY(closedFirst);
        QVERIFY(!doc().eventsShown());
        // The same entry serves both directions, and its text names what the next press will do.
        QCOMPARE(events->text(), QStringLiteral("Afficher les événements"));
        QVERIFY(button()->highlighted());
    }

    void theMenuFitsTheWindow() {
        // Opened where there is room below: under the button, right edges aligned.
        openMenu();
        // The card's rectangle is relative to the menu widget and the menu is a child of the
        // window, so adding the menu's position gives window coordinates. The button is mapped to
        // the window as well, which makes the two rectangles comparable.
        const QRect card = menu()->cardRect().translated(menu()->pos());
        const QRect b(button()->mapTo(window_.get(), QPoint()), button()->size());
        QVERIFY(card.top() > b.bottom());
        QCOMPARE(card.right(), b.right());
        QVERIFY(card.width() >= 234);
        QVERIFY(!menu()->scrolls());
        saveShot(window_.get(), QStringLiteral("menu-actions-fr"));
        menu()->close(false);
        // A window too short for it: the card stays inside and its entries scroll.
        window_->resize(1280, 300);
        QCoreApplication::processEvents();
        openMenu();
        const QRect small = menu()->cardRect().translated(menu()->pos());
        QVERIFY(small.bottom() <= window_->height());
        QVERIFY(small.top() >= 0);
        QVERIFY(menu()->scrolls());
        QTest::keyClick(focused(), Qt::Key_End);
        auto* last = actions()->entry("imprimer");
        QCOMPARE(focused(), static_cast<QWidget*>(last));
        const QRect lastRect(last->mapTo(window_.get(), QPoint()), last->size());
        // Moving the focus by keyboard must also scroll: the last entry has to lie wholly inside
        // the card, not merely hold the focus out of sight.
        QVERIFY(small.contains(lastRect));
        menu()->close(false);
        // The window is shared, so later tests need its height back.
        window_->resize(1280, 800);
        QCoreApplication::processEvents();
    }

    void aMenuNearTheBottomOpensUpward() {
        // The popover on its own: a button at the bottom right of a small window.
        QWidget w;
        w.resize(500, 400);
        auto* b = new PopoverButton({{icon::kEllipsis, {}, true}}, &w);
        // The button's top is at 350 in a window 400 high, leaving less than 50 pixels below it.
        // That is too little for a heading and the rows, so the card must end above the button.
        b->move(440, 350);
        auto* m = new PopoverMenu(b);
        m->addGroup()->setHeading(QStringLiteral("Groupe"));
        std::vector<PopoverEntry*> rows;
        for (int i = 0; i < 5; ++i) {
            rows.push_back(m->addCommand({{icon::kPlus}}));
            rows.back()->setText(QStringLiteral("Entrée %1").arg(i));
        }
        // Hidden before the menu opens, so 4 of the 5 rows count as entries at first.
        rows[2]->hide();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(m->isOpen());
        const QRect card = m->cardRect().translated(m->pos());
        QVERIFY(card.bottom() < b->y());
        QVERIFY(card.top() >= 0);
        QCOMPARE(card.right(), b->geometry().right());
        QVERIFY(!m->scrolls());
        // The hidden row is skipped; a row shown again while open is reached and fitted.
        QCOMPARE(int(m->entries().size()), 4);
        rows[2]->show();
        // Refitting comes after the row is shown, so that the card is measured with it.
        m->refit();
        QCOMPARE(int(m->entries().size()), 5);
        // The focus starts on row 0, so two presses lead to row 1 and then to row 2, the one just
        // shown. Had it still been skipped, the second press would have reached row 3.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(rows[2]));
        QVERIFY(m->cardRect().translated(m->pos()).contains(QRect(rows[2]->mapTo(&w, QPoint()), rows[2]->size())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b));
    }

    // --- Accessibility -----------------------------------------------------------------------

    void screenReadersSeeAMenuOfNamedEntries() {
        // Chosen before the menu opens, so that one radio entry is checked and the other is not.
        doc().setAnonymisation(AnonymizeMode::initiales);
        openMenu();
        auto* iface = QAccessible::queryAccessibleInterface(menu());
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::PopupMenu);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Actions du génogramme"));
        const QStringList groups{QStringLiteral("Mise en page"), QStringLiteral("Anonymat"), QStringLiteral("Dossier"),
                                 QStringLiteral("Partager")};
        for (const auto& name : groups) {
            auto* g = childNamed(iface, name);
            QVERIFY2(g != nullptr, qPrintable(name));
            QCOMPARE(g->role(), QAccessible::Grouping);
            QCOMPARE(g->parent()->object(), static_cast<QObject*>(menu()));
        }
        int separators = 0;
        // Each comparison adds 1 for a separator and 0 for anything else. Four groups with two
        // separators means that one pair of neighbouring groups has none between them.
        for (int i = 0; i < iface->childCount(); ++i) separators += iface->child(i)->role() == QAccessible::Separator;
        QCOMPARE(separators, 2);
        // The loop above has already proved that each of the four groups exists, so the group
        // itself is used without a null check.
        auto* layout = childNamed(iface, groups[0]);
        auto* reorganise = childNamed(layout, QStringLiteral("Réorganiser le schéma"));
        QVERIFY(reorganise != nullptr);
        QCOMPARE(reorganise->role(), QAccessible::MenuItem);
        QVERIFY(childNamed(layout, QStringLiteral("Relier les demi-fratries")) != nullptr);
        QCOMPARE(childNamed(layout, QStringLiteral("Relier les demi-fratries"))->text(QAccessible::Description),
                 tx("actions.demiFratries.aide"));
        // Radio entries say which mode is current.
        auto* anonymity = childNamed(iface, groups[1]);
        auto* initials = childNamed(anonymity, QStringLiteral("Initiales"));
        auto* codes = childNamed(anonymity, QStringLiteral("Codes"));
        QVERIFY(initials != nullptr && codes != nullptr);
        QVERIFY(initials->state().checkable && initials->state().checked);
        QVERIFY(codes->state().checkable && !codes->state().checked);
        QCOMPARE(actions()->entry("initiales")->property("visite").toString(), QStringLiteral("menu-anonymat-initiales"));
        QCOMPARE(actions()->entry("imprimer")->property("visite").toString(), QStringLiteral("menu-imprimer"));
        // The sharing entries are all offered.
        auto* share = childNamed(iface, groups[3]);
        QVERIFY(!childNamed(share, QStringLiteral("Imprimer / PDF"))->state().invisible);
        QVERIFY(!childNamed(share, QStringLiteral("Événements du dossier"))->state().invisible);
        // Pressing through the accessibility interface acts as a click does.
        auto* action = codes->actionInterface();
        QVERIFY(action != nullptr);
        action->doAction(QAccessibleActionInterface::pressAction());
        // The entry runs after doAction has returned, so its effects are waited for with the event
        // loop running. An immediate check would still find the menu open.
        QTRY_VERIFY(!menu()->isOpen());
        QCOMPARE(doc().anonymisation(), AnonymizeMode::codes);
        QCOMPARE(focused(), static_cast<QWidget*>(button()));
        openMenu();
        iface = QAccessible::queryAccessibleInterface(menu());
        // Found by the label it has while events are shown. After the press the text changes, so a
        // second search for this name would find nothing.
        auto* events = childNamed(childNamed(iface, groups[0]), QStringLiteral("Masquer les événements"));
        QVERIFY(events != nullptr);
        events->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!doc().eventsShown());
    }

    // An entry may open a modal file dialog: a press through the accessibility
    // interface answers the assistive tool first, then the entry runs, or the
    // tool would hang on its call until the dialog closed.
    void anAccessibilityPressAnswersBeforeTheEntryRuns() {
        resetView();
        openMenu();
        auto* importer = actions()->entry("importer");
        bool ranInsideThePress = false;
        bool pressing = false;
        QList<FileDialogRequest> asked;
        // Stands in for the file dialog and notes whether it was reached while doAction was still
        // on the stack: pressing is true only during that call. An entry run directly by the press
        // would copy true into ranInsideThePress; one run later from the event loop copies false.
        setAnswerForTests([&](const FileDialogRequest& r) {
            ranInsideThePress = pressing;
            asked << r;
            return QString();
        });
        pressing = true;
        QAccessible::queryAccessibleInterface(importer)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        pressing = false;
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(!ranInsideThePress);
        QVERIFY(!menu()->isOpen());
        QCOMPARE(focused(), static_cast<QWidget*>(button()));
        // The handler refers to local variables of this test, so it must be removed before they go
        // out of scope.
        setAnswerForTests({});
    }

    void englishMenu() {
        genogram::i18n::setLanguage("en");
        QCoreApplication::processEvents();
        openMenu();
        QCOMPARE(actions()->entry("reorganiser")->text(), QStringLiteral("Rearrange the diagram"));
        QCOMPARE(menu()->accessibleName(), QStringLiteral("Genogram actions"));
        saveShot(window_.get(), QStringLiteral("menu-actions-en"));
        menu()->close(false);
        // French is restored because the tests that follow compare French texts, and the last
        // check shows that the change works in both directions on the same menu.
        genogram::i18n::setLanguage("fr");
        QCoreApplication::processEvents();
        QCOMPARE(actions()->entry("reorganiser")->text(), QStringLiteral("Réorganiser le schéma"));
    }

    // --- Reorganising ------------------------------------------------------------------------

    void reorganisingIsOneUndoStep() {
        settle();
        // Read once the view has settled, so this is the place the layout itself gives, and the
        // one that reorganising must restore exactly.
        const auto laidOut = genogram::document::nodePosition(*doc().nodes().front());
        const auto id = std::string(doc().nodes().front()->id());
        // The user drags a person away: one step.
        doc().beginDrag();
        doc().moveNode(id, laidOut.x + 400, laidOut.y + 170);
        settle();
        // Counted after the drag, so that only the reorganisation is measured: from n steps to n +
        // 1, however many nodes it moves.
        const auto steps = doc().history().undoCount();
        openMenu();
        actions()->entry("reorganiser")->click();
        // The layout is still at work when the click returns, so positions and history can be read
        // only after settling.
        QVERIFY(view_->layoutPass()->running());
        settle();
        QCOMPARE(doc().history().undoCount(), steps + 1);
        QCOMPARE(doc().person(id)->position, laidOut);
        // Undo brings the dragged place back, in one step.
        doc().onUndo();
        settle();
        QCOMPARE(doc().person(id)->position.x, laidOut.x + 400);
        doc().onRedo();
        settle();
        QCOMPARE(doc().person(id)->position, laidOut);
        // Again on a diagram already in its layout: no empty step.
        const auto before = doc().history().undoCount();
        // The nodes already stand where the layout puts them, so this pass changes nothing and
        // must not leave the user an undo step without effect.
        view_->layoutPass()->reorganize();
        settle();
        QCOMPARE(doc().history().undoCount(), before);
    }

    // --- The anonymised view -----------------------------------------------------------------

    void theAnonymisedViewCovers_data() {
        QTest::addColumn<AnonymizeMode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("drawnName");
        QTest::addColumn<QString>("haloName");
        QTest::addColumn<QString>("deletedName");
        QTest::newRow("names") << AnonymizeMode::aucun << "Camille Exemple" << "Paul" << "Camille"
                               << "Paul Exemple";
        QTest::newRow("initials") << AnonymizeMode::initiales << "C. E." << "P." << "C." << "cette personne";
        QTest::newRow("codes") << AnonymizeMode::codes << "P1" << "P" << "P1" << "cette personne";
    }
    void theAnonymisedViewCovers() {
        QFETCH(AnonymizeMode, mode);
        QFETCH(QString, title);
        QFETCH(QString, drawnName);
        QFETCH(QString, haloName);
        QFETCH(QString, deletedName);
        settle();
        // The counters and the record are taken after settling, so that a save left over from an
        // earlier test is not blamed on the change of mode.
        const int written = view_->saver()->written();
        const auto steps = doc().history().undoCount();
        const auto stored = doc().recordToSave();
        QSignalSpy changes(&doc(), &EditorDocument::documentChanged);

        openMenu();
        actions()->entry(mode == AnonymizeMode::aucun       ? "aucun"
                         : mode == AnonymizeMode::initiales ? "initiales"
                                                            : "codes")
            ->click();
        QCOMPARE(doc().anonymisation(), mode);

        // The record bar's title.
        QCOMPARE(view_->findChild<QLabel*>(QStringLiteral("nom-dossier"))->text(), title);
        // The drawing: the father's symbol carries his anonymised name, never the real one.
        const QStringList drawn = view_->canvas()->drawnTexts(father_);
        QVERIFY2(drawn.join(' ').contains(drawnName), qPrintable(drawn.join('|')));
        // Needed besides the check above: in codes the expected "P" is also the first letter of
        // "Paul", so a drawing that still showed the real name would pass that one.
        if (mode != AnonymizeMode::aucun) QVERIFY2(!drawn.join(' ').contains("Paul"), qPrintable(drawn.join('|')));
        bool spokenReal = false;
        for (const auto& e : view_->canvas()->entries()) spokenReal = spokenReal || e.name.contains("Paul");
        // The canvas entries carry names apart from the drawn texts, so they are checked too, and
        // both ways: "Paul" must be there with real names and absent in the other two modes.
        QCOMPARE(spokenReal, mode == AnonymizeMode::aucun);
        saveShot(window_.get(), QStringLiteral("canevas-%1").arg(int(mode)));

        // The halo's heading when an abuse is being drawn from the index person.
        doc().clickPerson("patient");
        QTest::mouseClick(view_->halo()->linkPill(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The button is looked for by its translated text among the visible ones. The loop ends
        // right after the click, since the click changes the menu whose buttons are being walked.
        for (auto* b : view_->halo()->menuFrame()->findChildren<QAbstractButton*>()) {
            if (b->text() == tx("lien.maltraitance.violence-physique") && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        }
        // Built from the same translation keys as the interface, with only the name taken from the
        // table, so a change of wording does not break the test while a wrong name does.
        const QString heading = tx("halo.role", {{"maltraitance", genogram::i18n::translate("lien.maltraitance.violence-physique")},
                                                 {"nom", haloName.toStdString()}});
        QCoreApplication::processEvents();
        bool headed = false;
        // (headings are written in capitals)
        for (auto* l : view_->halo()->menuFrame()->findChildren<QLabel*>()) {
            headed = headed || l->text().compare(heading, Qt::CaseInsensitive) == 0;
        }
        QVERIFY2(headed, qPrintable(heading));
        view_->halo()->closeMenus();
        // Its question "Du côté de qui ?" names the parents as the drawing does.
        QTest::mouseClick(view_->halo()->parentsPill(), Qt::LeftButton);
        QCoreApplication::processEvents();
        for (auto* b : view_->halo()->menuFrame()->findChildren<QAbstractButton*>()) {
            if (b->text() == tx("lien.type.demi-soeur") && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        }
        // The index person has a father and a mother, so a half-sister cannot be placed until one
        // of them is chosen, and the halo must be waiting for that answer.
        QVERIFY(view_->halo()->pendingChoice());
        QCoreApplication::processEvents();
        QStringList options;
        for (auto* b : view_->halo()->menuFrame()->findChildren<QAbstractButton*>()) {
            // Taken from the visible buttons only. With initials, one option must contain "P." and
            // none may contain "Paul".
            if (b->isVisible()) options << b->text();
        }
        QVERIFY2(options.join('|').contains(drawnName), qPrintable(options.join('|')));
        QCOMPARE(options.join('|').contains("Paul"), mode == AnonymizeMode::aucun);
        view_->halo()->closeMenus();

        // The deletion question.
        QString question;
        // The question is kept for the check and answered with a refusal: the father must survive,
        // since the card below, the next rows and later tests use him.
        doc().setConfirm([&](const QString& q, std::function<void(bool)> answer) {
            question = q;
            answer(false);
        });
        doc().clickPerson(father_);
        doc().onDeletePerson();
        QVERIFY2(question.contains(deletedName), qPrintable(question));

        // The card shows the real names.
        doc().openCard();
        // The card belongs to the father, still selected after the refused deletion. It is where
        // real data is edited, so it keeps the full name in all three rows.
        QCoreApplication::processEvents();
        QCOMPARE(view_->personCard()->firstName()->text(), QStringLiteral("Paul"));
        QCOMPARE(view_->personCard()->lastName()->text(), QStringLiteral("Exemple"));
        doc().closeCard();
        doc().clickEmpty();

        // Not a change of the record: nothing written, no undo step, the record as it was.
        settle();
        // Settling first gives a delayed save the time to happen; checked at once, the counter
        // could look unchanged although a write was on its way.
        QCOMPARE(view_->saver()->written(), written);
        QCOMPARE(doc().history().undoCount(), steps);
        QCOMPARE(changes.count(), 0);
        QVERIFY(genogram::storage::recordToJson(doc().recordToSave()) == genogram::storage::recordToJson(stored));
    }

    void switchingBackShowsEverythingAgain() {
        const QStringList real = view_->canvas()->drawnTexts(father_);
        doc().setAnonymisation(AnonymizeMode::codes);
        // Guards the comparison that follows: if the mode had no effect, the texts would trivially
        // be the same after switching back.
        QVERIFY(view_->canvas()->drawnTexts(father_) != real);
        doc().setAnonymisation(AnonymizeMode::aucun);
        QCOMPARE(view_->canvas()->drawnTexts(father_), real);
        QCOMPARE(view_->findChild<QLabel*>(QStringLiteral("nom-dossier"))->text(), QStringLiteral("Camille Exemple"));
    }

    void hidingEventsRemovesTheirLettersFromTheDrawing() {
        const QStringList shown = view_->canvas()->drawnTexts("patient");
        const int written = view_->saver()->written();
        doc().onToggleEvenements();
        const QStringList hidden = view_->canvas()->drawnTexts("patient");
        // Compares the number of texts, not their content: without its event the index person's
        // symbol must carry fewer. Showing the events again must give back the same list in the
        // same order.
        QVERIFY2(hidden.size() < shown.size(), qPrintable(shown.join('|') + " / " + hidden.join('|')));
        doc().onToggleEvenements();
        QCOMPARE(view_->canvas()->drawnTexts("patient"), shown);
        settle();
        QCOMPARE(view_->saver()->written(), written);
    }

    // Every record file entry reaches its action whichever way it is pressed:
    // the dialogs they open are answered "cancel", so nothing is written.
    void everyFileEntryReachesItsAction_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("byAccessibility");
        // Two ways of pressing times five entries make ten rows, named like "exporter by
        // keyboard".
        for (const bool a11y : {false, true}) {
            const char* how = a11y ? "accessibility" : "keyboard";
            for (const char* e : {"exporter", "importer", "image", "dupliquer", "demiFratries"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 by %2").arg(QLatin1String(e), QLatin1String(how))))
                    << QString::fromLatin1(e) << a11y;
            }
        }
    }
    void everyFileEntryReachesItsAction() {
        QFETCH(QString, entry);
        QFETCH(bool, byAccessibility);
        resetView();
        QList<FileDialogRequest> asked;
        setAnswerForTests([&](const FileDialogRequest& r) {
            asked << r;
            return QString();
        });
        // Watched from before the press, so that the end of the export cannot be missed.
        QSignalSpy exported(view_->fileActions(), &FileActions::exportFinished);
        openMenu();
        auto* target = actions()->entry(entry.toStdString());
        QVERIFY(target != nullptr && target->isVisible() && target->isEnabled());
        if (byAccessibility) {
            QAccessible::queryAccessibleInterface(target)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        } else {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
        }
        // Waited for because an accessibility press only schedules the entry; the keyboard press
        // goes through the same check.
        QTRY_VERIFY(!menu()->isOpen());
        if (entry == QLatin1String("exporter")) {
            // The signal comes even when the dialog is cancelled, so it marks the end of the
            // export, and by then the dialog must have been asked for exactly once.
            QTRY_COMPARE(exported.size(), 1);
            QCOMPARE(asked.size(), 1);
            QVERIFY(asked[0].save && asked[0].suggestedName.startsWith(QStringLiteral("vuvezoduzo-")) &&
                    asked[0].suggestedName.endsWith(QStringLiteral(".json")));
        } else if (entry == QLatin1String("importer")) {
            QTRY_COMPARE(asked.size(), 1);
            QVERIFY(!asked[0].save);
        } else if (entry == QLatin1String("image")) {
            QTRY_COMPARE(asked.size(), 1);
            QVERIFY(asked[0].save && asked[0].suggestedName.endsWith(QStringLiteral(".png")));
            // The entry can be disabled while an image export is under way. Waiting for it to come
            // back lets the next row that uses it find it enabled.
            QTRY_VERIFY(target->isEnabled());
        } else if (entry == QLatin1String("dupliquer")) {
            auto* dialog = view_->fileActions()->duplicateDialog();
            QVERIFY(dialog != nullptr && dialog->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!dialog->isVisible());
        } else {
            // A family with no half-siblings has nothing to connect: the user is told so.
            const auto shownAlert = [] {
                // Searched afresh at each call, as the box appears some time after the press; null
                // means that none is visible yet. The cast on the last return gives the lambda a
                // single return type.
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (box != nullptr && box->isVisible()) return box;
                }
                return static_cast<QMessageBox*>(nullptr);
            };
            QTRY_VERIFY(shownAlert() != nullptr);
            // The text is copied before the box is closed, and compared only afterwards, so a
            // wrong text fails the test without leaving the box open over the following ones.
            const QString text = shownAlert()->text();
            shownAlert()->close();
            QCOMPARE(text, tx("canevas.info.aucuneDemiFratrie"));
        }
        setAnswerForTests({});
        settle();
    }

    void closingTheRecordWithTheMenuOpen() {
        // The record closes under an open menu (an automatic lock): the menu goes with it.
        openMenu();
        // Taken before the view is deleted, since menu() goes through the view. A QPointer turns
        // null when its object is destroyed, which a plain pointer could not show.
        QPointer<PopoverMenu> open = menu();
        // The menu is a child of the window and not of the view, so Qt's ownership alone would
        // leave it behind when the view is deleted. This is what makes the check after the
        // deletion meaningful.
        QCOMPARE(open->parentWidget(), window_.get());
        settle();
        delete view_;
        QVERIFY(open.isNull());
        // A click and an Escape sent to the bare window show that nothing tied to the old menu
        // still reacts to input.
        QTest::mouseClick(window_.get(), Qt::LeftButton);
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(window_->findChildren<PopoverMenu*>().isEmpty());
    }

    // The view was deleted by the last test, so only the shared window is released here.
    void cleanupTestCase() { window_.reset(); }
};

// Creates the QApplication and runs the slots. The moc file is included after it because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ActionsMenuTest)
#include "actions_menu_test.moc"
