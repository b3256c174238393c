/*
 * Drives the editor's document as a user would, with clicks, quick adds, typed fields and
 * deletions, then reads the outcome back from its nodes, links, selection and undo count. Edits
 * act on the current selection, so a test clicks a person or link before it adds, links or
 * deletes. A hand-moved clock decides which edits merge into one undo step, and prompts are
 * captured instead of shown. Two tests leave that setup: the halo table calls a static function
 * directly, and the save test joins a document to real storage and a layout pass, then waits for
 * their results.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "document/queries.h"
#include "editor/editor_document.h"
#include "editor_fixture.h"
#include "editor/editor_session.h"
#include "editor/canvas/halo.h"
#include "services/journal.h"
#include "services/storage_service.h"

using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

// A document with its alerts and questions caught, and a clock the test moves.
struct Fixture {
    EditorDocument doc;
    QStringList alerts;
    QStringList questions;
    // Reply given to the next confirmation; set it to false before a deletion to play a user who
    // declines.
    bool answer = true;
    // Milliseconds. Time stands still unless a test adds to it, so two edits with no change in
    // between are 0 ms apart.
    std::int64_t clock = 1'000'000;

    Fixture() {
        // The callbacks capture this, so a copied or moved fixture would leave them pointing at
        // the old object.
        doc.setClock([this] { return clock; });
        doc.setAlert([this](const QString& t) { alerts << t; });
        doc.setConfirm([this](const QString& q, std::function<void(bool)> reply) {
            questions << q;
            // The answer comes back before the confirm call returns, so a test can check the
            // result of a deletion on its next line.
            reply(answer);
        });
        // The record starts with one person, whose id is "patient", and that person is selected so
        // a test can add relatives at once.
        doc.load(recordWith(newRecordDocument("Léa", "Martin", "1990")));
        doc.clickPerson("patient");
    }
    // Adds a relative to the selected person and returns the new id, or an empty string when the
    // document gives none. The new person takes the selection, so click "patient" again before
    // adding another relative to the patient.
    std::string add(const std::string& kind, RelationRequest request = {}) {
        return doc.onQuickAdd(kind, request).value_or("");
    }
    // Finds a link that joins the two people directly, in either direction. Partners are joined
    // through a union point, so their couple lines do not match here. The pointer does not own the
    // link: read it before the next edit.
    const Link* linkBetween(const std::string& a, const std::string& b) {
        for (const auto& l : doc.edges()) {
            if ((l->source == a && l->target == b) || (l->source == b && l->target == a)) return l.get();
        }
        return nullptr;
    }
};

}  // namespace

class EditorDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void undoMergesOneKeyWithinTheWindow_data() {
        QTest::addColumn<QList<int>>("pauses");  // ms before each keystroke after the first
        QTest::addColumn<int>("steps");
        QTest::newRow("typed without a pause") << QList<int>{100, 300, 799} << 1;
        // The gaps are 100, 800 and 100 ms: the second keystroke joins the first, the third opens
        // a new step at exactly 800, and the fourth joins that one.
        QTest::newRow("a pause of 800 ms starts a step") << QList<int>{100, 800, 100} << 2;
        // Typing lasts 2800 ms in total yet stays one step, because the window is measured from
        // the latest edit and not from the first.
        QTest::newRow("each edit keeps the window open") << QList<int>{700, 700, 700, 700} << 1;
    }
    void undoMergesOneKeyWithinTheWindow() {
        QFETCH(QList<int>, pauses);
        QFETCH(int, steps);
        Fixture f;
        QString typed = QStringLiteral("J");
        f.doc.onUpdateMetadata("identity", "firstName", typed);
        for (int pause : pauses) {
            f.clock += pause;
            typed += QLatin1Char('a');
            f.doc.onUpdateMetadata("identity", "firstName", typed);
        }
        QCOMPARE(int(f.doc.history().undoCount()), steps);
        // Undoing exactly the expected number of steps must bring back the loaded name; a wrong
        // merge would stop at a half-typed one.
        for (int i = 0; i < steps; ++i) f.doc.onUndo();
        QCOMPARE(QString::fromStdString(f.doc.person("patient")->metadata.identity.firstName), QStringLiteral("Léa"));
    }

    void historyKeepsAHundredStepsAndANewChangeEmptiesRedo() {
        Fixture f;
        for (int i = 0; i < 101; ++i) {
            // A full second between toggles keeps them from merging, so 101 toggles offer 101
            // separate steps to a history that holds 100.
            f.clock += 1000;
            f.doc.onTogglePin();
        }
        QCOMPARE(int(f.doc.history().undoCount()), 100);
        while (f.doc.canUndo()) f.doc.onUndo();
        // The first change is out of reach: the person stays pinned.
        QVERIFY(f.doc.person("patient")->metadata.pinned);
        QVERIFY(f.doc.canRedo());
        f.doc.onCycleGender();
        QVERIFY(!f.doc.canRedo());
    }

    void quickAddSelectsAndRenamesAndAFailureChangesNothing() {
        Fixture f;
        const auto father = f.add("pere");
        QVERIFY(!father.empty());
        QCOMPARE(f.doc.selectedPerson().value_or(""), father);
        QCOMPARE(f.doc.renaming().value_or(""), father);
        f.doc.onCommitName(QStringLiteral("  Paul "));
        QCOMPARE(f.doc.person(father)->metadata.identity.firstName, std::string("Paul"));
        QVERIFY(!f.doc.renaming());

        // The father just added is still selected; without this click the mother would be added to
        // him and not to the patient.
        f.doc.clickPerson("patient");
        QVERIFY(!f.add("mere").empty());
        f.doc.clickPerson("patient");
        // The patient now has a father and a mother, so another "pere" must be refused. Step count
        // and node count are taken first to show that the refusal leaves both as they were.
        const auto steps = f.doc.history().undoCount();
        const auto before = f.doc.nodes();
        QVERIFY(!f.doc.onAddRelation("pere", {}));
        QCOMPARE(f.alerts.size(), 1);
        QVERIFY(f.alerts[0].startsWith(QStringLiteral("Impossible d’ajouter cette relation : ")));
        QCOMPARE(f.doc.history().undoCount(), steps);
        QCOMPARE(f.doc.nodes().size(), before.size());
    }

    void undoDropsTheSelectionAndRenamingOfAVanishedPerson() {
        Fixture f;
        const auto brother = f.add("pere");
        QVERIFY(f.doc.renaming());
        f.doc.onUndo();
        QVERIFY(f.doc.person(brother) == nullptr);
        QVERIFY(!f.doc.selectedPerson());
        QVERIFY(!f.doc.renaming());
        // Redo brings the person back under the same id, so ids held from before the undo work
        // again.
        f.doc.onRedo();
        QVERIFY(f.doc.person(brother) != nullptr);
    }

    void linkingModeRefusesAndCreates() {
        Fixture f;
        const auto partner = f.add("conjoint");
        f.doc.clickPerson("patient");
        // The first field is true for a couple and false for an emotional bond, which then names
        // its quality in the second field.
        f.doc.onStartLink(LinkingRequest{true, "", "Mise en couple"});
        f.doc.clickPerson("patient");
        QCOMPARE(*f.doc.linkingMessage(), QStringLiteral("Choisissez une autre personne que celle de départ."));
        QVERIFY(f.doc.pendingLink());
        // A refused target leaves the mode on with its message, so the user can pick someone else;
        // only the click on empty space below ends it.
        f.doc.clickPerson(partner);
        QVERIFY(f.doc.linkingMessage().has_value());  // already a couple: refused, still linking
        QVERIFY(f.doc.pendingLink());
        f.doc.clickEmpty();
        QVERIFY(!f.doc.pendingLink());
        QVERIFY(!f.doc.linkingMessage());

        f.doc.clickPerson("patient");
        f.doc.onStartLink(LinkingRequest{false, "proche", "Proche"});
        f.doc.clickPerson(partner);
        QVERIFY(!f.doc.pendingLink());
        const Link* bond = f.linkBetween("patient", partner);
        QVERIFY(bond != nullptr);
        // The same quality between the same two people is refused the second time, even though the
        // first bond was accepted.
        f.doc.clickPerson("patient");
        f.doc.onStartLink(LinkingRequest{false, "proche", "Proche"});
        f.doc.clickPerson(partner);
        QVERIFY(f.doc.linkingMessage()->startsWith(QStringLiteral("Cette qualité relie déjà")));
    }

    // The arrow points at the victim whichever end the start person becomes.
    void abuseDirectionFollowsTheStartPersonsRole_data() {
        QTest::addColumn<bool>("fromChild");
        QTest::addColumn<QString>("role");
        // The role is given relative to the start person, who is end a. Starting from the child,
        // "bToA" points back at the child; starting from the father, "aToB" points away from him,
        // again at the child.
        QTest::newRow("child, victim") << true << "bToA";
        QTest::newRow("father, author") << false << "aToB";
    }
    void abuseDirectionFollowsTheStartPersonsRole() {
        QFETCH(bool, fromChild);
        QFETCH(QString, role);
        Fixture f;
        const auto father = f.add("pere");
        f.doc.clickEmpty();
        const std::string start = fromChild ? "patient" : father;
        const std::string other = fromChild ? father : "patient";
        f.doc.clickPerson(start);
        f.doc.onStartLink(LinkingRequest{false, "violence-physique", "Violence physique", true, role.toStdString()});
        f.doc.clickPerson(other);
        const Link* l = nullptr;
        for (const auto& e : f.doc.edges()) {
            if (e->data.emotionalType == std::string("violence-physique")) l = e.get();
        }
        QVERIFY(l != nullptr);
        // Author → victim: the father is the author in both cases.
        const std::string victim = "patient";
        // The stored direction is relative to the link's own source and target, which need not
        // follow the click order. With the patient as target the arrow must read "aToB"; with the
        // patient as source it must read "bToA".
        const std::string expected = l->target == victim ? "aToB" : "bToA";
        QCOMPARE(l->data.direction.value_or(""), expected);
    }

    void deletingAPersonAsksWithTheLinkCountAndPrunesTheUnion() {
        Fixture f;
        const auto partner = f.add("conjoint");
        f.doc.clickPerson(partner);
        f.doc.onDeletePerson();
        // The partner was never given a name, so the question falls back on "cette personne"; the
        // patient's question further down uses the full name and, with no link left, drops the
        // sentence about links.
        QCOMPARE(f.questions.last(), QStringLiteral("Supprimer cette personne du génogramme ? Le lien qui la rattache à "
                                                    "sa famille disparaît avec elle."));
        QVERIFY(f.doc.person(partner) == nullptr);
        // The union point of the childless couple goes with its last line.
        QCOMPARE(int(f.doc.nodes().size()), 1);
        QVERIFY(f.doc.edges().empty());
        QVERIFY(!f.doc.selectedPerson());

        // Declining must leave the person in place, while the question is still asked.
        f.answer = false;
        f.doc.clickPerson("patient");
        f.doc.onDeletePerson();
        QCOMPARE(f.questions.last(), QStringLiteral("Supprimer Léa Martin du génogramme ?"));
        QVERIFY(f.doc.person("patient") != nullptr);
    }

    void deletingTheOnlyChildsLinkCountsTheCascade() {
        Fixture f;
        const auto father = f.add("pere");
        const Link* descent = nullptr;
        for (const auto& l : f.doc.edges()) {
            if (isDescentLink(*l)) descent = l.get();
        }
        QVERIFY(descent != nullptr);
        f.doc.clickLink(descent->id);
        f.doc.onDeleteLink();
        // Father and child hang on one union point by two lines. Removing the descent line leaves
        // the father's line with nothing to join, so it goes too, and the question warns of it.
        // Both people stay, and one undo restores the two lines.
        QVERIFY(f.questions.last().startsWith(QStringLiteral("Supprimer ce lien du génogramme ? Un autre trait")));
        QVERIFY(f.doc.edges().empty());
        QCOMPARE(f.doc.personCount(), 2);
        QVERIFY(!f.doc.selectedLink());
        f.doc.onUndo();
        QCOMPARE(int(f.doc.edges().size()), 2);
        QVERIFY(f.doc.person(father) != nullptr);
    }

    void coupleEditsChangeBothPartnerLinks() {
        Fixture f;
        f.add("conjoint");
        std::string partnerLink;
        for (const auto& l : f.doc.edges()) {
            // A couple has two partner lines, one for each person; whichever is found last will
            // do, since an edit on one must reach the other.
            if (isPartnerLink(*l)) partnerLink = l->id;
        }
        f.doc.clickLink(partnerLink);
        // Created after the click, so the spy counts only what the edit emits: one signal,
        // although two links change.
        QSignalSpy changed(&f.doc, &EditorDocument::documentChanged);
        f.doc.onUpdateStructuralType("divorce");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toBool(), true);  // the layout runs again
        int divorced = 0;
        for (const auto& l : f.doc.edges()) divorced += l->data.structural() == "divorce";
        QCOMPARE(divorced, 2);
        f.doc.onUndo();
        for (const auto& l : f.doc.edges()) QVERIFY(l->data.structural() != "divorce");
    }

    void clickRules() {
        Fixture f;
        const auto partner = f.add("conjoint");
        f.doc.doubleClickPerson(partner);
        QVERIFY(f.doc.cardOpen());
        f.doc.clickPerson("patient");
        QVERIFY(f.doc.cardOpen());  // the card now shows this person
        std::string unionId;
        for (const auto& n : f.doc.nodes()) {
            if (n->unionPoint()) unionId = n->id();
        }
        f.doc.clickUnion(unionId);
        QVERIFY(!f.doc.selectedPerson());
        const Link* chosen = f.doc.link(f.doc.selectedLink().value_or(""));
        QVERIFY(chosen != nullptr);
        // Clicking the union point stands for clicking the couple, and of its two lines the one
        // attached at "union-right" becomes the selection.
        QCOMPARE(chosen->targetHandle, std::string("union-right"));
        f.doc.clickEmpty();
        QVERIFY(!f.doc.selectedLink() && !f.doc.cardOpen());
    }

    void layoutResultAppliesOnlyToTheStructureItLaidOut() {
        Fixture f;
        // The key identifies the structure a layout was computed for; it is handed back with the
        // result so a late one can be recognised.
        const auto key = f.doc.currentStructureKey();
        auto places = f.doc.nodes();
        places[0] = withPosition(places[0], Position{0.4, 0});
        QSignalSpy changed(&f.doc, &EditorDocument::documentChanged);
        QVERIFY(f.doc.applyLayout(key, places, {}));
        QCOMPARE(changed.size(), 1);  // the order was stored …
        QCOMPARE(nodePosition(*f.doc.nodes()[0]).x, 0.0);  // … but a move under 0.5 is not applied
        places[0] = withPosition(places[0], Position{12, 0});
        QVERIFY(f.doc.applyLayout(key, places, {}));
        QCOMPARE(nodePosition(*f.doc.nodes()[0]).x, 12.0);
        // A new person changes the structure, so the result computed under the old key is now
        // refused. The single undo step counted below belongs to this add.
        f.add("pere");
        QVERIFY(!f.doc.applyLayout(key, places, {}));
        QCOMPARE(f.doc.history().undoCount(), std::size_t(1));  // the layout takes no step
    }

    void householdRenameKeepsItsMembersWhileTyping() {
        Fixture f;
        const auto father = f.add("pere");
        f.doc.clickPerson("patient");
        const auto mother = f.add("mere");
        // The pair deduction turns the labels into const char*, so literals of different lengths
        // still give pairs of one type, as the braced list needs.
        for (const auto& [id, label] : {std::pair{std::string("patient"), "Foyer A"}, std::pair{father, "Foyer AB"},
                                        std::pair{mother, "Foyer AB"}}) {
            f.doc.clickPerson(id);
            f.clock += 1000;
            f.doc.onUpdateMetadata("household", "", QString::fromUtf8(label));
        }
        f.doc.selectHousehold("Foyer AB");
        // Taken once, before typing starts. After "Foyer A" the three people share one label, and
        // looking members up by label again would sweep the patient into the rename.
        const auto members = f.doc.householdMembers("Foyer AB");
        QCOMPARE(int(members.size()), 2);
        const auto steps = f.doc.history().undoCount();
        // Typing "Foyer A " then "Foyer Ax" passes through the other household's label.
        for (const char* typed : {"Foyer A", "Foyer A ", "Foyer Ax"}) {
            f.clock += 100;
            // The original label and member list are passed at each keystroke. The edits are 100
            // ms apart, so they merge into one step.
            f.doc.renameHousehold("Foyer AB", members, QString::fromUtf8(typed));
        }
        QCOMPARE(f.doc.person(father)->metadata.household, std::string("Foyer Ax"));
        QCOMPARE(f.doc.person(mother)->metadata.household, std::string("Foyer Ax"));
        QCOMPARE(f.doc.person("patient")->metadata.household, std::string("Foyer A"));
        QCOMPARE(*f.doc.selectedHousehold(), std::string("Foyer Ax"));
        QCOMPARE(f.doc.history().undoCount(), steps + 1);
        f.doc.dissolveHousehold("Foyer Ax");
        QVERIFY(f.doc.person(father)->metadata.household.empty());
        QVERIFY(!f.doc.selectedHousehold());
        QCOMPARE(f.doc.person("patient")->metadata.household, std::string("Foyer A"));
    }

    void genderCycleMergesQuickClicks() {
        Fixture f;
        f.doc.onCycleGender();
        QCOMPARE(f.doc.person("patient")->metadata.identity.gender, std::string("homme"));
        f.clock += 500;
        f.doc.onCycleGender();
        QCOMPARE(f.doc.person("patient")->metadata.identity.gender, std::string("femme"));
        f.clock += 500;
        f.doc.onCycleGender();
        QCOMPARE(f.doc.person("patient")->metadata.identity.gender, std::string());
        // Three clicks 500 ms apart lead back to an empty gender, yet the merged step stays in the
        // history.
        QCOMPARE(int(f.doc.history().undoCount()), 1);
        f.doc.onUndo();
        QCOMPARE(f.doc.person("patient")->metadata.identity.gender, std::string());
    }

    void haloVisibilityTable_data() {
        // The number is cast to Halo::Menu, so the rows depend on the order of that enum: 0 is no
        // menu, 1 the parents menu, 2 the link menu.
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("choiceKind");  // empty: none pending
        QTest::addColumn<bool>("abuse");
        QTest::addColumn<bool>("cardOpen");
        QTest::addColumn<QString>("shown");  // parents, partner, toolbar, link, child as P C T L E
        QTest::newRow("nothing open") << 0 << "" << false << false << "PCTLE";
        QTest::newRow("card open hides the toolbar") << 0 << "" << false << true << "PCLE";
        QTest::newRow("link menu") << 2 << "" << false << false << "L";
        QTest::newRow("abuse waiting for a role") << 0 << "" << true << false << "L";
        QTest::newRow("parents menu") << 1 << "" << false << false << "P";
        QTest::newRow("choice for a child") << 0 << "enfant" << false << false << "E";
        // A half-sister is added by way of the parents, so her pending choice keeps the parents
        // button, whereas "enfant" keeps the child button.
        QTest::newRow("choice for a half-sister") << 0 << "demi-soeur" << false << false << "P";
    }
    void haloVisibilityTable() {
        QFETCH(int, menu);
        QFETCH(QString, choiceKind);
        QFETCH(bool, abuse);
        QFETCH(bool, cardOpen);
        QFETCH(QString, shown);
        std::optional<Halo::PendingChoice> choice;
        if (!choiceKind.isEmpty()) choice = Halo::PendingChoice{choiceKind.toStdString(), {}};
        const auto v = Halo::visibility(static_cast<Halo::Menu>(menu), choice, abuse, cardOpen, true);
        // Letters are appended in the fixed order P, C, T, L, E; an expected string in another
        // order would fail even with the right buttons shown.
        QString got;
        if (v.parents) got += 'P';
        if (v.partner) got += 'C';
        if (v.toolbar) got += 'T';
        if (v.link) got += 'L';
        if (v.child) got += 'E';
        QCOMPARE(got, shown);
        // With a single person there is no "Lien" at all.
        QVERIFY(!Halo::visibility(static_cast<Halo::Menu>(menu), choice, abuse, cardOpen, false).link);
    }

    void savesAfterChangesAndAFailingStoreShowsTheBadge() {
        QTemporaryDir dir;
        duradozedi::StorageService storage(dir.path());
        duradozedi::journal::install(nullptr);
        // Filled by a callback that holds a reference to this local, so the wait below must finish
        // before the test goes on. A vault that cannot be created yields an empty id, and the wait
        // then times out.
        std::string id;
        storage.submit<std::string>(
            [](duradozedi::StorageContext& c) {
                (void)c.vault->readVaultConfig();
                if (!c.vault->createVault("correct horse battery", false).ok()) return std::string();
                return c.store->createRecord({"Léa", "Martin", ""}).value().id;
            },
            this, [&](std::string v) { id = v; });
        QTRY_VERIFY_WITH_TIMEOUT(!id.empty(), 20000);
        EditorDocument doc;
        // Saver and layout are declared after the document and the storage, so they are destroyed
        // before the objects they were given.
        RecordSaver saver(doc, storage);
        LayoutPass layout(doc);
        auto r = recordWith(newRecordDocument("Léa", "Martin", "1990"));
        // The loaded document takes the id of the record just created in the store, so the saves
        // land there and can be read back.
        r.id = id;
        doc.load(r);
        QTRY_VERIFY(!saver.pending() && !layout.running());
        doc.clickPerson("patient");
        doc.onQuickAdd("pere", {});
        QTRY_VERIFY(!saver.pending() && !layout.running());
        // A minimum and not an exact count, since an applied layout also signals a change to the
        // document.
        QVERIFY(saver.written() >= 2);
        int stored = 0;
        storage.submit<int>(
            [id](duradozedi::StorageContext& c) {
                // Reads the record from the store and not from the editor, which proves the added
                // father was really written.
                return int(c.store->getRecord(id).value()->document.nodes.size());
            },
            this, [&](int n) { stored = n; });
        QTRY_COMPARE(stored, 3);  // patient, father, union point
        QVERIFY(!doc.saveFailing());

        // Later writes fail: the badge state stays for as long as the record is open.
        storage.submit<int>(
            [](duradozedi::StorageContext& c) {
                // SQLite then rejects writes on this connection while reads still work, so the
                // next save fails without the database being closed.
                c.store->database().exec("PRAGMA query_only = ON");
                return 0;
            },
            this, [](int) {});
        doc.onTogglePin();
        QTRY_VERIFY(doc.saveFailing());
    }
};

QTEST_MAIN(EditorDocumentTest)
#include "editor_document_test.moc"
