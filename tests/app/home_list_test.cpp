// The home screen's cards: the model's rows and texts, the last-change line,
// the grid's geometry, the keyboard and the mouse, and what a screen reader
// is told of each card.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "i18n/language.h"
#include "shell/home_list_view.h"
#include "ui/ui.h"
#include "shots.h"

using namespace duradozedi;
using genogram::storage::RecordSummary;

namespace {

// The default stamp is what the tests later expect to read as "Modifié le 12 mars 2026". A test
// that needs another moment, or none, passes its own value.
RecordSummary readable(std::string id, std::string first, std::string last, std::string born,
                       std::optional<std::string> updated = std::string("2026-03-12T10:00:00.000Z")) {
    RecordSummary r;
    r.id = std::move(id);
    r.firstName = std::move(first);
    r.lastName = std::move(last);
    r.birthDate = std::move(born);
    r.updatedAt = std::move(updated);
    return r;
}

// Names and birth date stay empty, but a change date is set on purpose: when the model gives no
// last-change line for such a row, it is because the row is unreadable and not because a date was
// lacking.
RecordSummary unreadable(std::string id) {
    RecordSummary r;
    r.id = std::move(id);
    r.illisible = true;
    r.updatedAt = "2026-01-01T00:00:00.000Z";
    return r;
}

// DURADOZEDI_SHOTS=folder keeps a picture of the cards.
QString text(const HomeListModel& model, int row, int role) { return model.index(row).data(role).toString(); }

// Five cards, two columns: rows [0 1] [2 3] [4].
std::vector<RecordSummary> five() {
    // The tests refer to these by row number and id, so their order matters. At 700 pixels the
    // last card sits alone on the left, which leaves an empty place beside it that the Down key
    // and the off-card click both use.
    return {readable("patient-a", "Camille", "Exemple", "vers 1980"), readable("patient-b", "Jeanne", "Martin", "1950"),
            readable("patient-c", "Louis", "Petit", ""), readable("patient-d", "Inès", "Durand", "avant 1982"),
            readable("patient-e", "Hugo", "Leroy", "12/05/1990")};
}

// A model and its grid in a shown window, ready for events. The window owns the grid. The model is
// declared before the window, so it is destroyed after it, and the grid never outlives the model
// it reads.
struct Grid {
    HomeListModel model;
    QWidget window;
    HomeCardGrid* grid = nullptr;
    explicit Grid(std::vector<RecordSummary> records, int width = 700) {
        model.setRecords(std::move(records));
        auto* layout = new QVBoxLayout(&window);
        // Without margins the grid fills the window, so a window 700 wide gives a grid 700 wide
        // and the geometry checks can use exact numbers.
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new HomeCardGrid(&window);
        grid->setModel(&model);
        layout->addWidget(grid);
        // The window takes the exact height the cards need, so the whole grid is laid out in sight
        // and a click can reach any of them.
        window.resize(width, grid->heightForWidth(width));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Pending layout and resize events are handled here, before a test asks where a card or
        // its bin lies.
        QCoreApplication::processEvents();
    }
};

}  // namespace

// Qt Test finds the tests through the meta-object: each private slot is run as a test, except
// init(), which runs before every one of them. The class lives in a .cpp file, so the .moc include
// at the end is needed for it to link.
class HomeListTest : public QObject {
    Q_OBJECT
private slots:
    // The language is shared by the whole program and one test leaves it on English, so French is
    // set again before each test. The expected French texts would otherwise depend on the order of
    // the tests.
    void init() { genogram::i18n::setLanguage("fr"); }

