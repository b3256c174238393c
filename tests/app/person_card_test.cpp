// The person card over a live editor document: write-through with its undo
// steps, what each life symbol hides, the index person, conditions, the
// timeline, household suggestions, the relation menu's guards and stages and
// the cross menu's refusals and notes.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "document/queries.h"
#include "editor/editor_document.h"
#include "editor_fixture.h"
#include "editor/cards/person_card.h"
#include "editor/cards/relation_menus.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "ui/forms.h"
#include "ui/ui.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

// Follows the language in force at the moment of the call. Expected texts come out in French only
// because initTestCase sets "fr" and the tests that switch to English set it back.
QString fr(const char* key) { return QString::fromStdString(genogram::i18n::translate(key)); }

// A document and a card kept in step with it, as the record view does.
struct Fixture {
    // Declared before the window: members are destroyed in reverse order, so the window, and with
    // it the card it owns, is gone before the document the card was built on.
    EditorDocument doc;
    QWidget window;
    PersonCard* card = nullptr;
    QStringList alerts;
    // In milliseconds, and it moves only when a test changes it. Keystrokes typed without such a
    // change therefore all carry the same time, however slow the machine is.
    std::int64_t clock = 1'800'000'000'000;  // 2027-01-15 UTC

    Fixture() {
        // The lambda reads the member on each call, so writing to f.clock is enough to move the
        // document's time forward.
        doc.setClock([this] { return clock; });
        // Messages are collected instead of shown, which lets a test count them and read their
        // text.
        doc.setAlert([this](const QString& t) { alerts << t; });
        // Every confirmation is answered yes on the spot, so no test stops to wait for a dialog.
        doc.setConfirm([](const QString&, std::function<void(bool)> reply) { reply(true); });
        doc.load(recordWith(newRecordDocument("Léa", "Martin", "1990")));
        window.setLayout(new QVBoxLayout());
        window.resize(360, 900);
        card = new PersonCard(doc, &window);
        window.layout()->addWidget(card);
        // The card is the context object of both connections, so Qt drops them when it is
        // destroyed. Tests can thus change the document directly and read the card on the next
        // line.
        QObject::connect(&doc, &EditorDocument::documentChanged, card, [this] { card->sync(); });
        QObject::connect(&doc, &EditorDocument::selectionChanged, card, [this] { card->sync(); });
        // The window must be shown and active before any test runs: isVisible() is false for the
        // children of a window that is not shown, and keyboard focus needs an active window.
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        show("patient");
    }
    // Selects the person first, because openCard names nobody. The closing sync brings the card up
    // to date without relying on a signal from either call.
    void show(const std::string& id) {
        doc.clickPerson(id);
        doc.openCard();
        card->sync();
    }
    // Relations are added to the selected person, so this one is clicked first, and clicked again
    // afterwards to give the selection back whatever the addition did to it. Returns the new
    // person's id, or an empty string when the document gives none. The request is taken by value
    // so that the first name can be filled in here.
    std::string add(const std::string& from, const std::string& kind, const std::string& firstName,
                    RelationRequest request = {}) {
        doc.clickPerson(from);
        request.firstName = firstName;
        const auto id = doc.onAddRelation(kind, request).value_or("");
        doc.clickPerson(from);
        return id;
    }
    // The result of the lookup is dereferenced without a check, so the id must belong to a person
    // who is in the document.
    const PersonNode& person(const std::string& id) { return *doc.person(id); }
    // Tests compare this count before and after an action, since building the fixture and adding
    // relatives may already have left steps behind.
    std::size_t steps() const { return doc.history().undoCount(); }
};

}  // namespace

