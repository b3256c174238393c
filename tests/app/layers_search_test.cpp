// Finding one's way in a large family: the layers panel that folds branches
// away, the search field of the record bar and the household panel, driven
// as a user does. Set DURADOZEDI_SHOTS to a folder to keep pictures.
#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "document/relations.h"
#include "editor/canvas/canvas.h"
#include "editor/canvas/halo.h"
#include "editor/cards/household_panel.h"
#include "editor/cards/person_card.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/panels/analysis_panel.h"
#include "editor/panels/layers_panel.h"
#include "editor/panels/search_box.h"
#include "editor/record_view.h"
#include "i18n/language.h"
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

void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// The family: the index person Hélène Núñez, her partner Marc with both
// parents and a brother Éric who brings his own partner Zoé and her parents;
// a household of three (one label with a trailing space) and another one.
struct Built {
    GenogramDocument doc;
    std::map<std::string, std::string> ids;  // first name -> id
};

Built family() {
    Built b{newRecordDocument("Hélène", "Núñez", "1980"), {}};
    b.ids["Hélène"] = "patient";
    auto add = [&](const std::string& kind, const std::string& from, const std::string& first,
                   const std::string& last) {
        IdCounter ids(b.doc.nextId);
        auto change = addRelation(kind, b.ids.at(from), {}, b.doc.nodes, b.doc.edges, ids);
        if (!change.ok())
            qFatal("relation refused: %s", change.failure().key.c_str());
        applyChange(b.doc, change.value(), ids);
        const std::string id = *change.value().newPersonId;
        for (auto& n : b.doc.nodes) {
            if (n->id() != id)
                continue;
            PersonNode p = *n->person();
            p.metadata.identity.firstName = first;
            p.metadata.identity.lastName = last;
            n = makeNode(std::move(p));
        }
        b.ids[first] = id;
    };
    add("conjoint", "Hélène", "Marc", "Lefort");
    add("pere", "Marc", "Jean", "Lefort");
    add("mere", "Marc", "Odile", "Lefort");
    add("frere", "Marc", "Éric", "Lefort");
    add("conjoint", "Éric", "Zoé", "Amar");
    add("pere", "Zoé", "Karim", "Amar");
    add("mere", "Zoé", "Nadia", "Amar");
    add("enfant", "Hélène", "Lou", "Lefort");
    auto label = [&](const std::string& first, const std::string& household) {
        for (auto& n : b.doc.nodes) {
            if (n->id() != b.ids.at(first))
                continue;
            PersonNode p = *n->person();
            p.metadata.household = household;
            n = makeNode(std::move(p));
        }
    };
    label("Hélène", "Foyer parental");
    label("Marc", "Foyer parental");
    label("Lou", "Foyer parental ");
    label("Jean", "Foyer A");
    label("Odile", "Foyer A");
    return b;
}

}  // namespace

class LayersSearchTest : public RecordViewTest {
    Q_OBJECT

    std::map<std::string, std::string> ids_;

    const std::string& id(const char* first) { return ids_.at(first); }