    void modelKeepsTheListOrderAndNamesEachCard() {
        HomeListModel model;
        // A first name made only of spaces counts as no name at all: the card is called "Sans nom"
        // and its badge is "?".
        RecordSummary nameless = readable("patient-n", "  ", "", "");
        // The ids are deliberately out of order (2, n, 0, 1), so a model that sorted its rows
        // would fail the comparisons below.
        model.setRecords({readable("patient-2", "Camille", "Exemple", "vers 1980"), nameless, unreadable("patient-0"),
                          readable("patient-1", "", "Martin", "avant 1982")});
        QCOMPARE(model.rowCount(), 4);
        // The expected age is worked out from today's year so that it does not go stale: "vers
        // 1980" read in 2026 gives "~46 ans".
        const QString age = QStringLiteral("~%1 ans").arg(QDate::currentDate().year() - 1980);
        struct Row {
            const char* id;
            QString name, badge, age, open, bin;
            bool unreadable;
        };
        // One row for each kind of card, in the order given to the model. "vers 1980" becomes an
        // age marked as approximate, while "avant 1982" fixes no year to count from and is shown
        // as it was written. With no first name, the badge takes the letter of the last name.
        const Row rows[] = {
            {"patient-2", "Camille Exemple", "C", age, "Ouvrir le dossier de Camille Exemple",
             "Supprimer le dossier de Camille Exemple", false},
            {"patient-n", "Sans nom", "?", "Date de naissance non renseignée", "Ouvrir le dossier de Sans nom",
             "Supprimer le dossier de Sans nom", false},
            {"patient-0", "Dossier illisible", "", tx("accueil.dossiers.illisible.detail"), "Dossier illisible",
             "Retirer ce dossier illisible", true},
            {"patient-1", "Martin", "M", "avant 1982", "Ouvrir le dossier de Martin", "Supprimer le dossier de Martin",
             false},
        };
        for (int i = 0; i < 4; ++i) {
            const Row& r = rows[i];
            QCOMPARE(text(model, i, HomeListModel::IdRole), QString::fromLatin1(r.id));
            // The way back from an id to its row has to agree with the listing order as well.
            QCOMPARE(model.rowOf(r.id), i);
            QCOMPARE(text(model, i, Qt::DisplayRole), r.name);
            QCOMPARE(text(model, i, HomeListModel::BadgeRole), r.badge);
            QCOMPARE(text(model, i, HomeListModel::AgeRole), r.age);
            QCOMPARE(text(model, i, HomeListModel::OpenNameRole), r.open);
            QCOMPARE(text(model, i, Qt::AccessibleTextRole), r.open);
            QCOMPARE(text(model, i, HomeListModel::DeleteNameRole), r.bin);
            QCOMPARE(model.index(i).data(HomeListModel::UnreadableRole).toBool(), r.unreadable);
        }
        // An id the list does not hold gives -1, which is no valid row, so a caller has to check
        // before using it as an index.
        QCOMPARE(model.rowOf("patient-absent"), -1);
        // An unreadable card says nothing of a last change it cannot vouch for.
        QVERIFY(text(model, 2, HomeListModel::ChangedRole).isEmpty());
        // The description joins the age and the last-change line with a full stop and a space, so
        // that a screen reader reads them as two sentences.
        QCOMPARE(text(model, 0, Qt::AccessibleDescriptionRole), age + QStringLiteral(". Modifié le 12 mars 2026"));

        // Initials mode: names and questions use the initials, the badge keeps the letter.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setInitials(true);
        // One signal covers the whole change of mode. The records are not set again: only the
        // texts drawn from them differ.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(text(model, 0, Qt::DisplayRole), QStringLiteral("C. E."));
        QCOMPARE(text(model, 0, HomeListModel::BadgeRole), QStringLiteral("C"));
        QCOMPARE(text(model, 0, HomeListModel::OpenNameRole), QStringLiteral("Ouvrir le dossier de C. E."));
        // A missing first name adds no stray dot, so "Martin" alone gives "M.". The nameless card
        // has no initials to show and keeps its "Sans nom".
        QCOMPARE(text(model, 3, Qt::DisplayRole), QStringLiteral("M."));
        QCOMPARE(text(model, 1, Qt::DisplayRole), QStringLiteral("Sans nom"));
    }

    void lastChangeIsALongDateInTheInterfaceLanguage() {
        // Midday in UTC is the same day in every time zone of the inhabited world.
        const std::optional<std::string> march = std::string("2026-03-12T12:00:00.000Z");
        QCOMPARE(recordChangedLine(march), QStringLiteral("Modifié le 12 mars 2026"));
        // No date, an empty one, a word, and a stamp of the right shape with a month 13 and a day
        // 40. Each gives an empty line rather than an error or a made-up date.
        const struct {
            std::optional<std::string> stored;
        } none[] = {{std::nullopt}, {std::string()}, {std::string("hier")}, {std::string("2026-13-40T00:00:00.000Z")}};
        for (const auto& c : none) QVERIFY(recordChangedLine(c.stored).isEmpty());

        HomeListModel model;
        model.setRecords({readable("patient-a", "Camille", "Exemple", "", march)});
        QCOMPARE(text(model, 0, HomeListModel::ChangedRole), QStringLiteral("Modifié le 12 mars 2026"));
        genogram::i18n::setLanguage("en");
        // The free function follows the language in force at the moment of the call, with the
        // order of day and month changed along with the words.
        QCOMPARE(recordChangedLine(march), QStringLiteral("Changed March 12, 2026"));
        // The model is told of the new language before its rows are read again. The records
        // themselves stay as they were set.
        model.retranslate();
        QCOMPARE(text(model, 0, HomeListModel::ChangedRole), QStringLiteral("Changed March 12, 2026"));
        QCOMPARE(text(model, 0, HomeListModel::AgeRole), QStringLiteral("Date of birth not recorded"));
    }

