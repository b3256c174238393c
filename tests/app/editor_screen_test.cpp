// The editor as a new user meets it: a family built from the canvas and the
// halo alone, renamed on the canvas, dragged, undone and redone, pruned with
// the confirmation dialog, closed and opened again. Set DURADOZEDI_SHOTS to a
// folder to keep a picture of each step.
#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QAction>
#include <QToolButton>
#include <QMenu>
#include <QContextMenuEvent>

#include "document/queries.h"
#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/canvas/halo.h"
#include "editor/cards/link_card.h"
#include "editor/cards/person_card.h"
#include "ui/forms.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "notation/spoken.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "shots.h"
#include "vault_fixture.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

// The prefix goes in front of the step's name, so "01-ouvert" reaches saveShot as
// "editeur-01-ouvert".
void shot(QWidget* w, const QString& name) {
    saveShot(w, QStringLiteral("editeur-") + name);
}

// Types as a keyboard does, accented letters included.
void typeText(QWidget* w, const QString& text) {
    // Each UTF-16 unit becomes a press and a release with key code 0; the character travels as the
    // event's text, which is what a line edit inserts. sendEvent delivers at once, so the whole
    // text is in the widget when this returns. The widget gets the events directly, whether or not
    // it has the focus.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// Looks through the whole subtree of parent for a widget of type T with that object name. qFatal
// ends the program when there is none, so callers use the result without a null check.
template <typename T>
T* find(QWidget* parent, const char* name) {
    auto* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) qFatal("missing widget %s", name);
    return w;
}

}  // namespace

// One record is built up across the slots, which Qt Test runs in the order they are declared, so
// each slot starts from the document, names and undo history left by those before it. Persons are
// looked up by first name: "Luc" exists from the family slot until the rename slot turns him into
// "Lucas", and "Zoé" until the deletion slot. A slot that is moved, removed or run alone changes
// what the later ones find. The storage, window, view and settle() come from the base class; the
// private helpers act through the canvas, the halo and the cards, then check the document.
class EditorScreenTest : public RecordViewTest {
    Q_OBJECT



    void open() {
        QVERIFY(openRecordView(recordId_));
    }

    // Lets the view settle before destroying it. open() has to follow before a slot uses the view
    // again, as the reopening slot does.
    void close() {
        settle();
        delete view_;
    }

    // Returns the id of the first person in node order with exactly this first name. Nodes without
    // a person, such as union points, are skipped. The lookup follows the current name, so the
    // family must keep its first names distinct.
    std::string idOf(const std::string& firstName) {
        for (const auto& n : doc().nodes()) {
            if (const auto* p = n->person(); p && p->metadata.identity.firstName == firstName) return p->id;
        }
        // An empty id means nobody has that name; callers test for it, as after the rename to
        // "Lucas".
        return {};
    }

    // Goes through the same canvas entry as link(), which uses it to pick the second end. Here no
    // link may be pending, or the person would complete that link instead of being selected.
    void select(const std::string& id) {
        view_->canvas()->activate(id);
        QCOMPARE(doc().selectedPerson().value_or(""), id);
    }

