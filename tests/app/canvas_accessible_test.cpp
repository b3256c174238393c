// The canvas as a screen reader meets it: a named diagram whose children are
// the zoom controls, every person and link with its spoken name and a
// description of what its symbol or line shows, and the household frames;
// no unnamed filler; a focus ring that shows where the keyboard is.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFocusFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "vault_fixture.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

// Builds a relation drawn straight between two persons, with no union node between them. The data
// starts as an ordinary "normal" link and only the emotional quality and direction are then
// replaced. With "aToB" the source acts on the target: e1 runs from jean to patient and is spoken
// as "Violence physique de Jean Martin envers Camille Martin". The default empty direction suits a
// quality described without one, such as "fusionnelle".
Link direct(const char* id, const char* from, const char* to, const char* quality, const char* direction = "") {
    Link l;
    l.id = id;
    l.source = from;
    l.target = to;
    l.sourceHandle = "bottom";
    l.targetHandle = "top";
    l.data = linkDataFor("normal");
    l.data.emotionalType = quality;
    l.data.direction = direction;
    return l;
}

// Camille, the index person, daughter of Jean and Marie, divorced; a
// miscarriage before her; Jean violent towards her, Camille fused with her
// mother; Camille and her father live together.
GenogramDocument family() {
    // The expected sentences and the child count in the tests are written against this exact
    // family, so a person, date or link changed here must be changed there too. The id "patient"
    // is also the one the tests activate.
    GenogramDocument d;
    PersonNode camille = newPersonNode("patient", "Camille", "Martin", "femme", "1985");
    camille.metadata.isPatient = true;
    camille.metadata.household = "Martin";
    camille.metadata.identity.clinical = {"illnessMental"};
    PersonNode jean = newPersonNode("jean", "Jean", "Martin", "homme", "1950");
    // The trailing space is deliberate: "Martin " and "Martin" must count as one household. The
    // tests expect a single frame, named without the space and holding two people.
    jean.metadata.household = "Martin ";
    PersonNode marie = newPersonNode("marie", "Marie", "Durand", "femme", "1952");
    marie.metadata.identity.isDeceased = true;
    // Both name fields are empty, so this node is spoken as "Personne sans nom" and only its
    // description, built from the life symbol and 1983, says what it stands for.
    PersonNode loss = newPersonNode("perte", "", "", "", "1983", "fausse-couche");
    d.nodes = {makeNode(camille), makeNode(jean), makeNode(marie), makeNode(newUnionNode("u1")), makeNode(loss)};
    // A couple is stored as two links, one from each partner to the union node u1, yet it must be
    // announced as one child.
    Link left = newCoupleLink("l-u1", "jean", "right", "u1", "union-left");
    Link right = newCoupleLink("r-u1", "marie", "left", "u1", "union-right");
    // Both halves get the same status and dates, so the couple reads the same from either side.
    // The loop works through pointers to change the links themselves, and it has to run before
    // makeLink takes them below.
    for (Link* l : {&left, &right}) {
        l->data.structuralType = "divorce";
        l->data.dateUnion = "1975";
        l->data.dateDivorce = "1990";
    }
    d.edges = {makeLink(left), makeLink(right), makeLink(newFiliationLink("c1", "u1", "union-children", "patient")),
               makeLink(newFiliationLink("c2", "u1", "union-children", "perte")),
               makeLink(direct("e1", "jean", "patient", "violence-physique", "aToB")),
               makeLink(direct("e2", "marie", "patient", "fusionnelle"))};
    d.nextId = 10;
    return d;
}

// A copy of what one accessible child says, holding its own strings, so a test can go on comparing
// after the interface it came from has changed.
struct Child {
    QAccessible::Role role;
    QString name;
    QString description;
};

}  // namespace

// The slots share one open record and run in the order they are declared, as Qt Test does. Each
// one that changes the document, selection, language or anonymisation therefore puts it back
// before it ends, because the next expects the French, named, unedited family.
class CanvasAccessibleTest : public RecordViewTest {
    Q_OBJECT