    void gridColumnsAreAtLeast320PixelsWideWithTenPixelGaps() {
        // Even a width too small for one full card gives one column, never zero.
        QCOMPARE(HomeCardGrid::columnsFor(100), 1);
        QCOMPARE(HomeCardGrid::columnsFor(649), 1);
        // Two columns need 2 × 320 + 10 = 650 pixels, and one pixel less falls back to a single
        // column. Three need 3 × 320 + 2 × 10 = 980.
        QCOMPARE(HomeCardGrid::columnsFor(650), 2);
        QCOMPARE(HomeCardGrid::columnsFor(980), 3);
        Grid g(five(), 700);
        const int step = HomeCardDelegate::kCardHeight + HomeCardGrid::kGap;
        // Gaps lie between rows and not after the last, hence the one gap taken off. Five cards
        // make three rows in two columns at 700, and five rows in one column at 600.
        QCOMPARE(g.grid->heightForWidth(700), 3 * step - HomeCardGrid::kGap);
        QCOMPARE(g.grid->heightForWidth(600), 5 * step - HomeCardGrid::kGap);
        QCOMPARE(g.grid->height(), g.grid->heightForWidth(700));
        const QRect a = g.grid->visualRect(g.model.index(0));
        const QRect b = g.grid->visualRect(g.model.index(1));
        QCOMPARE(a.left(), 0);
        // QRect::right() is the last pixel inside the rectangle, so a grid 700 wide ends at 699.
        // The same convention explains the -1 in the gap on the next line.
        QCOMPARE(b.right(), 699);
        QCOMPARE(b.left() - a.right() - 1, HomeCardGrid::kGap);
        QCOMPARE(g.grid->visualRect(g.model.index(2)).top(), step);
        QCOMPARE(g.grid->indexAt(a.center()).row(), 0);
        // A point between two cards belongs to neither, so it gives an invalid index and not the
        // nearest card.
        QVERIFY(!g.grid->indexAt(QPoint(a.right() + 5, a.center().y())).isValid());  // the gap

        // A row holding an unreadable card is tall enough for its whole text.
        auto records = five();
        // Row 3 is the right-hand card of the second line. Its neighbour, row 2, has to grow with
        // it so the line stays even, while row 4 on the next line keeps the plain height.
        records[3] = unreadable("patient-x");
        Grid h(records, 700);
        QVERIFY(h.grid->visualRect(h.model.index(3)).height() > HomeCardDelegate::kCardHeight);
        QCOMPARE(h.grid->visualRect(h.model.index(2)).height(), h.grid->visualRect(h.model.index(3)).height());
        QCOMPARE(h.grid->visualRect(h.model.index(4)).height(), HomeCardDelegate::kCardHeight);
        // The pointer on a bin shows its border; the focused card its ring.
        h.grid->setFocus(Qt::TabFocusReason);
        // The ring moves to card 1 while the pointer will be on the bin of card 2, so the picture
        // shows both effects on separate cards.
        QTest::keyClick(h.grid, Qt::Key_Right);
        const QPoint onBin = h.grid->binRectOf(2).center();
        // The event is built and sent by hand, so the result does not depend on where the real
        // pointer is.
        QMouseEvent move(QEvent::MouseMove, onBin, h.grid->viewport()->mapToGlobal(onBin), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(h.grid->viewport(), &move);
        QCOMPARE(h.grid->viewport()->cursor().shape(), Qt::PointingHandCursor);
        // The hand cursor is checked above. The border and the ring are only drawn, so the picture
        // is there for an eye to judge them.
        saveShot(&h.window, QStringLiteral("cartes-illisible-survol"));
    }

    void arrowsMoveAmongTheCardsAndEnterOpens() {
        Grid g(five(), 700);
        QSignalSpy opened(g.grid, &HomeCardGrid::openRequested);
        QSignalSpy deleted(g.grid, &HomeCardGrid::deleteRequested);
        g.grid->setFocus(Qt::TabFocusReason);
        QVERIFY(g.grid->hasFocus());
        // Taking the focus by Tab makes the first card current, so the arrows have a place to
        // start from.
        QCOMPARE(g.grid->currentIndex().row(), 0);
        const struct {
            Qt::Key key;
            int row;
        } moves[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 3}, {Qt::Key_Down, 4}, {Qt::Key_Down, 4}, {Qt::Key_Up, 2},
                     {Qt::Key_Left, 1}, {Qt::Key_Up, 1},   {Qt::Key_End, 4},  {Qt::Key_Home, 0}, {Qt::Key_Left, 0}};
        for (const auto& m : moves) {
            QTest::keyClick(g.grid, m.key);
            QCOMPARE(g.grid->currentIndex().row(), m.row);
        }
        // From card 0, Down lands on card 2, which is patient-c.
        QTest::keyClick(g.grid, Qt::Key_Down);
        QTest::keyClick(g.grid, Qt::Key_Return);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.takeFirst().at(0).toString(), QStringLiteral("patient-c"));
        QTest::keyClick(g.grid, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(g.grid, Qt::Key_Space);
        // Return's signal was taken out of the spy above, so these two are the keypad's Enter and
        // the space bar.
        QCOMPARE(opened.count(), 2);
        QCOMPARE(deleted.count(), 0);
        QTest::keyClick(g.grid, Qt::Key_Delete);
        // Delete only sends a request with the id. The grid removes nothing by itself, and the
        // model still holds five cards for the search below.
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.takeFirst().at(0).toString(), QStringLiteral("patient-c"));
        // Type-ahead: the first card whose name begins with the letters.
        QTest::keyClicks(g.grid, QStringLiteral("hu"));
        QCOMPARE(g.grid->currentIndex().row(), 4);
    }

    void anUnreadableCardDoesNotOpenButCanBeRemoved() {
        auto records = five();
        records[0] = unreadable("patient-x");
        Grid g(records, 700);
        QSignalSpy opened(g.grid, &HomeCardGrid::openRequested);
        QSignalSpy deleted(g.grid, &HomeCardGrid::deleteRequested);
        g.grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(g.grid, Qt::Key_Return);
        QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, g.grid->visualRect(g.model.index(0)).center());
        // Neither the key nor the click opened the card. Focus had made row 0 current, so Return
        // did reach the unreadable one.
        QCOMPARE(opened.count(), 0);
        QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, g.grid->binRectOf(0).center());
        QCOMPARE(deleted.count(), 1);
    }

    void aClickOpensExceptOnTheBin() {
        Grid g(five(), 700);
        QSignalSpy opened(g.grid, &HomeCardGrid::openRequested);
        QSignalSpy deleted(g.grid, &HomeCardGrid::deleteRequested);
        QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, g.grid->binRectOf(1).center());
        QCOMPARE(opened.count(), 0);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.takeFirst().at(0).toString(), QStringLiteral("patient-b"));
        // Thirty pixels in from the top left corner is a point on the card and off its bin.
        QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, g.grid->visualRect(g.model.index(1)).topLeft() + QPoint(30, 30));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.takeFirst().at(0).toString(), QStringLiteral("patient-b"));
        // A press on the card let go on the bin is no click of either.
        QTest::mousePress(g.grid->viewport(), Qt::LeftButton, {}, g.grid->visualRect(g.model.index(2)).topLeft() + QPoint(30, 30));
        QTest::mouseRelease(g.grid->viewport(), Qt::LeftButton, {}, g.grid->binRectOf(2).center());
        QCOMPARE(opened.count(), 0);
        QCOMPARE(deleted.count(), 0);
        // Off any card: nothing.
        QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, QPoint(695, g.grid->height() - 5));
        // The point lies in the right-hand column of the last line, where five cards leave a place
        // empty.
        QCOMPARE(opened.count() + deleted.count(), 0);
        // The bin's hint is its name, shown as plain text.
        const QPoint bin = g.grid->binRectOf(1).center();
        QHelpEvent help(QEvent::ToolTip, bin, g.grid->viewport()->mapToGlobal(bin));
        QCoreApplication::sendEvent(g.grid->viewport(), &help);
        // The tip may appear a little after the event, so the check is repeated until it does or
        // the time runs out.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), plainToolTip(QStringLiteral("Supprimer le dossier de Jeanne Martin")));
        // The tip is shared by the whole program and would otherwise stay up into the next test.
        QToolTip::hideText();
    }

    void theContextMenuOffersOpenAndDelete() {
        auto records = five();
        records[1].firstName = "Jean & Marie";
        Grid g(records, 700);
        QSignalSpy deleted(g.grid, &HomeCardGrid::deleteRequested);
        g.grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(g.grid, Qt::Key_Right);
        QStringList texts;
        // The menu runs its own event loop inside the sendEvent call below, so nothing after that
        // call could reach it while open. The timer is set first and fires within that loop, where
        // it reads the texts, triggers the last action and closes the menu to let the call return.
        QTimer::singleShot(0, [&texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // With no menu open the list of texts stays empty and the comparison below fails,
            // instead of a null pointer being used.
            if (!menu) return;
            for (QAction* a : menu->actions()) texts << a->text();
            menu->actions().last()->trigger();
            menu->close();
        });
        // The menu key on the focused card.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), g.grid->mapToGlobal(QPoint()));
        QCoreApplication::sendEvent(g.grid, &event);
        // An ampersand in a name is written, never taken for a shortcut mark.
        QCOMPARE(texts, QStringList({QStringLiteral("Ouvrir le dossier de Jean && Marie Martin"),
                                     QStringLiteral("Supprimer le dossier de Jean && Marie Martin")}));
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.takeFirst().at(0).toString(), QStringLiteral("patient-b"));
    }

    void aScreenReaderReadsEachCardAndActsOnIt() {
        auto records = five();
        records[4] = unreadable("patient-x");
        Grid g(records, 700);
        QSignalSpy opened(g.grid, &HomeCardGrid::openRequested);
        QSignalSpy deleted(g.grid, &HomeCardGrid::deleteRequested);
        g.grid->setAccessibleName(tx("accueil.dossiers.titre"));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(g.grid);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Dossiers patients"));
        QCOMPARE(list->childCount(), 5);
        QAccessibleInterface* card = list->child(1);
        QVERIFY(card && card->isValid());
        QCOMPARE(card->role(), QAccessible::ListItem);
        QCOMPARE(card->text(QAccessible::Name), QStringLiteral("Ouvrir le dossier de Jeanne Martin"));
        // Only the end is compared, since the number of years for someone born in 1950 changes
        // with the calendar.
        QVERIFY(card->text(QAccessible::Description).endsWith(QStringLiteral(" ans. Modifié le 12 mars 2026")));
        QCOMPARE(list->indexOfChild(card), 1);
        QCOMPARE(card->parent(), list);
        QCOMPARE(list->child(1), card);  // one interface per card, kept
        // Accessible rectangles are in screen coordinates, while visualRect() counts from the
        // viewport, so the corner is mapped and the size kept. childAt() below takes screen
        // coordinates too.
        QCOMPARE(card->rect(), QRect(g.grid->viewport()->mapToGlobal(g.grid->visualRect(g.model.index(1)).topLeft()),
                                     g.grid->visualRect(g.model.index(1)).size()));
        QCOMPARE(list->childAt(card->rect().center().x(), card->rect().center().y()), card);
        QVERIFY(!card->state().offscreen);

        // Focus: the card that has it says so.
        QVERIFY(!card->state().focused);
        // The action has to do two things: give the grid the keyboard focus and make this card the
        // current one. Either alone would leave the card without its focused state.
        card->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QVERIFY(g.grid->hasFocus());
        QCOMPARE(g.grid->currentIndex().row(), 1);
        QVERIFY(card->state().focused);
        QCOMPARE(list->focusChild(), card);

        // Press opens (once the call has returned), the delete action asks.
        const QStringList actions = card->actionInterface()->actionNames();
        QVERIFY(actions.contains(QAccessibleActionInterface::pressAction()));
        QCOMPARE(card->actionInterface()->localizedActionName(QAccessibleActionInterface::pressAction()),
                 QStringLiteral("Ouvrir le dossier de Jeanne Martin"));
        card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Still zero: the request is put off to the event loop, which QTRY_COMPARE then runs until
        // the signal arrives.
        QCOMPARE(opened.count(), 0);
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.takeFirst().at(0).toString(), QStringLiteral("patient-b"));

        // The bin inside the card is a button of its own.
        QCOMPARE(card->childCount(), 1);
        QAccessibleInterface* bin = card->child(0);
        QCOMPARE(bin->role(), QAccessible::Button);
        QCOMPARE(bin->text(QAccessible::Name), QStringLiteral("Supprimer le dossier de Jeanne Martin"));
        QCOMPARE(bin->parent(), card);
        QVERIFY(card->rect().contains(bin->rect()));
        bin->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(deleted.count(), 1);
        QCOMPARE(deleted.takeFirst().at(0).toString(), QStringLiteral("patient-b"));

        // An unreadable card has no press; it can be removed.
        QAccessibleInterface* broken = list->child(4);
        QCOMPARE(broken->text(QAccessible::Name), QStringLiteral("Dossier illisible"));
        // The action is left out of the list altogether, so a screen reader does not offer an
        // opening that would do nothing.
        QVERIFY(!broken->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QCOMPARE(broken->child(0)->text(QAccessible::Name), QStringLiteral("Retirer ce dossier illisible"));

        // A new listing: the card still names its own record, wherever it went;
        // a record that left the list leaves an invalid card.
        auto again = five();
        // The new listing is b, a, d, e. The card held for patient-b moves from row 1 to row 0,
        // and Camille's takes row 1.
        std::swap(again[0], again[1]);
        again.erase(again.begin() + 2);  // patient-c
        // The card is asked for before the new listing, so that an interface for patient-c already
        // exists when its record leaves.
        QAccessibleInterface* gone = list->child(2);
        QCOMPARE(gone->text(QAccessible::Name), QStringLiteral("Ouvrir le dossier de Louis Petit"));
        g.model.setRecords(again);
        QVERIFY(card->isValid());
        QCOMPARE(list->indexOfChild(card), 0);
        QVERIFY(!gone->isValid());
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("Ouvrir le dossier de Camille Exemple"));
    }

    void inAPageTheCurrentCardIsBroughtIntoViewAndOnlyShownCardsCountAsOnScreen() {
        HomeListModel model;
        std::vector<RecordSummary> many;
        // Ids run from patient-1000 to patient-1299, so each card has its own.
        for (int i = 0; i < 300; ++i) many.push_back(readable("patient-" + std::to_string(1000 + i), "Nom", std::to_string(i), ""));
        model.setRecords(many);
        // The scroll area owns the page, and the page owns the grid. Declared after the model, it
        // is destroyed first and takes the grid with it.
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* grid = new HomeCardGrid(page);
        grid->setModel(&model);
        layout->addWidget(grid);
        scroll.setWidget(page);
        scroll.resize(720, 500);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QCoreApplication::processEvents();
        // The page is as tall as every card.
        QVERIFY(grid->height() >= 150 * (HomeCardDelegate::kCardHeight + HomeCardGrid::kGap) - HomeCardGrid::kGap);
        // At 720 pixels there is no room for the 980 that three columns need, so 300 cards fill at
        // least 150 lines, far more than a window 500 high can show.
        QVERIFY(grid->rowShown(0));
        QVERIFY(!grid->rowShown(299));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End);
        QCOMPARE(grid->currentIndex().row(), 299);
        // The scrolling belongs to the area around the grid, so the grid must have the page moved
        // to its current card. The scroll bar's value confirms that it was.
        QVERIFY(grid->rowShown(299));
        QVERIFY(!grid->rowShown(0));
        QVERIFY(scroll.verticalScrollBar()->value() > 0);
        auto* list = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(list->child(0)->state().offscreen);
        QVERIFY(!list->child(299)->state().offscreen);
        // Page Up moves by what the page shows, not by the whole grid.
        QTest::keyClick(grid, Qt::Key_PageUp);
        const int row = grid->currentIndex().row();
        // A step as tall as the whole grid would jump back to the first cards. Staying above row
        // 250 shows that the step was measured on the visible part.
        QVERIFY(row > 250 && row < 299);
        QVERIFY(grid->rowShown(row));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    genogram::i18n::setLanguageStore(nullptr);
    genogram::i18n::setLanguage("fr");
    HomeListTest test;
    // qExec() returns the number of failed tests, so the program's exit code is zero only when
    // they all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "home_list_test.moc"
