// The link card over a live editor document: a couple edited as one
// relation (its reconciled fields and its one timeline), the choices a
// single-partner union cannot take, the quality the drawing cannot show and
// the bond that shows it, the direction and incest of an abuse, the line's
// label and the legacy label.
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include "document/queries.h"
#include "editor/editor_document.h"
#include "editor_fixture.h"
#include "editor/cards/link_card.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "ui/forms.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

// Expected texts go through the same translation call with the same keys, so a reworded catalogue
// entry does not break a comparison.
QString t(const char* key, const genogram::i18n::Params& params = {}) {
    return QString::fromStdString(genogram::i18n::translate(key, params));
}

// One document with its card in a shown window. Members are destroyed in reverse order, so the
// window, and the card it owns once the layout has taken it, goes before the document the card was
// built on. Keep `doc` declared first.
struct Fixture {
    EditorDocument doc;
    QWidget window;
    LinkCard* card = nullptr;
    QStringList alerts;
    // Fixed so that dates taken from the clock can be compared: read as milliseconds since 1970 it
    // is 2027-01-15, 08:00 UTC, the date expected of an added event in the timeline test.
    std::int64_t clock = 1'800'000'000'000;

    // The hooks are in place before the record loads. The confirmation is answered yes at once, so
    // an action that asks first finishes within the call and no dialog blocks the test.
    Fixture() {
        doc.setClock([this] { return clock; });
        doc.setAlert([this](const QString& a) { alerts << a; });
        doc.setConfirm([](const QString&, std::function<void(bool)> reply) { reply(true); });
        doc.load(recordWith(newRecordDocument("Léa", "Martin", "1990")));
        window.setLayout(new QVBoxLayout());
        window.resize(360, 900);
        card = new LinkCard(doc, &window);
        window.layout()->addWidget(card);
        // The card follows changes made directly on the document as well as its own edits, which
        // lets a test call an `onUpdate...` method and read the widgets straight after. With the
        // card as context object, the connection ends with it.
        QObject::connect(&doc, &EditorDocument::documentChanged, card, [this] { card->sync(); });
        QObject::connect(&doc, &EditorDocument::selectionChanged, card, [this] { card->sync(); });
        window.show();
    }
    // The relation is added to the selected person, hence the click first. Returns the new
    // person's id, or an empty string if the document refuses.
    std::string add(const std::string& from, const std::string& kind, const std::string& name) {
        doc.clickPerson(from);
        RelationRequest r;
        r.firstName = name;
        return doc.onAddRelation(kind, r).value_or("");
    }
    // The partner links of the union `person` belongs to (first union).
    std::vector<std::string> partnerLinksOf(const std::string& person) {
        // A partner link runs from a person to a union, so the union's id is the link's target.
        // The second pass gathers the links into that union, this person's own included: two for a
        // couple, one for a lone parent.
        std::string unionId;
        for (const auto& l : doc.edges()) {
            if (l->source == person && isPartnerLink(*l)) unionId = l->target;
        }
        std::vector<std::string> out;
        for (const auto& l : doc.edges()) {
            if (l->target == unionId && isPartnerLink(*l)) out.push_back(l->id);
        }
        return out;
    }
    void show(const std::string& linkId) {
        doc.clickLink(linkId);
        card->sync();
    }
    // The id must exist, since the result is dereferenced unchecked. Look the link up again after
    // an edit instead of keeping the reference.
    const Link& link(const std::string& id) { return *doc.link(id); }
    // Setting the index from code does not emit `activated`, which Qt keeps for a user's choice,
    // so it is emitted by hand. A value missing from the list gives index -1 and clears the
    // selection.
    void choose(QComboBox* box, const QString& value) {
        box->setCurrentIndex(box->findData(value));
        emit box->activated(box->currentIndex());
    }
};

}  // namespace