    QAccessibleInterface* canvas() { return QAccessible::queryAccessibleInterface(view_->canvas()); }

    // Takes a fresh snapshot on each call, in the order of the accessibility tree. Null children
    // are left out, so a missing one shows up as a lower count.
    std::vector<Child> children() {
        std::vector<Child> out;
        auto* iface = canvas();
        for (int i = 0; i < iface->childCount(); ++i) {
            auto* c = iface->child(i);
            if (c == nullptr) continue;
            out.push_back({c->role(), c->text(QAccessible::Name), c->text(QAccessible::Description)});
        }
        return out;
    }
    // Matches the whole name exactly, in the language now set, and returns the first match or
    // null. After a language or anonymisation change, the old names no longer find anything.
    QAccessibleInterface* childNamed(const QString& name) {
        auto* iface = canvas();
        for (int i = 0; i < iface->childCount(); ++i) {
            if (auto* c = iface->child(i); c != nullptr && c->text(QAccessible::Name) == name) return c;
        }
        return nullptr;
    }
    // An absent child gives "<no ...>" instead of an empty string. This keeps "not found" apart
    // from "found, with nothing to add", which the filiation check relies on, and a failed
    // comparison then prints the name that was looked for.
    QString descriptionOf(const QString& name) {
        auto* c = childNamed(name);
        return c != nullptr ? c->text(QAccessible::Description) : QStringLiteral("<no %1>").arg(name);
    }

private slots:
    void initTestCase() {
        // Set before the view is built, since the expected texts are in French.
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        std::string id;
        // The callback fills the new record with the family and returns its id. A failed save
        // returns an empty id, which stops the whole run at the check below, since Qt Test skips
        // the other tests when initTestCase fails.
        id = recordInNewVault(*storage_, this, [](StorageContext& c) {
            auto r = c.store->createRecord({"Camille", "Martin", "1985"}).value();
            r.document = family();
            if (!c.store->saveRecord(r).ok()) return std::string();
            return r.id;
        });
        QVERIFY(!id.empty());
        window_ = editorWindow();
        QVERIFY(openRecordView(id));
    }

    void theCanvasIsANamedDiagramWithNoUnnamedChild() {
        auto* iface = canvas();
        QCOMPARE(iface->role(), QAccessible::Canvas);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Duradozedi de Camille Martin — schéma interactif"));
        const auto all = children();
        // 4 zoom controls, 4 persons, the couple once, 2 children's lines, 2 relations, 1 household.
        QCOMPARE(int(all.size()), 4 + 4 + 1 + 2 + 2 + 1);
        for (const auto& c : all) QVERIFY2(!c.name.isEmpty(), "a child without a name");
        // The order matters as well as the content: the zoom controls open the list and the
        // household closes it. The size was compared first, so the vector cannot be empty here.
        QCOMPARE(all.front().name, QStringLiteral("Zoom avant"));
        QCOMPARE(all.back().role, QAccessible::Grouping);
        // Each child knows its place, as an assistive tool asks it.
        for (int i = 0; i < iface->childCount(); ++i) QCOMPARE(iface->indexOfChild(iface->child(i)), i);
    }