    // Types the first name into the inline field and confirms with Enter.
    void typeName(const QString& name) {
        QLineEdit* field = nullptr;
        // The field is looked up again on each retry because it may not exist yet at the first
        // one; the null test comes first so that isVisible() is not called on nothing.
        QTRY_VERIFY((field = view_->findChild<QLineEdit*>(QStringLiteral("saisiePrenom"))) != nullptr &&
                    field->isVisible());
        QTRY_VERIFY(field->hasFocus());
        typeText(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        // Enter ends the renaming within the key event itself, so a plain check is enough here,
        // without a retry.
        QVERIFY(!doc().renaming());
    }

    // A relative from the halo; `option` picks in a pending choice.
    void addFromHalo(const std::string& from, const std::string& kind, const QString& name, int option = -1) {
        // A partner and a child have a pill of their own; any other kind is an entry of the
        // parents menu, found by its translated label: "pere" gives the key "lien.type.pere". The
        // new relative arrives with its name field open, which typeName() fills. If the halo asks
        // a question first, option is the index of the answer.
        select(from);
        auto* halo = view_->halo();
        if (kind == "conjoint" || kind == "enfant") {
            QTest::mouseClick(kind == "conjoint" ? halo->partnerPill() : halo->childPill(), Qt::LeftButton);
        } else {
            QTest::mouseClick(halo->parentsPill(), Qt::LeftButton);
            QVERIFY(halo->menuFrame()->isVisible());
            const QString label = tx("lien.type." + kind);
            QAbstractButton* entry = nullptr;
            for (auto* b : halo->menuFrame()->findChildren<QAbstractButton*>()) {
                if (b->text() == label) entry = b;
            }
            QVERIFY(entry != nullptr);
            QTest::mouseClick(entry, Qt::LeftButton);
        }
        if (halo->pendingChoice()) {
            // The default of -1 makes an unexpected question fail the test here. Callers that
            // expect one pass an index, as the children of the first couple do with 0.
            QVERIFY(option >= 0);
            // The id is copied out first, because choosing an option may end the pending choice
            // that holds it.
            const auto id = halo->pendingChoice()->choices.options.at(std::size_t(option)).id;
            halo->chooseOption(id);
        }
        typeName(name);
        settle();
    }

    // Works in two stages: the menu of the link pill sets the quality and, for a directed link,
    // the role of the person in from; the link then stays pending until the canvas activates the
    // person in to. With no role given, the link must be pending right after the quality.
    void link(const std::string& from, const QString& quality, const std::string& to,
              const QString& role = {}) {
        select(from);
        auto* halo = view_->halo();
        QTest::mouseClick(halo->linkPill(), Qt::LeftButton);
        // Returns a bool and leaves the check to the caller, since QVERIFY contains a bare return
        // and cannot stand in a function that returns a value.
        auto pick = [&](const QString& label) {
            // The second pick looks for buttons that the first click may just have put in the
            // menu, so pending events run and the list is fetched anew on each call. Hidden
            // buttons with the same label are passed over.
            QCoreApplication::processEvents();
            for (auto* b : halo->menuFrame()->findChildren<QAbstractButton*>()) {
                if (b->text() == label && b->isVisible()) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    // Leaves the loop right after the click, as the click may replace the buttons
                    // the list still points to.
                    return true;
                }
            }
            return false;
        };
        QVERIFY(pick(quality));
        if (!role.isEmpty()) QVERIFY(pick(role));
        QVERIFY(doc().pendingLink());
        shot(window_.get(), QStringLiteral("liaison"));
        // With a link pending, activating a person completes the link; that is why select() is not
        // used for this end.
        view_->canvas()->activate(to);
        QVERIFY(!doc().pendingLink());
        settle();
    }