// Each test builds its own Fixture, so documents, selections and undo histories do not carry over;
// only the language is shared.
class LinkCardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { genogram::i18n::setLanguage("fr"); }

    void aCoupleIsEditedAsOneRelation() {
        Fixture f;
        const std::string partner = f.add("patient", "conjoint", "Sam");
        const auto couple = f.partnerLinksOf("patient");
        QCOMPARE(couple.size(), std::size_t(2));
        // Only the first of the two links is opened; the loops below check that each edit reached
        // the other one too.
        f.show(couple[0]);
        QCOMPARE(f.card->summary()->text(), QStringLiteral("Léa Martin — Sam"));
        f.choose(f.card->quality(), QStringLiteral("distante"));
        for (const auto& id : couple) QCOMPARE(f.link(id).data.emotional(), std::string("distante"));
        f.choose(f.card->structuralType(), QStringLiteral("divorce"));
        f.card->unionDate(0)->setFocus();
        // Keys are sent one at a time, and a document change syncs the card in between, so this
        // also checks that a sync leaves half-typed text intact.
        QTest::keyClicks(f.card->unionDate(0), QStringLiteral("1985"));
        QTest::keyClicks(f.card->unionDate(2), QStringLiteral("1996"));
        for (const auto& id : couple) {
            QCOMPARE(f.link(id).data.dateUnion.value_or(""), std::string("1985"));
            QCOMPARE(f.link(id).data.dateDivorce.value_or(""), std::string("1996"));
        }
        QCOMPARE(f.card->lineLabelText()->text(), t("fiche.lien.surLeTrait", {{"libelle", "m 1985 — d 1996"}}));
        f.choose(f.card->structuralType(), QStringLiteral("union-libre"));
        f.card->unionDate(2)->clear();
        // `clear()` emits `textChanged` but not `textEdited`, the signal of a user's edit, so it
        // is sent by hand. The 1985 typed under the divorce survives the change of type and
        // becomes the start of the free union.
        emit f.card->unionDate(2)->textEdited(QString());
        QCOMPARE(f.card->unionDateLabel()->text(), t("fiche.lien.date.debut"));
        QCOMPARE(f.card->lineLabelText()->text(), t("fiche.lien.surLeTrait", {{"libelle", "u.l. 1985"}}));
        QVERIFY(f.card->periodStart()->isHidden() || !f.card->periodStart()->isVisible());
        (void)partner;
    }

    void theReconciledFieldsShowWhenThePartnerLinksDisagree() {
        Fixture f;
        f.add("patient", "conjoint", "Sam");
        const auto couple = f.partnerLinksOf("patient");
        // One partner link alone says "divorce" (as an older file could): the
        // card shows what the drawing uses, the right link's value.
        f.show(couple[0]);
        // Starts from a known value, so that after the change below the left link says "mariage"
        // and the right one "divorce".
        f.doc.onUpdateStructuralType("mariage");
        GenogramDocument changed = f.doc.document();
        for (auto& l : changed.edges) {
            if (l->targetHandle == "union-right") {
                // The document holds its links by pointer, so the link is copied, changed and put
                // back as a new one.
                Link copy = *l;
                copy.data.structuralType = "divorce";
                l = makeLink(std::move(copy));
            }
        }
        std::string left;
        for (const auto& l : changed.edges) {
            if (l->targetHandle == "union-left" && isPartnerLink(*l)) left = l->id;
        }
        f.doc.load(recordWith(changed));
        // Opened from the left link, whose own value is "mariage": a card that merely read the
        // clicked link would fail here.
        f.show(left);
        QCOMPARE(f.card->structuralType()->currentData().toString(), QStringLiteral("divorce"));
    }

    void aSinglePartnerUnionCannotBreakUp() {
        Fixture f;
        // Adding a father creates a union in which he is the only partner; the patient is attached
        // to it as a child, which is not a partner link.
        const std::string father = f.add("patient", "pere", "Paul");
        const auto alone = f.partnerLinksOf(father);
        QCOMPARE(alone.size(), std::size_t(1));
        f.show(alone[0]);
        // Whether a single choice is enabled is known only to the item model behind the combo box.
        auto* model = qobject_cast<QStandardItemModel*>(f.card->structuralType()->model());
        QVERIFY(model != nullptr);
        for (const char* v : {"separation", "divorce"}) {
            QVERIFY(!model->item(f.card->structuralType()->findData(QString::fromLatin1(v)))->isEnabled());
        }
        QVERIFY(model->item(f.card->structuralType()->findData(QStringLiteral("mariage")))->isEnabled());
        QVERIFY(!f.card->ruptureHelp()->isHidden());
        QVERIFY(f.card->ruptureWarning()->isHidden());
        // Stored as a divorce all the same: the warning says it is not drawn.
        f.doc.onUpdateStructuralType("divorce");
        QVERIFY(!f.card->ruptureWarning()->isHidden());
    }

    void aQualityTheLineCannotShowOffersABondThatShowsIt() {
        Fixture f;
        const std::string partner = f.add("patient", "conjoint", "Sam");
        const auto couple = f.partnerLinksOf("patient");
        f.show(couple[0]);
        QVERIFY(f.card->confusionBox()->isHidden());
        f.choose(f.card->quality(), QStringLiteral("fusionnelle"));
        QVERIFY(!f.card->confusionBox()->isHidden());
        const QString text = f.card->confusionText()->text();
        QVERIFY2(text.contains(t("lien.qualite.proche")) && text.contains(t("lien.qualite.rompue-reparee")), qPrintable(text));
        QVERIFY(!f.card->createBondButton()->isHidden());
        f.card->createBondButton()->click();
        // Creating the bond also selects it. It must be a new link, not one of the couple's two,
        // with the plain "normal" structure and the quality that the couple's line could not show.
        const auto selected = f.doc.selectedLink();
        QVERIFY(selected && std::find(couple.begin(), couple.end(), *selected) == couple.end());
        const Link& bond = f.link(*selected);
        QCOMPARE(std::string(bond.data.structural()), std::string("normal"));
        QCOMPARE(bond.data.emotional(), std::string("fusionnelle"));
        // The bond's card offers the abuse group; the couple's line now offers no second bond.
        QVERIFY(f.card->quality()->findData(QStringLiteral("negligence")) >= 0);
        // Back on the couple, the explanation stays because the quality is still "fusionnelle",
        // but the button goes because the bond now exists.
        f.show(couple[0]);
        QVERIFY(!f.card->confusionBox()->isHidden());
        QVERIFY(f.card->createBondButton()->isHidden());
        (void)partner;
    }

    void anAbuseHasItsDirectionAndIncestItsNote() {
        Fixture f;
        const std::string father = f.add("patient", "pere", "Paul");
        f.doc.clickPerson("patient");
        QVERIFY(f.doc.onAddTransversalRelation(father, "violence-sexuelle"));
        std::string abuse;
        for (const auto& l : f.doc.edges()) {
            if (l->data.emotional() == "violence-sexuelle") abuse = l->id;
        }
        f.show(abuse);
        const Link& l = f.link(abuse);
        // The names come from the stored ends of the link, so the test does not assume which of
        // the two became the source. "aToB" must read source to target.
        const QString src = QString::fromStdString(personName(*f.doc.person(l.source)));
        const QString dst = QString::fromStdString(personName(*f.doc.person(l.target)));
        QVERIFY(!f.card->direction()->isHidden());
        QCOMPARE(f.card->direction()->itemText(f.card->direction()->findData(QStringLiteral("aToB"))),
                 src + QStringLiteral(" → ") + dst);
        QCOMPARE(f.card->direction()->itemText(f.card->direction()->findData(QStringLiteral("bToA"))),
                 dst + QStringLiteral(" → ") + src);
        QVERIFY(!f.card->incestNote()->isHidden());
        QVERIFY(f.card->incestNote()->text().contains(t("lien.parente.parentEnfant")));
        f.choose(f.card->direction(), QStringLiteral("bToA"));
        QCOMPARE(f.link(abuse).data.direction.value_or(""), std::string("bToA"));
        // The period of a bond between two persons.
        QVERIFY(!f.card->periodStart()->isHidden());
        QTest::keyClicks(f.card->periodStart(), QStringLiteral("2001"));
        QCOMPARE(f.link(abuse).data.dateDebut.value_or(""), std::string("2001"));
    }

    void theLegacyLabelStaysWhileItHoldsText() {
        Fixture f;
        f.add("patient", "conjoint", "Sam");
        const auto couple = f.partnerLinksOf("patient");
        f.show(couple[0]);
        // The field's container is checked because `isHidden` tells only of a widget's own state:
        // the field would not report itself hidden when just its row is.
        QVERIFY(f.card->legacyLabel()->parentWidget()->isHidden());
        f.doc.onUpdateEventLabel(QStringLiteral("m 87"));
        QVERIFY(!f.card->legacyLabel()->parentWidget()->isHidden());
        QCOMPARE(f.card->lineLabelText()->text(), t("fiche.lien.surLeTrait", {{"libelle", "m 87"}}));
        // A typed date takes over the line's label, "m 87" becoming "m 1987", while the old text
        // stays stored and its field stays shown.
        QTest::keyClicks(f.card->unionDate(0), QStringLiteral("1987"));
        QCOMPARE(f.card->lineLabelText()->text(), t("fiche.lien.surLeTrait", {{"libelle", "m 1987"}}));
        QVERIFY(!f.card->legacyLabel()->parentWidget()->isHidden());
    }

    void aCouplesTimelineIsOneListOnBothLinks() {
        Fixture f;
        f.add("patient", "conjoint", "Sam");
        const auto couple = f.partnerLinksOf("patient");
        // Two partner links whose lists differ (an older file): the card shows
        // their union, and an edit by position reaches the right event on both.
        GenogramDocument changed = f.doc.document();
        for (auto& l : changed.edges) {
            if (l->id == couple[0] || l->id == couple[1]) {
                Link copy = *l;
                // The shared meeting must count once and the list run by date: 1990 at position 0,
                // 1995 at position 1. On the second link the marriage is stored at position 0, so
                // applying the card's position to the raw list would change the wrong event.
                copy.data.timeline = l->id == couple[0]
                                         ? std::vector<TimelineEvent>{{"1990", "Rencontre", std::nullopt}}
                                         : std::vector<TimelineEvent>{{"1995", "Mariage", std::nullopt},
                                                                      {"1990", "Rencontre", std::nullopt}};
                l = makeLink(std::move(copy));
            }
        }
        f.doc.load(recordWith(changed));
        f.show(couple[0]);
        QCOMPARE(f.card->eventBoxCount(), 2);
        QCOMPARE(f.card->eventDescription(1)->text(), QStringLiteral("Mariage"));
        const auto before = f.doc.history().undoCount();
        f.card->eventDescription(1)->setFocus();
        QTest::keyClicks(f.card->eventDescription(1), QStringLiteral(" civil"));
        for (const auto& id : couple) {
            const auto& tl = *f.link(id).data.timeline;
            QCOMPARE(tl.size(), std::size_t(2));
            QCOMPARE(tl[0].description, std::string("Rencontre"));
            QCOMPARE(tl[1].description, std::string("Mariage civil"));
        }
        // The six keystrokes of " civil", written to two links, make a single undo step.
        QCOMPARE(f.doc.history().undoCount(), before + 1);
        f.card->eventDelete(0)->click();
        // Lets work posted by the click run before the lists are read and the card is used again.
        QCoreApplication::processEvents();
        for (const auto& id : couple) {
            QCOMPARE(f.link(id).data.timeline->size(), std::size_t(1));
            QCOMPARE(f.link(id).data.timeline->front().description, std::string("Mariage civil"));
        }
        f.card->addEventButton()->click();
        for (const auto& id : couple) {
            QCOMPARE(f.link(id).data.timeline->back().date, std::string("2027-01-15"));
            QVERIFY(!f.link(id).data.timeline->back().type);  // a link's events have no type
        }
    }

    void deletingTheOnlyLineOfAChildlessCoupleTakesTheUnion() {
        Fixture f;
        f.add("patient", "conjoint", "Sam");
        const auto couple = f.partnerLinksOf("patient");
        // Counted before the deletion: both partner links must go although only one was selected,
        // and the selection must not keep pointing at a removed link.
        const auto links = f.doc.edges().size();
        f.show(couple[0]);
        f.card->deleteButton()->click();
        QCOMPARE(f.doc.edges().size(), links - 2);
        QVERIFY(!f.doc.selectedLink());
    }
};

// Supplies a `main` with a QApplication, which the widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(LinkCardTest)
#include "link_card_test.moc"