    void personsAndLinksSayWhatTheDrawingShows() {
        const QString camille = QStringLiteral("Camille Martin, femme, née en 1985");
        QCOMPARE(childNamed(camille)->role(), QAccessible::Button);
        QCOMPARE(descriptionOf(camille),
                 QStringLiteral("Patiente, personne index. Conditions cliniques : trouble psychique. Foyer : Martin"));
        QCOMPARE(descriptionOf(QStringLiteral("Marie Durand, femme, née en 1952")), QStringLiteral("Décédée"));
        // The name stays as it is built; the description tells the loss.
        QCOMPARE(descriptionOf(QStringLiteral("Personne sans nom")), QStringLiteral("Fausse couche en 1983"));
        QCOMPARE(descriptionOf(QStringLiteral("Lien de couple entre Jean Martin et Marie Durand, m 1975 — d 1990")),
                 QStringLiteral("Mariage en 1975. Divorce en 1990"));
        QCOMPARE(descriptionOf(QStringLiteral("Lien entre Jean Martin et Camille Martin")),
                 QStringLiteral("Violence physique de Jean Martin envers Camille Martin"));
        QCOMPARE(descriptionOf(QStringLiteral("Lien entre Marie Durand et Camille Martin")),
                 QStringLiteral("Relation fusionnelle"));
        // The name already says everything about a descent, so its description is empty. The link
        // must still exist, or the "<no ...>" text would come back.
        QCOMPARE(descriptionOf(QStringLiteral("Filiation : Camille Martin, enfant de Jean Martin et Marie Durand")),
                 QString());
    }

    void descriptionsFollowTheDocument() {
        // The edits below name no person: they apply to the selected one, so Camille has to be
        // activated first.
        view_->canvas()->activate("patient");
        // The list replaces the earlier conditions, so the spoken text goes from one condition to
        // two joined by "et".
        doc().onUpdateMetadata("identity", "clinical", QStringList{QStringLiteral("addiction"), QStringLiteral("illnessMental")});
        settle();
        QCOMPARE(descriptionOf(QStringLiteral("Camille Martin, femme, née en 1985")),
                 QStringLiteral("Patiente, personne index. Conditions cliniques : abus de substances et trouble psychique. "
                                "Foyer : Martin"));
        // One undo takes back the one edit, leaving "trouble psychique" alone before the pin is
        // tested by itself.
        doc().onUndo();
        settle();
        doc().onTogglePin();
        settle();
        QCOMPARE(descriptionOf(QStringLiteral("Camille Martin, femme, née en 1985")),
                 QStringLiteral("Patiente, personne index. Conditions cliniques : trouble psychique. "
                                "Position épinglée sur le schéma. Foyer : Martin"));
        doc().onUndo();
        settle();
        QCOMPARE(descriptionOf(QStringLiteral("Camille Martin, femme, née en 1985")),
                 QStringLiteral("Patiente, personne index. Conditions cliniques : trouble psychique. Foyer : Martin"));
    }

    void aLanguageChangeSpeaksEverythingAgain() {
        genogram::i18n::setLanguage("en");
        QCoreApplication::processEvents();
        // Names are translated along with descriptions, so the child must be looked up by its
        // English name. Data such as the household label stays as typed.
        QCOMPARE(descriptionOf(QStringLiteral("Camille Martin, woman, born in 1985")),
                 QStringLiteral("Index person (the patient). Clinical conditions: mental illness. Household: Martin"));
        QCOMPARE(descriptionOf(QStringLiteral("Couple link between Jean Martin and Marie Durand, m 1975 — d 1990")),
                 QStringLiteral("Marriage in 1975. Divorce in 1990"));
        QCOMPARE(descriptionOf(QStringLiteral("Household: Martin")), QStringLiteral("2 people: Camille Martin and Jean Martin"));
        // The following tests look children up by their French names.
        genogram::i18n::setLanguage("fr");
        QCoreApplication::processEvents();
        QCOMPARE(descriptionOf(QStringLiteral("Marie Durand, femme, née en 1952")), QStringLiteral("Décédée"));
    }

    void householdsAreListedAndPressedLikeTheirChip() {
        auto* household = childNamed(QStringLiteral("Foyer : Martin"));
        QVERIFY(household != nullptr);
        QCOMPARE(household->role(), QAccessible::Grouping);
        QCOMPARE(household->text(QAccessible::Description), QStringLiteral("2 personnes : Camille Martin et Jean Martin"));
        QVERIFY(!household->state().selected);
        QVERIFY(household->rect().isValid());
        auto* action = household->actionInterface();
        QVERIFY(action != nullptr);
        // Pressing through the accessibility interface must select the household in the document,
        // under its trimmed label, and leave no person selected.
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(doc().selectedHousehold().value_or(""), std::string("Martin"));
        QVERIFY(!doc().selectedPerson());
        // Looked up again so that the state read is the one after the press.
        QVERIFY(childNamed(QStringLiteral("Foyer : Martin"))->state().selected);
        doc().clickEmpty();
    }