    // The dialog is searched for under the window, not under the view, and may take a moment to
    // show. Callers check the deletion right after this returns, so the click must carry it out
    // before then.
    void confirm() {
        QAbstractButton* yes = nullptr;
        QTRY_VERIFY((yes = window_->findChild<QAbstractButton*>(QStringLiteral("confirmer"))) != nullptr &&
                    yes->isVisible());
        shot(window_.get(), QStringLiteral("confirmation"));
        QTest::mouseClick(yes, Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        // The language is set before any widget exists, because later slots compare French text
        // such as "Parenté repérée".
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        // The vault and its record come before open(), which needs recordId_ to be filled.
        recordId_ = recordInNewVault(*storage_, this, newRecord({"Camille", "Exemple", "vers 1980"}));
        QVERIFY(!recordId_.empty());
        window_ = editorWindow();
        open();
    }

    void opensWithTheIndexPersonAndItsName() {
        QCOMPARE(find<QLabel>(view_, "nom-dossier")->text(), QStringLiteral("Camille Exemple"));
        // The single node is the index person, whose id is "patient"; the other slots use that id
        // directly. Opening a record leaves nothing to undo, as the disabled button shows next.
        QCOMPARE(int(doc().nodes().size()), 1);
        QVERIFY(!find<QAbstractButton>(view_, "annuler")->isEnabled());
        // A single person: no "Lien" pill.
        select("patient");
        QVERIFY(!view_->halo()->linkPill()->isVisible());
        QVERIFY(view_->halo()->parentsPill()->isVisible());
        shot(window_.get(), QStringLiteral("01-ouvert"));
    }

    void buildsAFamilyFromTheHalo() {
        // The parents come first, since the half-sister's question below can offer both of them
        // only once they are drawn.
        addFromHalo("patient", "pere", QStringLiteral("Paul"));
        addFromHalo("patient", "mere", QStringLiteral("Marie"));
        addFromHalo("patient", "frere", QStringLiteral("Luc"));
        shot(window_.get(), QStringLiteral("02-parents"));
        // A half-sister on the father's side: "Du côté de qui ?" offers both parents.
        select("patient");
        // Done by hand instead of through addFromHalo(), because the answer is picked by the
        // father's id and not by its place in the list.
        QTest::mouseClick(view_->halo()->parentsPill(), Qt::LeftButton);
        for (auto* b : view_->halo()->menuFrame()->findChildren<QAbstractButton*>()) {
            if (b->text() == tx("lien.type.demi-soeur")) QTest::mouseClick(b, Qt::LeftButton);
        }
        QVERIFY(view_->halo()->pendingChoice());
        QCOMPARE(view_->halo()->pendingChoice()->choices.prompt, std::string("lien.choix.duCote"));
        shot(window_.get(), QStringLiteral("03-du-cote"));
        std::string father;
        for (const auto& o : view_->halo()->pendingChoice()->choices.options) {
            // An option's id is the id of the person it stands for, so the order of the options
            // does not matter. If Paul is not offered, father stays empty and the next check
            // fails.
            if (o.id == idOf("Paul")) father = o.id;
        }
        QVERIFY(!father.empty());
        view_->halo()->chooseOption(father);
        typeName(QStringLiteral("Inès"));
        settle();
        addFromHalo("patient", "conjoint", QStringLiteral("Alex"));
        addFromHalo("patient", "enfant", QStringLiteral("Emma"), 0);
        addFromHalo("patient", "enfant", QStringLiteral("Noé"), 0);
        // A second union, with a partner who is not in the record yet.
        select("patient");
        QTest::mouseClick(view_->halo()->childPill(), Qt::LeftButton);
        QVERIFY(view_->halo()->pendingChoice());
        QCOMPARE(view_->halo()->pendingChoice()->choices.prompt, std::string("lien.choix.avecQui"));
        shot(window_.get(), QStringLiteral("04-avec-qui"));
        // kNewUnion is an answer that stands for no existing person. The name typed next is the
        // child's, not the partner's.
        view_->halo()->chooseOption(std::string(kNewUnion));
        typeName(QStringLiteral("Zoé"));
        settle();
        // The partner of the second union is not in the record: nine persons.
        QCOMPARE(doc().personCount(), 9);
        shot(window_.get(), QStringLiteral("05-famille"));
    }

    void linksAnEmotionalBondAndAnAbuseWithItsDirection() {
        link("patient", tx("lien.qualite.proche"), idOf("Luc"));
        // From Emma's halo: physical violence, Emma's role "Victime", then her parent.
        link(idOf("Emma"), tx("lien.maltraitance.violence-physique"), "patient", tx("lien.sens.victime"));
        const Link* abuse = nullptr;
        for (const auto& l : doc().edges()) {
            if (l->data.emotionalType == std::string("violence-physique")) abuse = l.get();
        }
        QVERIFY(abuse != nullptr);
        // Author → victim: the arrow points at Emma whichever end she is.
        const bool emmaIsTarget = abuse->target == idOf("Emma");
        // The direction is read along the stored link, from source to target. If the patient is
        // the source and Emma the target, it must be "aToB"; if the link was stored the other way
        // round, "bToA" says the same thing.
        QCOMPARE(abuse->data.direction.value_or(""), std::string(emmaIsTarget ? "aToB" : "bToA"));
        shot(window_.get(), QStringLiteral("06-liens"));
    }

    void makesTwinsFromThePersonCard() {
        // A double click opens the card; its cross menu relates two persons already drawn.
        const std::string emma = idOf("Emma");
        const auto rect = view_->canvas()->nodeViewRect(emma);
        QVERIFY(rect);
        // The rectangle is in viewport coordinates, so the double click goes to the viewport and
        // not to the canvas widget around it.
        QTest::mouseDClick(view_->canvas()->viewport(), Qt::LeftButton, {}, rect->center().toPoint());
        QTRY_VERIFY(view_->personCard()->isVisible());
        QTRY_COMPARE(view_->sidePanel()->width(), 360);  // slid in
        QCOMPARE(view_->personCard()->personId(), emma);
        QCOMPARE(view_->personCard()->firstName()->text(), QStringLiteral("Emma"));
        auto* card = view_->personCard();
        QTest::mouseClick(card->section(PersonCard::Section::ajouter)->header(), Qt::LeftButton);
        QVERIFY(card->crossMenu()->isVisible());
        QTest::mouseClick(card->crossMenu()->openButton(), Qt::LeftButton);
        card->crossMenu()->choose(idOf("Noé"), "jumeaux");
        QVERIFY(card->crossMenu()->submitButton()->isEnabled());
        shot(window_.get(), QStringLiteral("06b-jumeaux"));
        QTest::mouseClick(card->crossMenu()->submitButton(), Qt::LeftButton);
        const Link* twins = nullptr;
        for (const auto& l : doc().edges()) {
            if (l->data.structural() == "jumeaux") twins = l.get();
        }
        QVERIFY(twins != nullptr);
        // Exactly one end must be Emma, whichever way the link was stored. The comparison fails
        // both when neither end is Emma and when both are.
        QVERIFY((twins->source == emma) != (twins->target == emma));
        QVERIFY(!card->crossMenu()->formOpen());
        settle();
        shot(window_.get(), QStringLiteral("06c-jumeaux-faits"));
        // Escape closes the card and leaves Emma selected.
        card->firstName()->setFocus();
        QTest::keyClick(card->firstName(), Qt::Key_Escape);
        QTRY_VERIFY(!view_->personCard()->isVisible());
        QCOMPARE(doc().selectedPerson().value_or(""), emma);
        settle();
        shot(window_.get(), QStringLiteral("06d-ferme"));
    }

    void qualifiesACoupleInTheLinkCard() {
        // A click on the couple's union point opens the relation's card.
        std::string unionId;
        for (const auto& l : doc().edges()) {
            // A partner link runs from the person to the union point, so its target is the union's
            // id. The patient is in two unions by now; without a break, the last match in edge
            // order is kept, and the checks below hold for either couple.
            if (l->source == "patient" && isPartnerLink(*l)) unionId = l->target;
        }
        QVERIFY(!unionId.empty());
        doc().clickUnion(unionId);
        QTRY_VERIFY(view_->linkCard()->isVisible());
        QTRY_COMPARE(view_->sidePanel()->width(), 360);
        auto* card = view_->linkCard();
        card->structuralType()->setCurrentIndex(card->structuralType()->findData(QStringLiteral("union-libre")));
        // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand to make the card act on the new value.
        emit card->structuralType()->activated(card->structuralType()->currentIndex());
        card->quality()->setCurrentIndex(card->quality()->findData(QStringLiteral("fusionnelle")));
        emit card->quality()->activated(card->quality()->currentIndex());
        // isHidden() tells whether the box itself was hidden, so the check does not depend on the
        // state of the widgets around it, as isVisible() would.
        QVERIFY(!card->confusionBox()->isHidden());
        settle();
        shot(window_.get(), QStringLiteral("06e-fiche-relation"));
        genogram::i18n::setLanguage("en");
        // Lets the open card take up the new language; the button's text shows that it is
        // translated in place, without being reopened. French is put back afterwards because the
        // later slots read French labels.
        QCoreApplication::processEvents();
        QCOMPARE(card->deleteButton()->text(), QStringLiteral("Delete"));
        shot(window_.get(), QStringLiteral("06f-relation-card-en"));
        genogram::i18n::setLanguage("fr");
        QCoreApplication::processEvents();
        // A press outside the canvas and the panel ends the link selection.
        QTest::mouseClick(find<QLabel>(view_, "nom-dossier"), Qt::LeftButton);
        QTRY_VERIFY(!view_->linkCard()->isVisible());
        QVERIFY(!doc().selectedLink());
    }

    void renamesOnTheCanvasAndDragsAPerson() {
        select(idOf("Luc"));
        QTest::mouseClick(view_->halo()->toolbarButton("haloRenommer"), Qt::LeftButton);
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = view_->findChild<QLineEdit*>(QStringLiteral("saisiePrenom"))) != nullptr);
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("Luc"));
        // The field opens with the current name in it. Without the selection, the typed text would
        // be added to "Luc" instead of replacing it.
        field->selectAll();
        typeText(field, QStringLiteral("Lucas"));
        shot(window_.get(), QStringLiteral("07-renommer"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!idOf("Lucas").empty());
        settle();

        // A drag is one undo step, whatever the number of moves.
        const std::string id = idOf("Zoé");
        auto* canvas = view_->canvas();
        const auto rect = canvas->nodeViewRect(id);
        QVERIFY(rect);
        const auto before = doc().history().undoCount();
        // Copies the position before the drag, to compare with afterwards. The fallback to the
        // first node just gives the lambda a result on each path; the rectangle found above shows
        // that the person is there.
        const Position start = nodePosition(*[&] {
            for (const auto& n : doc().nodes())
                if (n->id() == id) return n;
            return doc().nodes().front();
        }());
        QPoint p = rect->center().toPoint();
        QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, p);
        for (int i = 1; i <= 6; ++i) {
            // A move has no button as its cause but carries the left one as held, which makes it a
            // drag. The six moves go in steps of 10 and 4 pixels from the press point and end at
            // 60 and 24, where the release happens.
            QMouseEvent move(QEvent::MouseMove, QPointF(p + QPoint(10 * i, 4 * i)), canvas->viewport()->mapToGlobal(QPointF(p + QPoint(10 * i, 4 * i))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas->viewport(), &move);
        }
        QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, p + QPoint(60, 24));
        QCOMPARE(doc().history().undoCount(), before + 1);
        const auto* moved = doc().person(id);
        // The pointer travelled 60 pixels, but the zoom lies between pixels and document units, so
        // the check asks for a margin of 20 and not for an exact distance.
        QVERIFY(moved->position.x > start.x + 20);
        settle();
        shot(window_.get(), QStringLiteral("08-deplace"));
    }

    void undoesAndRedoesEverythingFromTheKeyboard() {
        auto* canvas = view_->canvas();
        canvas->setFocus();
        // Copies the list, so the ids from before the undoing remain available for comparison once
        // the document has changed.
        const auto nodes = doc().nodes();
        const auto steps = doc().history().undoCount();
        QVERIFY(steps >= 14);
        // The count is fixed beforehand because undoCount() shrinks with each press. Undoing
        // everything must lead back to the single person the record was opened with.
        for (std::size_t i = 0; i < steps; ++i) QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!doc().canUndo());
        QCOMPARE(int(doc().nodes().size()), 1);
        settle();
        shot(window_.get(), QStringLiteral("09-tout-annule"));
        for (std::size_t i = 0; i < steps; ++i) {
            // Mixes both redo shortcuts. Pass 0 has nothing to undo, so its Ctrl+Y redoes one
            // step; later even passes undo a step and redo it, and odd passes redo one with
            // Ctrl+Shift+Z. With 14 steps that makes 1 + 7 = 8 redone, and the loop after this one
            // brings back the other 6.
            QTest::keyClick(canvas, Qt::Key_Z, i % 2 ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            if (i % 2 == 0) QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
            if (!doc().canRedo()) break;
        }
        // Every Ctrl+Z above was followed by a redo, so the undo stack is whole again.
        while (doc().canRedo()) QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(doc().nodes().size(), nodes.size());
        // Redo must bring back the same ids in the same order, not similar persons with new ids;
        // later lookups and links rely on them.
        for (std::size_t i = 0; i < nodes.size(); ++i) QCOMPARE(doc().nodes()[i]->id(), nodes[i]->id());
        settle();

        // Control+Z typed in a text field leaves the document alone.
        select(idOf("Alex"));
        QTest::mouseClick(view_->halo()->toolbarButton("haloRenommer"), Qt::LeftButton);
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = view_->findChild<QLineEdit*>(QStringLiteral("saisiePrenom"))) != nullptr);
        QTRY_VERIFY(field->hasFocus());
        const auto before = doc().history().undoCount();
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        // Had the shortcut reached the document, the count would be one lower. Escape then drops
        // the renaming, and Alex keeps his name.
        QCOMPARE(doc().history().undoCount(), before);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!doc().renaming());
        QVERIFY(!idOf("Alex").empty());
    }

    // Every kind of field of both cards, each drawn at once, then all undone.
    void fillsTheCardsAndUndoesThemStepByStep() {
        settle();
        // Marks the depth at which the undoing at the end of this slot stops, so that the steps of
        // the earlier slots stay in place.
        const auto before = doc().history().undoCount();
        const auto nodesBefore = doc().nodes();
        auto openCard = [&](const std::string& id) {
            select(id);
            QTest::mouseClick(view_->halo()->toolbarButton("haloFiche"), Qt::LeftButton);
            QTRY_VERIFY(view_->personCard()->isVisible());
            QTRY_COMPARE(view_->sidePanel()->width(), 360);
        };
        // One card serves all the persons in turn: openCard() changes whom it shows, and this
        // pointer stays valid throughout.
        PersonCard* card = view_->personCard();
        // Acts as a user's choice in a combo box: the index alone would not send activated. An
        // unknown value gives index -1 from findData(), which clears the box.
        auto choose = [](QComboBox* box, const char* value) {
            box->setCurrentIndex(box->findData(QString::fromLatin1(value)));
            emit box->activated(box->currentIndex());
        };
        // A grandparent who died, born about 1920.
        openCard(idOf("Paul"));
        QTest::keyClicks(card->birthDate()->edit(), QStringLiteral("vers 1920"));
        card->deceased()->click();
        QTest::keyClicks(card->deathDate()->edit(), QStringLiteral("2001"));
        // The text reaches the document while it is typed, without Enter, and is kept as written:
        // "vers 1920" is not turned into a year.
        QCOMPARE(doc().person(idOf("Paul"))->metadata.identity.birthDate, std::string("vers 1920"));
        QVERIFY(doc().person(idOf("Paul"))->metadata.identity.isDeceased);
        // A non-binary person with a gender history.
        openCard(idOf("Inès"));
        choose(card->gender(), "non-binaire");
        choose(card->genderHistory(), "assignee-femme");
        // A pregnancy with its term.
        openCard(idOf("Zoé"));
        choose(card->lifeSymbol(), "grossesse");
        QTest::keyClicks(card->manualAge(), QStringLiteral("5 mois"));
        // Two clinical conditions and a household.
        openCard(idOf("Lucas"));
        card->condition(0)->click();
        card->condition(2)->click();
        QTest::mouseClick(card->section(PersonCard::Section::foyer)->header(), Qt::LeftButton);
        QTest::keyClicks(card->household(), QStringLiteral("Foyer paternel"));
        openCard(idOf("Paul"));
        card->household()->setFocus();
        // Paul gets the very text that Lucas was given, so that both carry the same household
        // name.
        QTest::keyClicks(card->household(), QStringLiteral("Foyer paternel"));
        settle();
        shot(window_.get(), QStringLiteral("13-fiches-remplies"));

        // The first couple divorces, with its dates, on both partner links.
        std::vector<std::string> couple;
        std::string unionId;
        for (const auto& l : doc().edges()) {
            // Goes through Alex, who has one union, while the patient has two. The next loop then
            // collects the partner links that end at this union, one for each partner.
            if (l->source == idOf("Alex") && isPartnerLink(*l)) unionId = l->target;
        }
        for (const auto& l : doc().edges()) {
            if (l->target == unionId && isPartnerLink(*l)) couple.push_back(l->id);
        }
        QCOMPARE(couple.size(), std::size_t(2));
        doc().clickLink(couple[0]);
        QTRY_VERIFY(view_->linkCard()->isVisible());
        auto* linkCard = view_->linkCard();
        // The spy has to exist before the structure changes, or a layout pass that ends early
        // would not be counted.
        QSignalSpy settled(view_->layoutPass(), &LayoutPass::settled);
        choose(linkCard->structuralType(), "divorce");
        QTest::keyClicks(linkCard->unionDate(0), QStringLiteral("1985"));
        QTest::keyClicks(linkCard->unionDate(2), QStringLiteral("1996"));
        for (const auto& id : couple) {
            // One link of the couple was clicked, yet both must carry the structure and the date:
            // the card edits the couple as a whole. Field 2, filled with "1996", is the one that
            // ends up in dateDivorce.
            QCOMPARE(std::string(doc().link(id)->data.structural()), std::string("divorce"));
            QCOMPARE(doc().link(id)->data.dateDivorce.value_or(""), std::string("1996"));
        }
        settle();
        QVERIFY(settled.count() >= 1);  // the layout ran again for the new structure
        shot(window_.get(), QStringLiteral("14-divorce"));

        // The twins become a couple: the union is found consanguineous.
        select(idOf("Emma"));
        // The selected person is the other half of the couple, so Emma must be selected just
        // before this call.
        QVERIFY(doc().onLinkAsCouple(idOf("Noé")));
        std::string twinsUnion;
        for (const auto& l : doc().edges()) {
            if (l->source == idOf("Noé") && isPartnerLink(*l)) twinsUnion = l->target;
        }
        doc().clickUnion(twinsUnion);
        QTRY_VERIFY(view_->linkCard()->isVisible());
        QTRY_COMPARE(view_->sidePanel()->width(), 360);
        QVERIFY(linkCard->kinshipHelp()->text().startsWith(QStringLiteral("Parenté repérée")));
        choose(linkCard->consanguinity(), "force");
        settle();
        shot(window_.get(), QStringLiteral("15-consanguinite"));

        // The abuse link: its direction flips to the other person.
        std::string abuse;
        for (const auto& l : doc().edges()) {
            if (l->data.emotionalType == std::string("violence-physique")) abuse = l->id;
        }
        // Kept for two checks: the flip just below, and the return to the same direction once
        // everything is undone.
        const std::string was = doc().link(abuse)->data.direction.value_or("");
        doc().clickLink(abuse);
        QTRY_VERIFY(view_->linkCard()->isVisible());
        QTRY_COMPARE(view_->sidePanel()->width(), 360);
        choose(linkCard->direction(), was == "aToB" ? "bToA" : "aToB");
        QVERIFY(doc().link(abuse)->data.direction.value_or("") != was);
        settle();
        shot(window_.get(), QStringLiteral("16-sens-inverse"));

        // Every step undone, one at a time, back to where the walk began.
        view_->canvas()->setFocus();
        while (doc().history().undoCount() > before) {
            QTest::keyClick(view_->canvas(), Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(doc().nodes().size(), nodesBefore.size());
        for (std::size_t i = 0; i < nodesBefore.size(); ++i) {
            const auto* p = doc().nodes()[i]->person();
            // Persons are compared by their whole metadata, node by node in the same order. Union
            // points have none and are skipped, and positions are left out of the comparison.
            if (p != nullptr) QVERIFY(p->metadata == nodesBefore[i]->person()->metadata);
        }
        QVERIFY(doc().link(abuse)->data.direction.value_or("") == was);
        settle();
    }

    void deletesAPersonAndALinkWithTheirQuestions() {
        // The id is kept because idOf() can no longer find her once she is deleted.
        const std::string zoe = idOf("Zoé");
        select(zoe);
        QTest::mouseClick(view_->halo()->toolbarButton("haloSupprimer"), Qt::LeftButton);
        confirm();
        QVERIFY(doc().person(zoe) == nullptr);
        QVERIFY(!doc().selectedPerson());
        settle();
        // The emotional bond, by the keyboard: focus the link, Enter, Delete.
        std::string bond;
        for (const auto& l : doc().edges()) {
            if (l->data.emotionalType == std::string("proche")) bond = l->id;
        }
        QVERIFY(!bond.empty());
        // focusNode() takes a link's id as well as a person's. The focus alone does not select:
        // Enter turns it into a selection, and Delete then acts on that.
        view_->canvas()->focusNode(bond);
        QTest::keyClick(view_->canvas(), Qt::Key_Return);
        QCOMPARE(doc().selectedLink().value_or(""), bond);
        QTest::keyClick(view_->canvas(), Qt::Key_Delete);
        confirm();
        QVERIFY(doc().link(bond) == nullptr);
        settle();
        shot(window_.get(), QStringLiteral("10-apres-suppressions"));
    }

    void keyboardMovesBetweenPersonsAndEscapeReleases() {
        auto* canvas = view_->canvas();
        select("patient");
        canvas->focusNode("patient");
        // The expected neighbour is computed from the current positions with the notation's own
        // function, so the test does not depend on where the layout put each person.
        const auto expected = genogram::notation::neighbourPerson(doc().nodes(), "patient", genogram::notation::ArrowKey::up);
        QVERIFY(expected);
        QTest::keyClick(canvas, Qt::Key_Up);
        QCOMPARE(canvas->focusedId().value_or(""), *expected);
        QCOMPARE(doc().selectedPerson().value_or(""), *expected);  // a selected person follows the focus
        QTest::keyClick(canvas, Qt::Key_Escape);
        QVERIFY(!doc().selectedPerson());
        // Focus and selection are separate: Escape ends the selection but leaves the focus where
        // it was, which is why Enter can select the same person again.
        QCOMPARE(canvas->focusedId().value_or(""), *expected);
        // Enter selects as a click does, and the halo takes the focus.
        QTest::keyClick(canvas, Qt::Key_Return);
        QCOMPARE(doc().selectedPerson().value_or(""), *expected);
        QTRY_VERIFY(view_->halo()->parentsPill()->hasFocus());
        shot(window_.get(), QStringLiteral("11-clavier"));
    }

    void escapeClosesHaloMenusFirstAndAPressOutsideEndsALinkSelection() {
        select("patient");
        QTest::mouseClick(view_->halo()->parentsPill(), Qt::LeftButton);
        QVERIFY(view_->halo()->menuFrame()->isVisible());
        QTest::keyClick(view_->halo()->parentsPill(), Qt::Key_Escape);
        QVERIFY(!view_->halo()->menuFrame()->isVisible());
        QCOMPARE(doc().selectedPerson().value_or(""), std::string("patient"));  // the menu alone closed
        // The same key on the same pill now has no menu to close, so it releases the person.
        QTest::keyClick(view_->halo()->parentsPill(), Qt::Key_Escape);
        QVERIFY(!doc().selectedPerson());

        const std::string link = doc().edges().front()->id;
        doc().clickLink(link);
        QCOMPARE(doc().selectedLink().value_or(""), link);
        QTest::mouseClick(find<QLabel>(view_, "nom-dossier"), Qt::LeftButton);
        QVERIFY(!doc().selectedLink());
    }

    void desktopShortcutsZoomRenameAndOpenThePersonMenu() {
        auto* canvas = view_->canvas();
        const std::string id = idOf("Marie");
        select(id);
        canvas->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(canvas->hasFocus());
        const double before = canvas->zoom();
        QTest::keyClick(canvas, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(canvas->zoom() > before);
        // The first press makes up for the zoom in above, and the second goes below the starting
        // zoom.
        QTest::keyClick(canvas, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(canvas->zoom() < before);
        // The buttons' tooltips name the keys.
        QVERIFY(find<QToolButton>(view_, "zoomAvant")->toolTip().contains(QKeySequence(QKeySequence::ZoomIn).toString(QKeySequence::NativeText)));

        // F2 opens the inline name field of the selected person; Escape leaves it.
        canvas->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(canvas, Qt::Key_F2);
        QCOMPARE(doc().renaming().value_or(""), id);
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = view_->findChild<QLineEdit*>(QStringLiteral("saisiePrenom"))) != nullptr && field->hasFocus());
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!doc().renaming());

        // A right click on another person selects it and lists the halo's actions.
        const std::string other = idOf("Paul");
        const auto rect = canvas->nodeViewRect(other);
        QVERIFY(rect);
        // A right click carries its place in the viewport, from which the person under it is
        // found. The keyboard events further down have empty points and rely on the selected
        // person instead.
        QContextMenuEvent click(QContextMenuEvent::Mouse, rect->center().toPoint(),
                                canvas->viewport()->mapToGlobal(rect->center().toPoint()));
        QCoreApplication::sendEvent(canvas->viewport(), &click);
        QCOMPARE(doc().selectedPerson().value_or(""), other);
        QTRY_VERIFY(view_->personMenu() != nullptr && view_->personMenu()->isVisible());
        QStringList texts;
        QAction* rename = nullptr;
        for (QAction* a : view_->personMenu()->actions()) {
            texts << a->text();
            // The entry is recognised by the accessible name of the halo's button, so the two must
            // keep the same wording. The texts gathered here are printed if no entry matches.
            if (a->text() == view_->halo()->toolbarButton("haloRenommer")->accessibleName()) rename = a;
        }
        QVERIFY2(rename != nullptr, qPrintable(texts.join(QStringLiteral(" | "))));
        QVERIFY(texts.contains(view_->halo()->childPill()->accessibleName()));
        shot(view_->personMenu(), QStringLiteral("15-menu-personne"));
        // An entry does what its halo button does.
        rename->trigger();
        QCOMPARE(doc().renaming().value_or(""), other);
        QTRY_VERIFY((field = view_->findChild<QLineEdit*>(QStringLiteral("saisiePrenom"))) != nullptr && field->hasFocus());
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!doc().renaming());

        // The menu key opens it for the selected person too.
        view_->personMenu()->close();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QCoreApplication::sendEvent(canvas, &key);
        QTRY_VERIFY(view_->personMenu() != nullptr && view_->personMenu()->isVisible());
        view_->personMenu()->close();
        // And from a halo button, where the keyboard is after selecting a person.
        QPushButton* childPill = view_->halo()->childPill();
        childPill->setFocus(Qt::OtherFocusReason);
        // Waits until the closed menu is gone, so that the one found after the next event is a new
        // one.
        QTRY_VERIFY(view_->personMenu() == nullptr);
        QContextMenuEvent onButton(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(childPill, &onButton);
        QTRY_VERIFY(view_->personMenu() != nullptr && view_->personMenu()->isVisible());
        view_->personMenu()->close();

        QTest::keyClick(canvas, Qt::Key_0, Qt::ControlModifier);
        settle();
    }

    void reopensWholeAndLaidOutTheSame() {
        // Copies of both lists are taken first: closing destroys the view, and the old nodes must
        // outlive it to be compared with those read back.
        const auto nodes = doc().nodes();
        const auto edges = doc().edges();
        close();
        open();
        QCOMPARE(doc().nodes().size(), nodes.size());
        QCOMPARE(doc().edges().size(), edges.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            QCOMPARE(doc().nodes()[i]->id(), nodes[i]->id());
            const auto a = nodePosition(*doc().nodes()[i]);
            const auto b = nodePosition(*nodes[i]);
            // Each axis may differ by less than half a unit: 100 read back as 100.4 passes, 100.6
            // does not. On failure the message names the node.
            QVERIFY2(std::abs(a.x - b.x) < 0.5 && std::abs(a.y - b.y) < 0.5, nodes[i]->id().c_str());
        }
        shot(window_.get(), QStringLiteral("12-rouvert"));
    }

    void cleanupTestCase() {
        // Qt Test calls this even when initTestCase() failed, so there may be no view to close.
        // The view goes first, then the window, and the storage last, the reverse of the order in
        // which they were made.
        if (view_) close();
        window_.reset();
        storage_.reset();
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(EditorScreenTest)
#include "editor_screen_test.moc"