// Each test builds its own Fixture, so documents and cards never carry over from one to the next.
// The interface language is the one thing they share.
class PersonCardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { genogram::i18n::setLanguage("fr"); }

    // The clock stands still while "Jean" is typed, so its four keystrokes merge into a single
    // step. After a jump of 900 ms, the two letters of "ne" make one more, for two steps in all.
    void typingANameIsOneUndoStepUnlessThePauseIsLong() {
        Fixture f;
        f.card->firstName()->setFocus();
        // Selecting the text makes the first key replace "Léa" instead of adding to it.
        f.card->firstName()->selectAll();
        const auto before = f.steps();
        QTest::keyClicks(f.card->firstName(), QStringLiteral("Jean"));
        QCOMPARE(f.person("patient").metadata.identity.firstName, std::string("Jean"));
        QCOMPARE(f.steps(), before + 1);
        f.clock += 900;  // a pause longer than the merge window
        QTest::keyClicks(f.card->firstName(), QStringLiteral("ne"));
        QCOMPARE(f.steps(), before + 2);
        // Undo reaches the card, the cursor's field included.
        f.doc.onUndo();
        // The first undo takes away both letters of "ne" together, and the second takes away the
        // whole of "Jean".
        QCOMPARE(f.card->firstName()->text(), QStringLiteral("Jean"));
        f.doc.onUndo();
        QCOMPARE(f.card->firstName()->text(), QStringLiteral("Léa"));
    }

    // One row per symbol. deceasedShown also stands for the death date, the computed age and the
    // conditions section, which appear and disappear together. The age label is left empty in the
    // rows where the age field is hidden, as it is not compared there.
    void lifeSymbolHidesWhatItMust_data() {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("deceasedShown");
        QTest::addColumn<bool>("ageFieldShown");
        QTest::addColumn<QString>("ageLabel");
        QTest::addColumn<QString>("birthLabel");
        QTest::newRow("a person born") << QString() << true << true << fr("fiche.membre.ageManuel") << fr("fiche.membre.naissance");
        QTest::newRow("pregnancy") << QStringLiteral("grossesse") << false << true << fr("fiche.membre.terme")
                                   << fr("fiche.membre.naissancePerinatale");
        QTest::newRow("miscarriage") << QStringLiteral("fausse-couche") << false << false << QString()
                                     << fr("fiche.membre.naissancePerinatale");
        QTest::newRow("abortion") << QStringLiteral("ivg") << false << false << QString() << fr("fiche.membre.naissancePerinatale");
        QTest::newRow("stillbirth") << QStringLiteral("mort-ne") << false << false << QString()
                                    << fr("fiche.membre.naissancePerinatale");
    }
    void lifeSymbolHidesWhatItMust() {
        QFETCH(QString, symbol);
        QFETCH(bool, deceasedShown);
        QFETCH(bool, ageFieldShown);
        QFETCH(QString, ageLabel);
        QFETCH(QString, birthLabel);
        Fixture f;
        // These values are stored before the symbol is chosen, so that the end of the test can
        // show that hiding their fields did not erase them.
        f.doc.onUpdateMetadata("identity", "isDeceased", true);
        f.doc.onUpdateMetadata("identity", "deathDate", QStringLiteral("2020"));
        f.doc.onUpdateMetadata("identity", "manualAge", QStringLiteral("5 mois"));
        auto* box = f.card->lifeSymbol();
        box->setCurrentIndex(box->findData(symbol));
        // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test
        // emits it to play the user's part.
        emit box->activated(box->currentIndex());
        QCOMPARE(QString::fromStdString(f.person("patient").metadata.identity.lifeSymbol), symbol);
        QCOMPARE(f.card->deceased()->isVisible(), deceasedShown);
        QCOMPARE(f.card->deathDate()->isVisible(), deceasedShown);
        QCOMPARE(f.card->computedAge()->isVisible(), deceasedShown);
        QCOMPARE(f.card->section(PersonCard::Section::conditions)->isVisible(), deceasedShown);
        QCOMPARE(f.card->manualAge()->isVisible(), ageFieldShown);
        // Pregnancy keeps the field but gives it another label, so the text matters only where the
        // field is shown.
        if (ageFieldShown) QCOMPARE(f.card->manualAgeLabel()->text(), ageLabel);
        QCOMPARE(f.card->birthLabel()->text(), birthLabel);
        QCOMPARE(f.card->pregnancyHelp()->isVisible(), symbol == QStringLiteral("grossesse"));
        // The hidden values stay stored; clearing the symbol shows them again.
        const auto& id = f.person("patient").metadata.identity;
        QVERIFY(id.isDeceased);
        QCOMPARE(id.manualAge, std::string("5 mois"));
        // Entry 0 is the empty symbol, that of a person born. Going back to it must bring back the
        // ticked box, the date "2020" and the age "5 mois" as they were stored.
        box->setCurrentIndex(0);
        emit box->activated(0);
        QVERIFY(f.card->deceased()->isChecked());
        QCOMPARE(f.card->deathDate()->text(), QStringLiteral("2020"));
        QCOMPARE(f.card->manualAge()->text(), QStringLiteral("5 mois"));
    }

    // Covers three birth dates: none at all gives the "not available" text, an unreadable one
    // gives a warning but is still stored, and an approximate one gives an age marked with a
    // tilde.
    void computedAgeAndUnreadableDates() {
        Fixture f;
        f.doc.onUpdateMetadata("identity", "birthDate", QString());
        QCOMPARE(f.card->computedAge()->text(), fr("fiche.membre.ageNA"));
        // The computed age must not accept typing. Either way of locking the field will do,
        // disabled or read-only.
        QVERIFY(!f.card->computedAge()->isEnabled() || f.card->computedAge()->isReadOnly());
        f.card->birthDate()->edit()->setFocus();
        QTest::keyClicks(f.card->birthDate()->edit(), QStringLiteral("l'an dernier"));
        QVERIFY(f.card->birthDate()->warningShown());
        // Stored as typed all the same.
        QCOMPARE(f.person("patient").metadata.identity.birthDate, std::string("l'an dernier"));
        f.card->birthDate()->edit()->clear();
        QTest::keyClicks(f.card->birthDate()->edit(), QStringLiteral("vers 1980"));
        QVERIFY(!f.card->birthDate()->warningShown());
        QVERIFY(f.card->computedAge()->text().startsWith(QLatin1Char('~')));
    }

    // Ticking the box for the father must also clear the flag on Léa, and both changes must count
    // as one step, so that a single undo can never leave two index persons or none by accident.
    void theIndexPersonIsUniqueInOneStep() {
        Fixture f;
        const std::string father = f.add("patient", "pere", "Paul");
        f.show(father);
        QVERIFY(!f.card->patient()->isChecked());
        const auto before = f.steps();
        f.card->patient()->click();
        QVERIFY(f.person(father).metadata.isPatient);
        QVERIFY(!f.person("patient").metadata.isPatient);
        QCOMPARE(f.steps(), before + 1);
        // Unticking gives the flag to nobody: it does not go back to Léa, who had it before.
        f.card->patient()->click();
        QVERIFY(!f.person(father).metadata.isPatient);
        QVERIFY(!f.person("patient").metadata.isPatient);  // no index person left
    }

    // The stored list follows the order of the boxes, not that of the clicks: boxes 3, 0 and 2 are
    // clicked in turn and come out as 0, 2, 3.
    void conditionsKeepTheirFixedOrder() {
        Fixture f;
        f.card->condition(3)->click();  // recovery
        f.card->condition(0)->click();  // addiction
        f.card->condition(2)->click();  // mental illness
        QCOMPARE(f.person("patient").metadata.identity.clinical,
                 (std::vector<std::string>{"addiction", "illnessMental", "recovery"}));
        f.card->condition(0)->click();
        QCOMPARE(f.person("patient").metadata.identity.clinical,
                 (std::vector<std::string>{"illnessMental", "recovery"}));
        // A stored key the program does not know is dropped when the list is rebuilt.
        f.doc.onUpdateMetadata("identity", "clinical", QStringList{QStringLiteral("inconnu"), QStringLiteral("recovery")});
        // The click rebuilds the list from the boxes. Box 1 comes before box 3, so
        // "illnessPhysical" lands ahead of "recovery", and "inconnu", which has no box, falls out.
        f.card->condition(1)->click();
        QCOMPARE(f.person("patient").metadata.identity.clinical,
                 (std::vector<std::string>{"illnessPhysical", "recovery"}));
    }

    void sectionsStayAsTheUserLeftThem() {
        Fixture f;
        const std::string father = f.add("patient", "pere", "Paul");
        f.show(father);
        f.doc.onUpdateMetadata("identity", "clinical", QStringList{QStringLiteral("addiction")});
        // Recorded conditions open their section; others start closed.
        QVERIFY(f.card->section(PersonCard::Section::conditions)->expanded());
        QVERIFY(!f.card->section(PersonCard::Section::notes)->expanded());
        f.show("patient");
        // The section had opened by itself for the father's condition. That is not a choice of the
        // user, so it closes again for Léa, who has none recorded.
        QVERIFY(!f.card->section(PersonCard::Section::conditions)->expanded());
        QTest::mouseClick(f.card->section(PersonCard::Section::notes)->header(), Qt::LeftButton);
        QTest::mouseClick(f.card->section(PersonCard::Section::conditions)->header(), Qt::LeftButton);
        QVERIFY(f.card->section(PersonCard::Section::notes)->expanded());
        // Another person: what the user chose stays.
        f.show(father);
        QVERIFY(f.card->section(PersonCard::Section::notes)->expanded());
        QVERIFY(f.card->section(PersonCard::Section::conditions)->expanded());
        // Closing the card starts over.
        f.card->closed();
        f.show(father);
        // Only the notes are checked here: the father's recorded condition is by itself a reason
        // for the conditions section to open.
        QVERIFY(!f.card->section(PersonCard::Section::notes)->expanded());
    }

    void timelineAddEditDelete() {
        Fixture f;
        f.card->addEventButton()->click();
        f.card->addEventButton()->click();
        // A function rather than a stored reference, so that the list is looked up afresh after
        // each change to the document.
        const auto& timeline = [&]() -> const std::vector<TimelineEvent>& { return f.person("patient").metadata.timeline; };
        QCOMPARE(timeline().size(), std::size_t(2));
        // The date of a new event is the day of the document's clock, not of the machine's.
        QCOMPARE(timeline()[1].date, std::string("2027-01-15"));
        QCOMPARE(timeline()[1].description, fr("evenement.nouveau").toStdString());
        QCOMPARE(timeline()[1].type.value_or(""), std::string("autre"));
        QCOMPARE(f.card->eventBoxCount(), 2);

        f.card->eventDescription(0)->setFocus();
        f.card->eventDescription(0)->selectAll();
        QTest::keyClicks(f.card->eventDescription(0), QStringLiteral("Demenagement"));
        auto* type = f.card->eventType(0);
        type->setCurrentIndex(type->findData(QStringLiteral("migration")));
        emit type->activated(type->currentIndex());
        QCOMPARE(timeline()[0].description, std::string("Demenagement"));
        QCOMPARE(timeline()[0].type.value_or(""), std::string("migration"));
        // The list entry starts with a letter, a dash and spaces, four characters in all, ahead of
        // the type's name.
        QCOMPARE(type->currentText().left(4), QStringLiteral("M — "));

        // Deleting the first event leaves the second, whose box takes its place.
        f.card->eventDelete(0)->click();
        // Lets any work left in the event queue run before the boxes are counted.
        QCoreApplication::processEvents();
        QCOMPARE(timeline().size(), std::size_t(1));
        // The deleted event had become "migration", so finding "autre" proves that the right one
        // remains.
        QCOMPARE(timeline()[0].type.value_or(""), std::string("autre"));
        QCOMPARE(f.card->eventBoxCount(), 1);
        // The number in the name counts from 1 and follows the position, so the box that moved up
        // is now called 1.
        QCOMPARE(f.card->eventDelete(0)->accessibleName(), QStringLiteral("Supprimer l'événement 1"));
    }

    // The list falls back on "autre" for a type it does not have, but that is display only.
    // Editing another field of the same event must not write the fallback over the stored type.
    void anUnknownEventTypeShowsAsOtherAndStaysStored() {
        Fixture f;
        f.doc.onAddTimelineEvent();
        f.doc.onUpdateTimelineEvent(0, "type", QStringLiteral("mariage-ancien"));
        QCOMPARE(f.card->eventType(0)->currentData().toString(), QStringLiteral("autre"));
        QCOMPARE(f.person("patient").metadata.timeline[0].type.value_or(""), std::string("mariage-ancien"));
        f.card->eventDescription(0)->setFocus();
        QTest::keyClicks(f.card->eventDescription(0), QStringLiteral("!"));
        QCOMPARE(f.person("patient").metadata.timeline[0].type.value_or(""), std::string("mariage-ancien"));
    }

    // The trailing space of "Foyer paternel " is kept in the record and removed only in the
    // suggestions. "Foyer maternel" is entered second but listed first, which shows the sorting.
    void householdSuggestionsAreTrimmedAndSortedAndTheLabelStoredAsTyped() {
        Fixture f;
        const std::string father = f.add("patient", "pere", "Paul");
        const std::string mother = f.add("patient", "mere", "Anne");
        f.show(father);
        f.card->household()->setFocus();
        QTest::keyClicks(f.card->household(), QStringLiteral("Foyer paternel "));
        QCOMPARE(f.person(father).metadata.household, std::string("Foyer paternel "));
        f.show(mother);
        // The second argument stays empty because the household sits directly in the metadata,
        // whereas names and dates lie one level down, under identity.
        f.doc.onUpdateMetadata("household", "", QStringLiteral("Foyer maternel"));
        f.show("patient");
        QTest::mouseClick(f.card->section(PersonCard::Section::foyer)->header(), Qt::LeftButton);
        f.card->household()->setFocus();
        QCOMPARE(f.card->householdSuggestions()->stringList(),
                 (QStringList{QStringLiteral("Foyer maternel"), QStringLiteral("Foyer paternel")}));
    }

    void notesShowTheirMarkupAsText() {
        Fixture f;
        f.doc.onUpdateMetadata("clinicalNotes", "", QStringLiteral("<b>gras</b> <img src=x>"));
        // Had the field read the text as HTML, its plain text would have lost the tags. Equality
        // with the whole string shows that they are ordinary characters here.
        QCOMPARE(f.card->notes()->edit()->toPlainText(), QStringLiteral("<b>gras</b> <img src=x>"));
        f.card->notes()->edit()->setFocus();
        QTest::keyClicks(f.card->notes()->edit(), QStringLiteral("!"));
        // The tags must also survive an edit made in the field, which writes its own content back
        // to the record.
        QVERIFY(QString::fromStdString(f.person("patient").metadata.clinicalNotes).contains(QStringLiteral("<b>")));
    }

    void relationMenuGuardsAndStages() {
        Fixture f;
        auto* menu = f.card->relationMenu();
        QVERIFY(menu != nullptr);
        // No parent yet: half-siblings wait for one; a brother does not.
        QVERIFY(!menu->kindButton("demi-frere")->isEnabled());
        // The reason for a disabled button is given as its accessible description, so a screen
        // reader can announce it.
        QCOMPARE(menu->kindButton("demi-frere")->accessibleDescription(), fr("lien.garde.parentDabord"));
        QVERIFY(menu->kindButton("frere")->isEnabled());
        // A brother: last name taken from the person, no gender list, a symbol list.
        menu->chooseKind("frere");
        QCOMPARE(menu->stage(), RelationMenu::Stage::form);
        QCOMPARE(menu->lastName()->text(), QStringLiteral("Martin"));
        // isHidden() tells whether this widget itself was hidden. isVisible() would also depend on
        // the section around it being open, which this test never arranges.
        QVERIFY(menu->gender()->isHidden());
        QVERIFY(!menu->lifeSymbol()->isHidden());
        QVERIFY(!menu->createButton()->isEnabled());  // a first name or a symbol first
        menu->lifeSymbol()->setCurrentIndex(menu->lifeSymbol()->findData(QStringLiteral("fausse-couche")));
        QVERIFY(menu->createButton()->isEnabled());
        // The symbol is taken off again, so the creation that follows rests on the first name
        // alone.
        menu->lifeSymbol()->setCurrentIndex(0);
        QTest::keyClicks(menu->firstName(), QStringLiteral("Hugo"));
        const int before = f.doc.personCount();
        // Return in the first name field submits the form, and the menu then goes back to its list
        // of kinds.
        QTest::keyClick(menu->firstName(), Qt::Key_Return);
        QCOMPARE(menu->stage(), RelationMenu::Stage::kinds);
        QVERIFY(f.doc.personCount() > before);
        bool hugo = false;
        // Not every node is a person, so person() is tested before it is used.
        for (const auto& n : f.doc.nodes()) {
            if (n->person() && n->person()->metadata.identity.firstName == "Hugo") hugo = true;
        }
        QVERIFY(hugo);
        QCOMPARE(f.doc.selectedPerson().value_or(""), std::string("patient"));  // the card's person stays selected
        // With both parents drawn, father and mother are refused with the reason.
        f.add("patient", "pere", "Paul");
        f.add("patient", "mere", "Anne");
        f.show("patient");
        menu = f.card->relationMenu();
        QVERIFY(!menu->kindButton("pere")->isEnabled());
        QCOMPARE(menu->kindButton("pere")->accessibleDescription(), fr("lien.garde.deuxParents"));
        // A partner starts with an empty last name and asks the gender.
        menu->chooseKind("conjoint");
        // Unlike the brother's form, which was filled with "Martin", a partner's does not pass on
        // the person's own name.
        QVERIFY(menu->lastName()->text().isEmpty());
        QVERIFY(!menu->gender()->isHidden());
        QVERIFY(menu->lifeSymbol()->isHidden());
        menu->backToKinds();
    }

    void aChildAsksWithWhomOnceThePersonHasAUnion() {
        Fixture f;
        auto* menu = f.card->relationMenu();
        menu->chooseKind("enfant");
        QCOMPARE(menu->stage(), RelationMenu::Stage::form);  // no union: the form at once
        menu->backToKinds();
        f.add("patient", "conjoint", "Sam");
        f.show("patient");
        menu = f.card->relationMenu();
        menu->chooseKind("enfant");
        QCOMPARE(menu->stage(), RelationMenu::Stage::choice);
        // One choice for the existing union with Sam, and a last one for another partner.
        QCOMPARE(menu->choiceButtons().size(), std::size_t(2));
        QCOMPARE(menu->choiceButtons().back()->text(), fr("lien.choix.autrePartenaire"));
        menu->chooseOption(std::string(kNewUnion));
        QTest::keyClicks(menu->firstName(), QStringLiteral("Tom"));
        menu->submit();
        // Léa, Sam and Tom: choosing a new union adds the child without creating a person for the
        // other parent.
        QCOMPARE(f.doc.personCount(), 3);
    }

    void crossMenuGuardsNotesAndRefusals() {
        Fixture f;
        auto* cross = f.card->crossMenu();
        // With Léa alone there is nobody to link her to, so the whole menu is hidden.
        QVERIFY(cross->isHidden());  // nobody else in the record
        const std::string partner = f.add("patient", "conjoint", "Sam");
        const std::string father = f.add("patient", "pere", "Paul");
        const std::string mother = f.add("patient", "mere", "Anne");
        const std::string brother = f.add("patient", "frere", "Marc");
        f.show("patient");
        cross = f.card->crossMenu();
        QVERIFY(!cross->isHidden());

        // Already a couple.
        cross->choose(partner, "union");
        // A refused link shows its reason and disables the button, while the button's text still
        // names the action.
        QVERIFY(!cross->guardText()->isHidden());
        QCOMPARE(cross->guardText()->text(), fr("lien.garde.dejaEnCouple"));
        QVERIFY(!cross->submitButton()->isEnabled());
        QCOMPARE(cross->submitButton()->text(), fr("menuTransversal.creerCouple"));

        // Léa becomes Marc's parent: Marc leaves his parents, named in the note.
        cross->choose(brother, "parent-de");
        QVERIFY(cross->guardText()->isHidden());
        QVERIFY(!cross->detachNote()->isHidden());
        QCOMPARE(cross->detachNote()->text(),
                 QString::fromStdString(genogram::i18n::translate(
                     "menuTransversal.detache", {{"noms", "Paul" + genogram::i18n::translate("commun.et") + "Anne"}})));
        QVERIFY(!cross->unionList()->isHidden());  // Léa has a union with Sam
        cross->submit();
        QVERIFY(!cross->formOpen());
        const auto parents = parentsOf(brother, f.doc.nodes(), f.doc.edges());
        // Nothing was picked in the union list, and Marc still gets both members of Léa's union,
        // Léa and Sam, in place of Paul and Anne.
        QCOMPARE(parents.size(), std::size_t(2));
        QVERIFY(std::find(parents.begin(), parents.end(), "patient") != parents.end());
        QVERIFY(std::find(parents.begin(), parents.end(), partner) != parents.end());

        // The same quality twice is refused; another one is allowed.
        cross->choose(mother, "normal");
        // The form proposes "proche" by default. Choosing the same pair again after submitting
        // proposes it once more, which is why the second attempt is refused until the quality is
        // changed to "distante".
        QCOMPARE(cross->qualityList()->currentData().toString(), QStringLiteral("proche"));
        QVERIFY(cross->submitButton()->isEnabled());
        cross->submit();
        cross->choose(mother, "normal");
        QCOMPARE(cross->guardText()->text(), fr("lien.garde.dejaQualite"));
        cross->qualityList()->setCurrentIndex(cross->qualityList()->findData(QStringLiteral("distante")));
        QVERIFY(cross->submitButton()->isEnabled());
        cross->cancel();
        // Cancelling also puts the nature and person lists back to their starting entries, so
        // nothing lingers in the next form.
        QCOMPARE(cross->natureList()->currentData().toString(), QStringLiteral("normal"));
        QCOMPARE(cross->personList()->currentIndex(), 0);

        // Twins of two generations: the operation refuses with its message.
        cross->choose(father, "jumeaux");
        // The menu has no guard for this case and lets the user submit. The refusal comes from the
        // document, through the alert that the fixture collects.
        QVERIFY(cross->submitButton()->isEnabled());
        cross->submit();
        QCOMPARE(f.alerts.size(), 1);
        QVERIFY(f.alerts.front().contains(fr("relation.err.jumeauxGeneration")));
    }

    // With DURADOZEDI_SHOTS set: the card with every field filled, in both languages.
    void picturesOfAFilledCard() {
        const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS");
        if (dir.isEmpty()) QSKIP("no picture folder");
        Fixture f;
        // Tall enough for the open sections to fit, since a grab takes in only what the window
        // shows.
        f.window.resize(360, 2200);
        f.doc.onUpdateMetadata("identity", "lifeSymbol", QStringLiteral("grossesse"));
        f.doc.onUpdateMetadata("identity", "manualAge", QStringLiteral("5 mois"));
        f.doc.onUpdateMetadata("identity", "genderHistory", QStringLiteral("assignee-femme"));
        f.doc.onUpdateMetadata("identity", "birthDate", QStringLiteral("printemps"));
        f.doc.onUpdateMetadata("household", "", QStringLiteral("Foyer maternel"));
        f.doc.onUpdateMetadata("clinicalNotes", "", QStringLiteral("Suivi depuis 2024. <b>non gras</b>"));
        f.doc.onAddTimelineEvent();
        f.doc.onUpdateTimelineEvent(0, "type", QStringLiteral("sante"));
        // The conditions section is left out because the pregnancy symbol set above hides it.
        for (auto s : {PersonCard::Section::ajouter, PersonCard::Section::foyer, PersonCard::Section::notes,
                       PersonCard::Section::chronologie}) {
            QTest::mouseClick(f.card->section(s)->header(), Qt::LeftButton);
        }
        f.card->relationMenu()->chooseKind("enfant");
        // Gives layout and painting time to settle before the picture is taken, as do the same
        // waits further down.
        QTest::qWait(50);
        QDir().mkpath(dir);
        f.window.grab().save(QDir(dir).filePath(QStringLiteral("fiche-membre-fr.png")));
        // The same card is switched while it is on screen, with its open sections and its form, so
        // the second picture shows how it is translated in place.
        genogram::i18n::setLanguage("en");
        QTest::qWait(50);
        f.window.grab().save(QDir(dir).filePath(QStringLiteral("fiche-membre-en.png")));
        genogram::i18n::setLanguage("fr");
        // The symbol must go first: while it is set, the fields about death and the conditions
        // stay hidden.
        f.doc.onUpdateMetadata("identity", "lifeSymbol", QString());
        f.doc.onUpdateMetadata("identity", "isDeceased", true);
        f.doc.onUpdateMetadata("identity", "clinical", QStringList{QStringLiteral("addiction"), QStringLiteral("recovery")});
        f.card->relationMenu()->backToKinds();
        QTest::qWait(50);
        f.window.grab().save(QDir(dir).filePath(QStringLiteral("fiche-membre-decede.png")));
    }

    // From the close button on, every Tab stop of the card is a named control.
    void everyTabStopIsNamed() {
        Fixture f;
        f.doc.onAddTimelineEvent();
        // Tab skips hidden controls, so the sections are opened to bring their fields into the
        // walk.
        for (auto s : {PersonCard::Section::ajouter, PersonCard::Section::foyer, PersonCard::Section::notes,
                       PersonCard::Section::chronologie}) {
            QTest::mouseClick(f.card->section(s)->header(), Qt::LeftButton);
        }
        f.card->closeButton()->setFocus();
        QStringList seen;
        // The walk ends when focus comes back to the close button. The limit of 40 keeps it from
        // running forever if that never happens.
        for (int i = 0; i < 40; ++i) {
            QWidget* w = QApplication::focusWidget();
            QVERIFY(w != nullptr && f.card->isAncestorOf(w));
            const auto* button = qobject_cast<QAbstractButton*>(w);
            // An accessible name comes first. A button may do with its visible text, but any other
            // control without an accessible name fails the test and is reported by its class.
            const QString name = !w->accessibleName().isEmpty() ? w->accessibleName()
                                 : button != nullptr           ? button->text()
                                                               : QString();
            QVERIFY2(!name.isEmpty(), w->metaObject()->className());
            seen << name;
            QTest::keyClick(w, Qt::Key_Tab);
            if (QApplication::focusWidget() == f.card->closeButton()) break;
        }
        // Shows that the walk got as far as the timeline and did not turn back early.
        QVERIFY(seen.contains(f.card->addEventButton()->text()));
    }

    void speaksEnglish() {
        Fixture f;
        genogram::i18n::setLanguage("en");
        QCoreApplication::processEvents();
        QCOMPARE(f.card->accessibleName(), QString::fromStdString(genogram::i18n::translate("fiche.membre.aria")));
        // Comparing with a translation alone would also pass if both sides were still French, so
        // the French wording is ruled out explicitly.
        QVERIFY(f.card->accessibleName() != QStringLiteral("Fiche du membre"));
        QCOMPARE(f.card->deleteButton()->text(), QString::fromStdString(genogram::i18n::translate("fiche.membre.supprimer")));
        QCOMPARE(f.card->relationMenu()->kindButton("pere")->text(), QStringLiteral("Father"));
        genogram::i18n::setLanguage("fr");
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it has to be
// included here, after the declaration.
QTEST_MAIN(PersonCardTest)
#include "person_card_test.moc"