    std::vector<QString> listed() const {
        std::vector<QString> out;
        auto* list = view_->searchBox()->list();
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text());
        return out;
    }

    // A person's mouse reaches a widget only where it shows inside the window.
    bool reachable(QWidget* w) const {
        if (!w->isVisible())
            return false;
        const QRect r(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
        return window_->rect().contains(r);
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        auto built = family();
        ids_ = built.ids;
        recordId_ = recordInNewVault(*storage_, this, [doc = built.doc](StorageContext& c) {
            auto record = c.store->createRecord({"Hélène", "Núñez", "1980"}).value();
            record.document = doc;
            return c.store->saveRecord(record).value().id;
        });
        QVERIFY(!recordId_.empty());
        window_ = editorWindow();
        QVERIFY(openRecordView(recordId_));
    }

    // Every case starts from the record as it opened.
    void init() {
        view_->searchBox()->clear();
        view_->searchBox()->clearFocus();
        doc().expandAll();
        doc().setAnonymisation(genogram::storage::AnonymizeMode::aucun);
        doc().closeLayersPanel();
        doc().closeCard();
        doc().releaseSelection();
        doc().clearHousehold();
        QCoreApplication::processEvents();
    }

    void theToggleOpensTheDockedColumnInsteadOfTheCard() {
        QVERIFY(view_->analysisToggle()->isVisible());
        view_->canvas()->activate(id("Marc"));
        doc().openCard();
        QVERIFY(view_->personCard()->isVisible());
        QTest::mouseClick(view_->layersToggle(), Qt::LeftButton);
        QVERIFY(doc().layersOpen());
        QVERIFY(!doc().cardOpen());
        QTRY_VERIFY(view_->dock()->isVisible());
        QCOMPARE(view_->dock()->width(), 300);
        QVERIFY(reachable(view_->layersPanel()->closeButton()));
        QVERIFY(view_->layersToggle()->isChecked());
        // The card opened again closes the column.
        doc().openCard();
        QTRY_VERIFY(!view_->dock()->isVisible());
        QTest::mouseClick(view_->layersToggle(), Qt::LeftButton);
        QTRY_VERIFY(view_->dock()->isVisible());
    }

    // The analysis shares the column: its toggle opens it in the layers'
    // place, an isolated counter dims the rest of the drawing and takes it out
    // of the pointer's reach, Escape lets the counter go, then closes.
    void theAnalysisPanelTakesTheColumnAndDimsTheRest() {
        // An event for one person: the events counter isolates it.
        doc().clickPerson(id("Marc"));
        doc().onAddTimelineEvent();
        doc().onUpdateTimelineEvent(0, "type", QStringLiteral("deuil"));
        doc().releaseSelection();
        QTest::mouseClick(view_->layersToggle(), Qt::LeftButton);
        QVERIFY(doc().layersOpen());
        QTest::mouseClick(view_->analysisToggle(), Qt::LeftButton);
        QVERIFY(doc().analysisOpen());
        QVERIFY(!doc().layersOpen());
        auto* panel = view_->analysisPanel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(!view_->layersPanel()->isVisible());
        QVERIFY(view_->analysisToggle()->isChecked());
        std::string counter;
        std::size_t members = 0;
        for (const auto& c : panel->analysis().compteurs) {
            if (c.n > 0 && c.noeuds.size() < std::size_t(doc().nodes().size())) {
                counter = c.cle;
                members = c.noeuds.size();
                break;
            }
        }
        QVERIFY2(!counter.empty(), "the family has a counter that isolates some of its persons");
        panel->toggleHighlight(QString::fromStdString(counter));
        const auto marks = panel->marks();
        QVERIFY(!marks.estompes.empty());
        saveShot(window_.get(), QStringLiteral("analyse-isolee-fr"));
        int dimmed = 0, reachable = 0;
        for (const auto& n : doc().nodes()) {
            auto* item = view_->canvas()->itemOf(n->id());
            if (item == nullptr) continue;
            const bool out = marks.estompes.count(n->id()) || marks.noeudsEstompes.count(n->id());
            QCOMPARE(item->acceptedMouseButtons() == Qt::NoButton, out);
            (out ? dimmed : reachable) += 1;
        }
        QVERIFY(dimmed > 0 && reachable >= int(members));
        // Escape: the counter first, then the panel; the drawing is whole again.
        QTest::keyClick(view_->canvas()->viewport(), Qt::Key_Escape);
        QVERIFY(panel->highlighted().isEmpty());
        QVERIFY(doc().analysisOpen());
        QTest::keyClick(view_->canvas()->viewport(), Qt::Key_Escape);
        QVERIFY(!doc().analysisOpen());
        QTRY_VERIFY(!view_->dock()->isVisible());
        for (const auto& n : doc().nodes()) {
            if (auto* item = view_->canvas()->itemOf(n->id())) QVERIFY(item->acceptedMouseButtons() != Qt::NoButton);
        }
        doc().onUndo();
        doc().onUndo();
    }

    void theTreeNestsAndFoldsWithItsRules() {
        auto* panel = view_->layersPanel();
        QCOMPARE(int(panel->rows().size()), 3);
        // Tree order: Marc's branch holds Éric's, which holds Zoé's.
        QCOMPARE(panel->rows()[0]->property("attacheId").toString().toStdString(), id("Marc"));
        QCOMPARE(panel->rows()[1]->property("attacheId").toString().toStdString(), id("Éric"));
        QCOMPARE(panel->rows()[2]->property("attacheId").toString().toStdString(), id("Zoé"));
        QVERIFY(panel->rows()[0]->accessibleName().startsWith(
            QStringLiteral("Marc Lefort, 6 personnes")));
        QVERIFY(!panel->expandAllButton()->isVisible());
        saveShot(window_.get(), QStringLiteral("calques-fr"));

        // Zoé's father is selected with his card open: folding Éric's branch releases him.
        view_->canvas()->activate(id("Karim"));
        doc().openCard();
        QVERIFY(view_->personCard()->isVisible());
        QTest::mouseClick(view_->layersToggle(), Qt::LeftButton);
        QTRY_VERIFY(view_->dock()->isVisible());
        QTest::mouseClick(panel->row(id("Éric")), Qt::LeftButton);
        QVERIFY(doc().isCollapsed(id("Éric")));
        QVERIFY(!doc().selectedPerson());
        QVERIFY(!doc().cardOpen());
        QVERIFY(panel->row(id("Éric"))->isChecked());
        // Zoé's row, inside a folded branch and not folded itself, is disabled.
        QVERIFY(!panel->row(id("Zoé"))->isEnabled());
        QCOMPARE(panel->row(id("Zoé"))->accessibleDescription(), tx("calques.dejaRepliee"));
        QVERIFY(panel->expandAllButton()->isVisible());
        QCOMPARE(view_->layersToggle()->text(), QStringLiteral("Calques · 1"));
        // The canvas lost the folded persons and every link with a folded end.
        for (const char* gone : {"Zoé", "Karim", "Nadia"})
            QVERIFY2(!view_->canvas()->itemOf(id(gone)), gone);
        QVERIFY(view_->canvas()->itemOf(id("Éric")) != nullptr);
        const auto drawing = doc().drawing();
        for (const auto& l : doc().edges()) {
            const bool shown = std::any_of(drawing.edges.begin(), drawing.edges.end(),
                                           [&](const LinkPtr& d) { return d->id == l->id; });
            const bool hiddenEnd = doc().isHidden(l->source) || doc().isHidden(l->target);
            QCOMPARE(shown, !hiddenEnd);
            QCOMPARE(view_->canvas()->itemOf(l->id) != nullptr,
                     shown && view_->canvas()->itemOf(l->id) != nullptr);
            if (hiddenEnd)
                QVERIFY(view_->canvas()->itemOf(l->id) == nullptr);
        }
        // The rest of the drawing did not move.
        const auto marc = doc().person(id("Marc"))->position;
        QCOMPARE(view_->canvas()->itemOf(id("Marc"))->pos(), QPointF(marc.x, marc.y));
        saveShot(window_.get(), QStringLiteral("calques-replie-fr"));

        // Folding the outer branch too, then unfolding it, gives Zoé's row back.
        QTest::mouseClick(panel->row(id("Marc")), Qt::LeftButton);
        QCOMPARE(view_->layersToggle()->text(), QStringLiteral("Calques · 2"));
        QVERIFY(!panel->row(id("Zoé"))->isEnabled());
        QVERIFY(
            panel->row(id("Éric"))->isEnabled());  // folded inside a folded one: can still unfold
        QTest::mouseClick(panel->row(id("Marc")), Qt::LeftButton);
        QTest::mouseClick(panel->row(id("Éric")), Qt::LeftButton);
        QVERIFY(panel->row(id("Zoé"))->isEnabled());
        // "Tout déplier" by keyboard.
        QTest::mouseClick(panel->row(id("Zoé")), Qt::LeftButton);
        QVERIFY(panel->expandAllButton()->isVisible());
        panel->expandAllButton()->setFocus();
        QTest::keyClick(panel->expandAllButton(), Qt::Key_Space);
        QVERIFY(doc().collapsed().empty());
        QCOMPARE(view_->layersToggle()->text(), QStringLiteral("Calques"));
        QVERIFY(view_->canvas()->itemOf(id("Zoé")) != nullptr);
    }

    void rowsAreWalkedByKeyboardAndEscapeClosesThePanel() {
        auto* panel = view_->layersPanel();
        doc().toggleLayersPanel();
        QTRY_VERIFY(view_->dock()->isVisible());
        panel->rows()[0]->setFocus();
        QTest::keyClick(panel->rows()[0], Qt::Key_Tab);
        QVERIFY(panel->rows()[1]->hasFocus());
        QTest::keyClick(panel->rows()[1], Qt::Key_Backtab);
        QVERIFY(panel->rows()[0]->hasFocus());
        QTest::keyClick(panel->rows()[0], Qt::Key_Space);
        QVERIFY(doc().isCollapsed(id("Marc")));
        // The focus stays on the row.
        QVERIFY(panel->row(id("Marc"))->hasFocus());
        QTest::keyClick(panel->row(id("Marc")), Qt::Key_Space);
        QVERIFY(!doc().isCollapsed(id("Marc")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!doc().layersOpen());
        QTRY_VERIFY(!view_->dock()->isVisible());
        QVERIFY(view_->layersToggle()->hasFocus());
    }

    // A screen reader's toggle action does what a click does.
    void theAccessibilityToggleActionOpensAndFolds() {
        auto toggle = [](QWidget* w) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY(iface != nullptr && iface->actionInterface() != nullptr);
            QVERIFY(iface->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::toggleAction()));
            iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        };
        toggle(view_->layersToggle());
        QVERIFY(doc().layersOpen());
        QTRY_VERIFY(view_->dock()->isVisible());
        toggle(view_->layersPanel()->row(id("Marc")));
        QVERIFY(doc().isCollapsed(id("Marc")));
        QVERIFY(QAccessible::queryAccessibleInterface(view_->layersPanel()->row(id("Marc")))
                    ->state()
                    .checked);
        toggle(view_->layersPanel()->row(id("Marc")));
        QVERIFY(!doc().isCollapsed(id("Marc")));
        toggle(view_->layersToggle());
        QVERIFY(!doc().layersOpen());
        view_->canvas()->activate(id("Marc"));
        auto* layer = view_->halo()->toolbarButton("haloCalque");
        QTRY_VERIFY(layer->isVisible());
        toggle(layer);
        QVERIFY(doc().isCollapsed(id("Marc")));
    }

    void theHaloFoldsTheBranchOfItsPerson() {
        view_->canvas()->activate(id("Marc"));
        auto* layer = view_->halo()->toolbarButton("haloCalque");
        QTRY_VERIFY(layer->isVisible());
        QCOMPARE(layer->accessibleName(), tx("halo.calque.replier.aria", {{"n", 6.0}}));
        QTest::mouseClick(layer, Qt::LeftButton);
        QVERIFY(doc().isCollapsed(id("Marc")));
        QVERIFY(layer->isChecked());
        QCOMPARE(layer->accessibleName(), tx("halo.calque.repliee.aria", {{"n", 6.0}}));
        QTest::mouseClick(layer, Qt::LeftButton);
        QVERIFY(!doc().isCollapsed(id("Marc")));
        // Lou heads no branch: no layer button.
        view_->canvas()->activate(id("Lou"));
        QTRY_VERIFY(view_->halo()->toolbar()->isVisible());
        QVERIFY(!layer->isVisible());
        doc().releaseSelection();
    }

    void searchMatchesWithoutCaseOrAccents() {
        auto* box = view_->searchBox();
        view_->canvas()->setFocus();
        QTest::keyClick(view_->canvas(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(box->hasFocus());
        QVERIFY(reachable(box));
        const std::pair<const char*, std::vector<QString>> cases[] = {
            {"helene", {QStringLiteral("Hélène Núñez")}},
            {"HELENE", {QStringLiteral("Hélène Núñez")}},
            {"Hélène", {QStringLiteral("Hélène Núñez")}},
            {"nunez", {QStringLiteral("Hélène Núñez")}},
            {"  eric ", {QStringLiteral("Éric Lefort")}},
            {"amar",
             {QStringLiteral("Zoé Amar"), QStringLiteral("Karim Amar"),
              QStringLiteral("Nadia Amar")}},
            {"xyz", {}},
        };
        for (const auto& [query, names] : cases) {
            box->selectAll();
            typeText(box, QString::fromUtf8(query));
            QCOMPARE(listed(), names);
            QCOMPARE(box->list()->isVisible(), !names.empty());
            if (names.size() == 3)
                saveShot(window_.get(), QStringLiteral("recherche-fr"));
        }
    }

    void searchListIsWalkedByKeyboardAndAnnouncesTheActiveOption() {
        auto* box = view_->searchBox();
        box->setFocus();
        box->selectAll();
        typeText(box, QStringLiteral("amar"));
        QCOMPARE(box->activeIndex(), 0);
        QTest::keyClick(box, Qt::Key_Up);  // wraps to the last
        QCOMPARE(box->activeIndex(), 2);
        QVERIFY(box->list()->item(2)->isSelected());
        QTest::keyClick(box, Qt::Key_Down);  // and back to the first
        QCOMPARE(box->activeIndex(), 0);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->activeIndex(), 1);
        // A screen reader reads the list as a list box named for the results,
        // its active option selected, while the keys stay in the field.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box->list());
        QVERIFY(list != nullptr);
        QCOMPARE(list->text(QAccessible::Name), tx("recherche.resultatsAria"));
        QCOMPARE(list->childCount(), 3);
        QVERIFY(list->child(1)->state().selected);
        QVERIFY(!list->child(0)->state().selected);
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("Karim Amar"));
        QVERIFY(box->hasFocus());
        // The field says it has a popup, expanded now, that it controls.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(field->role(), QAccessible::ComboBox);
        QCOMPARE(field->text(QAccessible::Name), tx("recherche.aria"));
        QCOMPARE(field->text(QAccessible::Value), QStringLiteral("amar"));
        QVERIFY(field->state().hasPopup && field->state().expanded && field->state().editable);
        const auto controls = field->relations(QAccessible::Controller);
        QVERIFY(std::any_of(controls.begin(), controls.end(),
                            [&](const auto& r) { return r.first == list; }));
        QVERIFY(field->textInterface() != nullptr);
        QCOMPARE(field->textInterface()->characterCount(), 4);
        // Escape closes the list and keeps the text.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!box->list()->isVisible());
        QCOMPARE(box->text(), QStringLiteral("amar"));
        QVERIFY(!QAccessible::queryAccessibleInterface(box)->state().expanded);
        // Text set through the tree searches as typing does.
        QAccessible::queryAccessibleInterface(box)->editableTextInterface()->replaceText(
            0, 4, QStringLiteral("odile"));
        QCOMPARE(listed(), std::vector<QString>{QStringLiteral("Odile Lefort")});
        QAccessible::queryAccessibleInterface(box)->editableTextInterface()->replaceText(
            0, 5, QStringLiteral("amar"));
        QTest::keyClick(box, Qt::Key_Escape);
        // Typing opens it again; Enter chooses the active one (Karim, second).
        typeText(box, QStringLiteral(" "));
        QVERIFY(box->list()->isVisible());
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(doc().selectedPerson().value_or(""), id("Karim"));
        QVERIFY(box->text().isEmpty());
        QVERIFY(!box->list()->isVisible());
        QVERIFY(!doc().cardOpen());
        // The view moves to the person at zoom 1.1.
        QTRY_COMPARE_WITH_TIMEOUT(view_->canvas()->zoom(), GenogramCanvas::kFocusZoom, 2000);
    }

    void theListClosesAShortWhileAfterTheFieldLosesTheFocus() {
        auto* box = view_->searchBox();
        box->setFocus();
        typeText(box, QStringLiteral("lef"));
        QVERIFY(box->list()->isVisible());
        view_->canvas()->setFocus();
        QVERIFY(box->list()->isVisible());  // not at once: a press on an option still counts
        QTRY_VERIFY_WITH_TIMEOUT(!box->list()->isVisible(), 1000);
        // A press on an option chooses it at once.
        box->setFocus();
        QVERIFY(box->list()->isVisible());
        auto* list = box->list();
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(doc().selectedPerson().value_or(""), id("Jean"));
    }

    void aFoldedPersonCanBeFoundButShowsNoHalo() {
        doc().toggleBranch(id("Marc"));
        auto* box = view_->searchBox();
        box->setFocus();
        typeText(box, QStringLiteral("odile"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(doc().selectedPerson().value_or(""), id("Odile"));
        QVERIFY(!view_->halo()->toolbar()->isVisible());
        QVERIFY(!view_->halo()->parentsPill()->isVisible());
        doc().openCard();
        QVERIFY(!view_->personCard()->isVisible());
        doc().closeCard();
        doc().expandAll();
        QTRY_VERIFY(view_->halo()->toolbar()->isVisible());
    }

    void anonymisedTheRealNameStillFindsAndTheListShowsTheCode() {
        QVERIFY(!doc().layersOpen());
        doc().setAnonymisation(genogram::storage::AnonymizeMode::codes);
        auto* box = view_->searchBox();
        box->setFocus();
        box->selectAll();
        typeText(box, QStringLiteral("helene"));
        QCOMPARE(int(listed().size()), 1);
        QCOMPARE(listed()[0], QStringLiteral("P1"));
        QVERIFY(!listed()[0].contains(QStringLiteral("Hélène")));
        // The layers panel names branches as the drawing does.
        QTest::mouseClick(view_->layersToggle(), Qt::LeftButton);
        QTRY_VERIFY(view_->dock()->isVisible());
        for (auto* r : view_->layersPanel()->rows()) {
            QVERIFY2(!r->accessibleName().contains(QStringLiteral("Lefort")),
                     qPrintable(r->accessibleName()));
            QVERIFY(!r->toolTip().contains(QStringLiteral("Lefort")));
        }
        saveShot(window_.get(), QStringLiteral("calques-anonyme-fr"));
        QTest::keyClick(box, Qt::Key_Escape);
        box->clear();
        doc().closeLayersPanel();
        doc().setAnonymisation(genogram::storage::AnonymizeMode::aucun);
    }

    void householdPanelRenamesRemovesAndDissolvesInOneStepEach() {
        auto* panel = view_->householdPanel();
        doc().selectHousehold("Foyer parental");
        QTRY_VERIFY(panel->isVisible());
        QTRY_VERIFY(reachable(panel->dissolveButton()));
        QCOMPARE(doc().householdMembers("Foyer parental").size(), 3u);
        QVERIFY(panel->removeButton(id("Lou")) != nullptr);
        QCOMPARE(panel->removeButton(id("Lou"))->accessibleName(),
                 QStringLiteral("Retirer Lou Lefort du foyer"));
        saveShot(window_.get(), QStringLiteral("foyer-fr"));
        // Renaming letter by letter through "Foyer A" (another household's
        // name) takes only the three members along, in one undo step; the
        // field keeps what is typed, trailing space included.
        auto* field = panel->nameField();
        field->setFocus();
        field->selectAll();
        const int steps = int(doc().history().undoCount());
        typeText(field, QStringLiteral("Foyer A"));
        QCOMPARE(field->text(), QStringLiteral("Foyer A"));
        typeText(field, QStringLiteral(" "));
        QCOMPARE(field->text(), QStringLiteral("Foyer A "));
        typeText(field, QStringLiteral("B"));
        QCOMPARE(doc().householdMembers("Foyer A B").size(), 3u);
        QCOMPARE(doc().householdMembers("Foyer A").size(), 2u);  // Jean and Odile untouched
        QCOMPARE(doc().selectedHousehold().value_or(""), std::string("Foyer A B"));
        QCOMPARE(int(doc().history().undoCount()), steps + 1);
        QVERIFY(field->hasFocus());  // the panel never closed on the way
        QTest::keyClick(field, Qt::Key_Tab);
        // Remove a member: one step, undone by one undo.
        panel->sync();
        QTest::mouseClick(panel->removeButton(id("Lou")), Qt::LeftButton);
        QCOMPARE(doc().householdMembers("Foyer A B").size(), 2u);
        doc().onUndo();
        QCOMPARE(doc().householdMembers("Foyer A B").size(), 3u);
        // Dissolve: one step, the panel closes.
        doc().selectHousehold("Foyer A B");
        QTRY_VERIFY(panel->isVisible());
        QTest::mouseClick(panel->dissolveButton(), Qt::LeftButton);
        QVERIFY(doc().householdMembers("Foyer A B").empty());
        QVERIFY(!doc().selectedHousehold());
        QTRY_VERIFY(!panel->isVisible());
        doc().onUndo();
        QCOMPARE(doc().householdMembers("Foyer A B").size(), 3u);
        // Clearing the name closes the panel and leaves everyone without a household.
        doc().selectHousehold("Foyer A B");
        QTRY_VERIFY(panel->isVisible());
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(doc().householdMembers("Foyer A B").empty());
        QTRY_VERIFY(!panel->isVisible());
        // "Fermer" clears the selection.
        doc().selectHousehold("Foyer A");
        QTRY_VERIFY(panel->isVisible());
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
        QVERIFY(!doc().selectedHousehold());
    }

    void inEnglish() {
        genogram::i18n::setLanguage("en");
        QCoreApplication::processEvents();
        QTest::mouseClick(view_->layersToggle(), Qt::LeftButton);
        QTRY_VERIFY(view_->dock()->isVisible());
        doc().toggleBranch(id("Éric"));
        QCOMPARE(view_->layersPanel()->row(id("Marc"))->accessibleName(),
                 QStringLiteral("Marc Lefort, 6 people"));
        saveShot(window_.get(), QStringLiteral("calques-en"));
        doc().expandAll();
        auto* box = view_->searchBox();
        box->setFocus();
        typeText(box, QStringLiteral("le"));
        QVERIFY(box->list()->isVisible());
        saveShot(window_.get(), QStringLiteral("recherche-en"));
        QTest::keyClick(box, Qt::Key_Escape);
        box->clear();
        doc().selectHousehold("Foyer A");
        QTRY_VERIFY(view_->householdPanel()->isVisible());
        // Beside the layers column, the panel still shows whole once slid in.
        QTRY_VERIFY(reachable(view_->householdPanel()->dissolveButton()));
        saveShot(window_.get(), QStringLiteral("foyer-en"));
        genogram::i18n::setLanguage("fr");
    }

    // The fold rules on the editor alone.
    void theCollapsedSetIsAViewSettingThatSurvivesEditsAndUndo() {
        EditorDocument editor;
        auto built = family();
        genogram::storage::PatientRecord r;
        r.id = "r";
        r.document = built.doc;
        editor.load(r);
        const auto& ids = built.ids;
        QSignalSpy layers(&editor, &EditorDocument::layersChanged);
        // A link with a folded end cannot stay selected.
        std::string zoeLink;
        for (const auto& l : editor.edges()) {
            if (l->source == ids.at("Zoé") || l->target == ids.at("Zoé"))
                zoeLink = l->id;
        }
        editor.clickLink(zoeLink);
        editor.toggleBranch(ids.at("Éric"));
        QCOMPARE(layers.count(), 1);
        QVERIFY(!editor.selectedLink());
        // Edits and undo leave the folds as they are.
        editor.clickPerson(ids.at("Lou"));
        editor.onUpdateMetadata("identity", "firstName", QStringLiteral("Louise"));
        QVERIFY(editor.isCollapsed(ids.at("Éric")));
        editor.onUndo();
        QVERIFY(editor.isCollapsed(ids.at("Éric")));
        QVERIFY(editor.isHidden(ids.at("Karim")));
        // Deleting the attach person: its id stays in the set, hiding nothing.
        editor.clickPerson(ids.at("Éric"));
        editor.setConfirm([](const QString&, std::function<void(bool)> answer) { answer(true); });
        editor.onDeletePerson();
        QCOMPARE(editor.collapsed().size(), 1u);
        QVERIFY(editor.hiddenNodes().empty());
        editor.onUndo();
        QVERIFY(editor.isHidden(ids.at("Karim")));
        // The drawing handed to the picture and print has neither the folded
        // persons nor any link touching them.
        const auto drawing = editor.drawing();
        for (const auto& n : drawing.nodes)
            QVERIFY(!editor.isHidden(n->id()));
        for (const auto& l : drawing.edges)
            QVERIFY(!editor.isHidden(l->source) && !editor.isHidden(l->target));
        QVERIFY(drawing.nodes.size() < editor.nodes().size());
        // A record opened again starts unfolded.
        editor.load(r);
        QVERIFY(editor.collapsed().empty());
        QCOMPARE(editor.drawing().nodes.size(), editor.nodes().size());
    }

    void cleanupTestCase() {
        settle();
        delete view_;
        window_.reset();
        storage_.reset();
    }
};

QTEST_MAIN(LayersSearchTest)
#include "layers_search_test.moc"
