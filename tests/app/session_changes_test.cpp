// "Depuis la dernière séance" on an open record: the opening noted for the
// day, the comparison with the snapshot of the day before (written through
// the store, the view's day set by its seam), the rows that select what they
// name, by mouse, keyboard and the accessibility interface, the marks on the
// canvas, Escape, and a record never opened before. Set DURADOZEDI_SHOTS to
// a folder to keep pictures.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "document/relations.h"
#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/panels/changes_panel.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "render/print_sheet.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "storage/example_store.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "shots.h"
#include "vault_fixture.h"

using namespace duradozedi;
using namespace duradozedi::editor;
namespace doc = genogram::document;

namespace {

constexpr const char* kYesterday = "2027-01-02";
const QDate kToday(2027, 1, 3);

doc::NodePtr withFirstName(const doc::NodePtr& n, const std::string& first) {
    doc::PersonNode p = *n->person();
    p.metadata.identity.firstName = first;
    return doc::makeNode(std::move(p));
}

}  // namespace

class SessionChangesTest : public RecordViewTest {
    Q_OBJECT

    std::string addedId_;
    std::string renamedId_;

    void open(const std::string& id) {
        if (view_)
            delete view_;
        QVERIFY(openRecordView(id));
    }

    QPushButton* rowNaming(const std::string& id) {
        const auto& rows = view_->changesPanel()->changeRows();
        int button = 0;
        for (const auto& r : rows) {
            if (!r.selectable)
                continue;
            if (r.id == id)
                return view_->changesPanel()->rowButtons().value(button);
            ++button;
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        RecordView::setTodayForTests([] { return kToday; });
        storage_ = std::make_unique<StorageService>(dir_.path());
        // Yesterday's session ended with the example as it is built; since,
        // a child was added to Camille and Sophie was renamed.
        recordId_ = recordInNewVault(*storage_, this, [this](StorageContext& c) {
            const std::string id = genogram::storage::findOrCreateExample(*c.store).value().id;
            auto record = c.store->getRecord(id).value().value();
            if (!c.store->noteOpening(id, record.document, kYesterday).ok())
                return std::string();
            doc::GenogramDocument d = record.document;
            doc::IdCounter ids(d.nextId);
            auto change = doc::addRelation("enfant", "patient", {}, d.nodes, d.edges, ids);
            if (!change.ok())
                return std::string();
            doc::applyChange(d, change.value(), ids);
            addedId_ = *change.value().newPersonId;
            for (auto& n : d.nodes) {
                if (const auto* p = n->person();
                    p != nullptr && p->metadata.identity.firstName == "Sophie") {
                    renamedId_ = p->id;
                    n = withFirstName(n, "Sophia");
                }
            }
            record.document = d;
            if (!c.store->saveRecord(record).ok())
                return std::string();
            return id;
        });
        QVERIFY(!recordId_.empty());
        window_ = editorWindow();
        open(recordId_);
    }

    void cleanupTestCase() { RecordView::setTodayForTests({}); }

    // The toggle opens the panel in the docked column, alone there, and lists
    // what changed; the canvas marks it.
    void theChangesSinceYesterdayAreListedAndMarked() {
        QVERIFY(view_->changesToggle()->isVisible());
        QCOMPARE(view_->changesToggle()->accessibleName(), tx("seance.bouton"));
        doc().toggleAnalysisPanel();
        QTest::mouseClick(view_->changesToggle(), Qt::LeftButton);
        QVERIFY(doc().changesOpen());
        QVERIFY(!doc().analysisOpen());
        QTRY_VERIFY(view_->changesPanel()->isVisible());
        QVERIFY(view_->changesToggle()->isChecked());
        auto* panel = view_->changesPanel();
        QCOMPARE(panel->state(), ChangesPanel::State::compared);
        QVERIFY2(panel->statusText().startsWith(
                     tx("seance.depuis", {{"jour", longDayText(QDate(2027, 1, 2)).toStdString()}})),
                 qPrintable(panel->statusText()));
        QStringList texts;
        for (const auto& r : panel->changeRows())
            texts << r.text;
        QVERIFY2(texts.size() >= 2, qPrintable(texts.join(" / ")));
        auto* added = rowNaming(addedId_);
        auto* renamed = rowNaming(renamedId_);
        QVERIFY(added && renamed);
        QVERIFY2(renamed->accessibleName().contains(QStringLiteral("Sophia")),
                 qPrintable(renamed->accessibleName()));
        QVERIFY(texts.contains(renamed->accessibleName()));
        // Inside the column, wrapped rather than cut.
        QVERIFY(renamed->width() <= view_->changesPanel()->width());
        const auto& marks = view_->canvas()->changeMarks();
        QCOMPARE(marks.at(addedId_), ChangeMark::added);
        QCOMPARE(marks.at(renamedId_), ChangeMark::changed);
        QVERIFY(!marks.count("patient") || marks.at("patient") != ChangeMark::added);
        saveShot(window_.get(), QStringLiteral("time-changes"));
    }

    // A row selects its person whether clicked, pressed by keyboard or
    // through the accessibility interface; arrows walk the rows.
    void aRowSelectsItsPersonEveryWay() {
        if (!doc().changesOpen())
            doc().toggleChangesPanel();
        QTRY_VERIFY(view_->changesPanel()->isVisible());
        QTest::mouseClick(rowNaming(renamedId_), Qt::LeftButton);
        QCOMPARE(doc().selectedPerson(), std::optional<std::string>(renamedId_));
        auto* added = rowNaming(addedId_);
        added->setFocus();
        QTest::keyClick(added, Qt::Key_Space);
        QCOMPARE(doc().selectedPerson(), std::optional<std::string>(addedId_));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(rowNaming(renamedId_));
        QVERIFY(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(doc().selectedPerson(),
                     std::optional<std::string>(renamedId_));  // an animated click
        // Down and Up move along the rows.
        const auto buttons = view_->changesPanel()->rowButtons();
        buttons.front()->setFocus();
        QTest::keyClick(buttons.front(), Qt::Key_Down);
        QVERIFY(buttons.value(1)->hasFocus());
        QTest::keyClick(buttons.value(1), Qt::Key_Up);
        QVERIFY(buttons.front()->hasFocus());
    }

    // Escape closes the panel in its turn (after the card), the marks go with it.
    void escapeClosesThePanel() {
        if (!doc().changesOpen())
            doc().toggleChangesPanel();
        doc().releaseSelection();
        view_->changesPanel()->rowButtons().front()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!doc().changesOpen());
        QTRY_VERIFY(!view_->changesPanel()->isVisible());
        QVERIFY(view_->canvas()->changeMarks().empty());
        QVERIFY(view_->changesToggle()->hasFocus());
    }

    // An edit made now shows at once in the list and on the canvas.
    void anEditNowJoinsTheList() {
        doc().toggleChangesPanel();
        QTRY_VERIFY(view_->changesPanel()->isVisible());
        const auto before = view_->changesPanel()->changeRows().size();
        doc().focusPerson("patient");
        doc().onUpdateMetadata("identity", "deathDate", QStringLiteral("2026"));
        QVERIFY(view_->changesPanel()->changeRows().size() > before);
        QCOMPARE(view_->canvas()->changeMarks().at("patient"), ChangeMark::changed);
        doc().onUndo();
        QCOMPARE(view_->changesPanel()->changeRows().size(), before);
        doc().closeChangesPanel();
    }

    // In an anonymised view the rows name persons as the drawing does.
    void theRowsFollowTheAnonymisation() {
        doc().toggleChangesPanel();
        QTRY_VERIFY(view_->changesPanel()->isVisible());
        doc().setAnonymisation(genogram::storage::AnonymizeMode::codes);
        for (const auto& r : view_->changesPanel()->changeRows()) {
            QVERIFY2(!r.text.contains(QStringLiteral("Sophia")) &&
                         !r.text.contains(QStringLiteral("Exemple")),
                     qPrintable(r.text));
        }
        doc().setAnonymisation(genogram::storage::AnonymizeMode::aucun);
        QVERIFY(rowNaming(renamedId_)->accessibleName().contains(QStringLiteral("Sophia")));
        doc().closeChangesPanel();
    }

    // A record opened for the first time has nothing earlier: the panel says so.
    void aFirstOpeningHasNothingToCompare() {
        std::optional<std::string> made;
        storage_->submit<std::string>(
            [](StorageContext& c) {
                return c.store->createRecord({"Nina", "Roy", "1990"}).value().id;
            },
            this, [&made](std::string id) { made = std::move(id); });
        QTRY_VERIFY_WITH_TIMEOUT(made.has_value(), 20000);
        open(*made);
        doc().toggleChangesPanel();
        QTRY_VERIFY(view_->changesPanel()->isVisible());
        QCOMPARE(view_->changesPanel()->state(), ChangesPanel::State::nothingEarlier);
        QCOMPARE(view_->changesPanel()->statusText(), tx("seance.aucune"));
        QVERIFY(view_->changesPanel()->changeRows().empty());
        // Its opening today was kept: tomorrow compares with it.
        std::optional<bool> kept;
        storage_->submit<bool>(
            [id = *made](StorageContext& c) {
                auto previous = c.store->previousOpening(id, "2027-01-04");
                return previous.ok() && previous.value().has_value() &&
                       previous.value()->day == "2027-01-03";
            },
            this, [&kept](bool k) { kept = k; });
        QTRY_VERIFY_WITH_TIMEOUT(kept.has_value(), 20000);
        QVERIFY(*kept);
    }
};

QTEST_MAIN(SessionChangesTest)
#include "session_changes_test.moc"