    void anonymisedViewsAreSpokenAnonymised() {
        doc().setAnonymisation(genogram::storage::AnonymizeMode::codes);
        settle();
        bool found = false;
        for (const auto& c : children()) {
            // "Martin" is both a surname and the household label, so this one word would betray a
            // real name left in a person, a link or a frame.
            QVERIFY2(!c.name.contains(QStringLiteral("Martin")) && !c.description.contains(QStringLiteral("Martin")),
                     qPrintable(c.name + QStringLiteral(" — ") + c.description));
            if (c.role == QAccessible::Grouping) {
                found = true;
                QCOMPARE(c.name, QStringLiteral("Foyer : Foyer A"));
            }
        }
        // Without this, the household check in the loop would pass unnoticed if no frame were
        // listed at all.
        QVERIFY(found);
        doc().setAnonymisation(genogram::storage::AnonymizeMode::aucun);
        settle();
    }

    void aFocusRingShowsTheKeyboardIsOnTheCanvas() {
        QFocusFrame* ring = view_->findChild<QFocusFrame*>(QStringLiteral("anneauFocusCanevas"));
        QVERIFY(ring != nullptr);
        auto* canvasWidget = view_->canvas();
        QVERIFY(!ring->isVisible());
        // The reason given with the focus decides whether the ring appears: Tab shows it, while
        // the mouse reason used further down does not.
        canvasWidget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ring->isVisible());
        QCOMPARE(ring->geometry(), canvasWidget->geometry());
        // The ring covers the whole canvas, so without this attribute it would take the clicks
        // meant for the persons and links.
        QVERIFY(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
        // What floats over the canvas stays above the ring.
        const auto siblings = ring->parentWidget()->children();
        // Qt keeps sibling widgets in stacking order, so the place right after the canvas means
        // just above it and below whatever comes later in the list.
        QVERIFY(siblings.indexOf(ring) == siblings.indexOf(canvasWidget) + 1);
        // The arrow keys then walk the persons, each with its own ring.
        QTest::keyClick(canvasWidget, Qt::Key_Right);
        QVERIFY(canvasWidget->focusedId());
        QVERIFY(ring->isVisible());
        view_->findChild<QWidget*>(QStringLiteral("panneauLateral"))->setFocus(Qt::TabFocusReason);
        // Makes sure the canvas gives up the focus even if the side panel did not accept it.
        canvasWidget->clearFocus();
        QTRY_VERIFY(!ring->isVisible());
        // A click gives the focus without the ring; a key then shows it.
        canvasWidget->setFocus(Qt::MouseFocusReason);
        QVERIFY(!ring->isVisible());
        QTest::keyClick(canvasWidget, Qt::Key_Left);
        QVERIFY(ring->isVisible());
        // The ring is no control: it is not in the region's accessibility tree.
        auto* region = QAccessible::queryAccessibleInterface(canvasWidget->parentWidget());
        for (int i = 0; i < region->childCount(); ++i) QVERIFY(region->child(i)->object() != ring);
        // The picture is taken only when the variable names a folder, which must already exist
        // because saving does not create it. An ordinary run writes nothing.
        if (const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS"); !dir.isEmpty()) {
            window_->grab().save(dir + QStringLiteral("/canevas-focus.png"));
        }
    }

    void cleanupTestCase() {
        settle();
        // The view goes first, then its window, and the storage its record came from goes last. A
        // widget deleted by hand leaves its parent's list of children, so resetting the window
        // does not delete it twice.
        delete view_;
        window_.reset();
        storage_.reset();
    }
};

QTEST_MAIN(CanvasAccessibleTest)
#include "canvas_accessible_test.moc"
