// The person and link cards as a clinician reaches them without the mouse's
// precision: a wheel turned to read down the card, the keyboard alone, and
// the accessibility interface that voice control and switch access drive.
// The cards sit in a side panel as wide as the narrowest window gives it.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

#include "document/queries.h"
#include "editor/cards/link_card.h"
#include "editor/cards/person_card.h"
#include "editor/cards/relation_menus.h"
#include "editor/editor_document.h"
#include "editor_fixture.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "notation/link_style.h"
#include "ui/forms.h"
#include "ui/ui.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

// The narrowest window the program allows, and the side panel it leaves.
constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 600;
constexpr int kPanelWidth = std::min(360, int(kWindowWidth * 0.92));

// Both cards in a side panel, kept in step with the document as the record
// view keeps them.
struct Panel {
    EditorDocument doc;
    QWidget window;
    PersonCard* person = nullptr;
    LinkCard* link = nullptr;
    std::int64_t clock = 1'800'000'000'000;

    Panel() {
        doc.setClock([this] { return clock; });
        doc.setAlert([](const QString&) {});
        doc.setConfirm([](const QString&, std::function<void(bool)> reply) { reply(true); });
        doc.load(recordWith(newRecordDocument("Léa", "Martin", "1990")));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        person = new PersonCard(doc, &window);
        link = new LinkCard(doc, &window);
        person->setFixedWidth(kPanelWidth);
        link->setFixedWidth(kPanelWidth);
        layout->addWidget(person);
        layout->addWidget(link);
        link->hide();
        auto update = [this] {
            const bool card = doc.cardOpen() && doc.selectedPerson();
            if (!card && !person->isHidden()) person->closed();
            person->setVisible(card);
            link->setVisible(!card && doc.selectedLink());
            if (card) person->sync();
            if (doc.selectedLink()) link->sync();
        };
        QObject::connect(&doc, &EditorDocument::documentChanged, &window, update);
        QObject::connect(&doc, &EditorDocument::selectionChanged, &window, update);
        QObject::connect(&doc, &EditorDocument::panelsChanged, &window, update);
        window.resize(kPanelWidth, kWindowHeight);
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        open("patient");
    }
    void open(const std::string& id) {
        doc.clickPerson(id);
        doc.openCard();
        QCoreApplication::processEvents();
    }
    std::string add(const std::string& from, const std::string& kind, const std::string& firstName) {
        doc.clickPerson(from);
        RelationRequest r;
        r.firstName = firstName;
        const auto id = doc.onAddRelation(kind, r).value_or("");
        doc.clickPerson(from);
        return id;
    }
    const PersonNode& personNode(const std::string& id) { return *doc.person(id); }
    std::size_t steps() const { return doc.history().undoCount(); }
};

QAccessibleInterface* access(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

// What of a text does not show in its widget: elided or cut by the width, or
// wrapped onto more lines than the widget's height holds. Empty when it fits.
QString clippedText(QWidget* w, QWidget* card) {
    const QRect box(w->mapTo(card, QPoint(0, 0)), w->size());
    QString text;
    bool cut = false;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->textFormat() == Qt::RichText ? label->accessibleName() : label->text();
        if (text.isEmpty()) return {};
        const QFontMetrics fm(label->font());
        const int room = label->contentsRect().width();
        if (label->wordWrap()) {
            // Every word fits the width, and every line the height.
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                cut = cut || fm.horizontalAdvance(word) > room;
            }
            cut = cut || label->heightForWidth(label->width()) > label->height();
        } else {
            cut = fm.horizontalAdvance(text) > room || fm.height() > label->contentsRect().height();
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        text = button->text();
        if (text.isEmpty()) return {};
        if (button->hasHeightForWidth()) {
            cut = button->heightForWidth(button->width()) > button->height() ||
                  button->minimumSizeHint().width() > button->width();
        } else {
            cut = button->sizeHint().width() > button->width() || button->sizeHint().height() > button->height();
        }
    } else {
        return {};
    }
    if (box.left() < 0 || box.right() >= card->width()) cut = true;
    return cut ? QStringLiteral("%1 \"%2\" (%3×%4 at %5)")
                     .arg(QString::fromLatin1(w->metaObject()->className()), text)
                     .arg(w->width())
                     .arg(w->height())
                     .arg(box.left())
               : QString();
}

bool inRelationMenus(const QWidget* w, const QWidget* card) {
    for (; w != nullptr && w != card; w = w->parentWidget()) {
        if (qobject_cast<const RelationMenu*>(w) || qobject_cast<const CrossMenu*>(w)) return true;
    }
    return false;
}

// Every clipped text of `card` as it is laid out now, those of the relation
// menus inside the person card apart.
QStringList clippedTexts(QWidget* card, bool relationMenus = false) {
    QStringList out;
    for (QWidget* w : card->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(card) || inRelationMenus(w, card) != relationMenus) continue;
        const QString cut = clippedText(w, card);
        if (!cut.isEmpty()) out << cut;
    }
    return out;
}

void wheelOver(QWidget* w, int steps) {
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

}  // namespace

class CardAccessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        QAccessible::setActive(true);
        // The program's own style sheet: its paddings are part of what must fit.
        qApp->setStyleSheet(applicationStyleSheet());
    }
    void cleanup() { genogram::i18n::setLanguage("fr"); }

    // Turning the wheel over a list of the card reads on down the card; the
    // list keeps its value and the record its data.
    void aWheelOverAnUnfocusedListScrollsTheCard_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("Symbole clinique") << QStringLiteral("ficheSymbole");
        QTest::newRow("Genre") << QStringLiteral("ficheGenre");
        QTest::newRow("Historique de genre") << QStringLiteral("ficheGenreHistorique");
    }
    void aWheelOverAnUnfocusedListScrollsTheCard() {
        QFETCH(QString, list);
        Panel p;
        auto* combo = p.person->findChild<QComboBox*>(list);
        QVERIFY(combo != nullptr);
        QVERIFY(!combo->hasFocus());
        QVERIFY2(!(combo->focusPolicy() & Qt::WheelFocus & ~Qt::StrongFocus), "the wheel would give it the focus");
        const int index = combo->currentIndex();
        const auto before = p.personNode("patient").metadata;
        const std::size_t steps = p.steps();
        QScrollBar* bar = p.person->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        wheelOver(combo, 1);
        QCOMPARE(combo->currentIndex(), index);
        QVERIFY(p.personNode("patient").metadata == before);
        QCOMPARE(p.steps(), steps);
        QVERIFY2(bar->value() > 0, "the card did not scroll");
    }

    // Any form of the program: lists, spin boxes and sliders the guard
    // meets as they are shown keep their value under the wheel until
    // focused; a scroll bar still scrolls.
    void theGuardKeepsEveryValueWidgetOfAFormFromTheWheel_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("list") << QStringLiteral("QComboBox");
        QTest::newRow("spin box") << QStringLiteral("QSpinBox");
        QTest::newRow("slider") << QStringLiteral("QSlider");
    }
    void theGuardKeepsEveryValueWidgetOfAFormFromTheWheel() {
        QFETCH(QString, kind);
        QObject owner;
        guardWheelEverywhere(&owner);
        QScrollArea area;
        auto* form = new QWidget();
        auto* layout = new QVBoxLayout(form);
        QWidget* value = nullptr;
        std::function<int()> read;
        if (kind == QLatin1String("QComboBox")) {
            auto* combo = new QComboBox(form);
            combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
            combo->setCurrentIndex(1);
            value = combo;
            read = [combo] { return combo->currentIndex(); };
        } else if (kind == QLatin1String("QSpinBox")) {
            auto* spin = new QSpinBox(form);
            spin->setValue(5);
            value = spin;
            read = [spin] { return spin->value(); };
        } else {
            auto* slider = new QSlider(Qt::Horizontal, form);
            slider->setValue(50);
            value = slider;
            read = [slider] { return slider->value(); };
        }
        auto* focused = new QLineEdit(form);  // where the focus is
        layout->addWidget(focused);
        layout->addWidget(value);
        layout->addSpacing(2000);
        area.setWidgetResizable(true);
        area.setWidget(form);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        QCOMPARE(value->focusPolicy(), Qt::StrongFocus);
        const int before = read();
        wheelOver(value, 1);
        QCOMPARE(read(), before);
        QVERIFY(area.verticalScrollBar()->value() > 0);
        // Focused, it turns: the wheel is the user's to use on purpose.
        area.verticalScrollBar()->setValue(0);
        value->setFocus();
        QTRY_VERIFY(value->hasFocus());
        wheelOver(value, kind == QLatin1String("QComboBox") ? -1 : 1);
        QVERIFY(read() != before);
        // A scroll bar is no value widget: the wheel over it scrolls.
        wheelOver(area.verticalScrollBar(), 1);
        QVERIFY(area.verticalScrollBar()->value() > 0);
    }

    // Over the link card's lists as well.
    void aWheelOverTheLinkCardsListsScrollsIt() {
        Panel p;
        const std::string partner = p.add("patient", "conjoint", "Sam");
        for (const auto& l : p.doc.edges()) {
            if (isPartnerLink(*l) && l->source == partner) p.doc.clickLink(l->id);
        }
        QCoreApplication::processEvents();
        QVERIFY(p.link->isVisible());
        const auto before = p.doc.edges();
        for (QComboBox* combo : {p.link->structuralType(), p.link->quality()}) {
            const int index = combo->currentIndex();
            wheelOver(combo, -1);
            wheelOver(combo, 1);
            QCOMPARE(combo->currentIndex(), index);
        }
        QVERIFY(p.doc.edges() == before);
    }

    // Ticking, pressing and typing through the accessibility interface reach
    // the record as a click or a key would.
    void accessibilityActionsReachTheRecord() {
        Panel p;
        QTest::mouseClick(p.person->section(PersonCard::Section::foyer)->header(), Qt::LeftButton);
        const std::size_t start = p.steps();

        // "Décédé(e)": ticked, recorded, and its date field appears.
        QVERIFY(!p.person->deathDate()->isVisibleTo(p.person));
        auto* deceased = access(p.person->deceased());
        QVERIFY(deceased->actionInterface() != nullptr);
        deceased->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(p.personNode("patient").metadata.identity.isDeceased);
        QVERIFY(p.person->deathDate()->isVisibleTo(p.person));

        // Every text field, through setText(Value) or the editable text interface.
        struct Field {
            QWidget* widget;
            QString text;
            std::function<std::string()> stored;
        };
        const auto& who = [&p]() -> const PersonNode& { return p.personNode("patient"); };
        const std::vector<Field> fields{
            {p.person->lastName(), QStringLiteral("Dupont"), [&] { return who().metadata.identity.lastName; }},
            {p.person->firstName(), QStringLiteral("Léonie"), [&] { return who().metadata.identity.firstName; }},
            {p.person->birthDate()->edit(), QStringLiteral("vers 1991"), [&] { return who().metadata.identity.birthDate; }},
            {p.person->deathDate()->edit(), QStringLiteral("2020"), [&] { return who().metadata.identity.deathDate; }},
            {p.person->manualAge(), QStringLiteral("30"), [&] { return who().metadata.identity.manualAge; }},
            {p.person->household(), QStringLiteral("Foyer maternel"), [&] { return who().metadata.household; }},
        };
        for (const auto& f : fields) {
            access(f.widget)->setText(QAccessible::Value, f.text);
            QCOMPARE(QString::fromStdString(f.stored()), f.text);
        }
        auto* notes = access(p.person->notes()->edit());
        QVERIFY(notes->editableTextInterface() != nullptr);
        notes->editableTextInterface()->insertText(0, QStringLiteral("Suivi"));
        QCOMPARE(who().metadata.clinicalNotes, std::string("Suivi"));

        // A list entry chosen through the tree (selected, the list closed):
        // the life symbol becomes that entry's.
        {
            auto* combo = p.person->lifeSymbol();
            const int row = combo->findData(QStringLiteral("mort-ne"));
            QVERIFY(row >= 0);
            auto* list = access(combo->view());
            QVERIFY(list != nullptr && list->tableInterface() != nullptr);
            auto* cell = list->tableInterface()->cellAt(row, 0);
            QVERIFY(cell != nullptr);
            auto* action = cell->actionInterface();
            QVERIFY(action != nullptr);
            action->doAction(QAccessibleActionInterface::toggleAction());
            QCOMPARE(who().metadata.identity.lifeSymbol, std::string("mort-ne"));
            QCOMPARE(combo->currentIndex(), row);
            showComboValue(combo, QString());
            combo->setCurrentIndex(0);
        }

        // The index person flag and a condition, toggled.
        p.doc.clickPerson("patient");
        access(p.person->patient())->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!who().metadata.isPatient);
        access(p.person->condition(1))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(who().metadata.identity.clinical, std::vector<std::string>{"illnessPhysical"});

        // A timeline event's description, and the add button pressed.
        QTest::mouseClick(p.person->section(PersonCard::Section::chronologie)->header(), Qt::LeftButton);
        access(p.person->addEventButton())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(p.person->eventBoxCount(), 1);
        access(p.person->eventDescription(0))->setText(QAccessible::Value, QStringLiteral("Déménagement"));
        QCOMPARE(who().metadata.timeline.at(0).description, std::string("Déménagement"));
        QVERIFY(p.steps() > start);
    }

    // A section's title is a button that is expanded or not, and opens by
    // an accessibility press as by a click.
    void aSectionTitleIsAnExpandableButton() {
        Panel p;
        for (auto which : {PersonCard::Section::ajouter, PersonCard::Section::conditions, PersonCard::Section::foyer,
                           PersonCard::Section::notes, PersonCard::Section::chronologie}) {
            CollapsibleSection* section = p.person->section(which);
            QAccessibleInterface* title = access(section->header());
            QCOMPARE(title->role(), QAccessible::Button);
            QCOMPARE(title->text(QAccessible::Name), section->header()->text());
            QVERIFY(title->state().expandable);
            const bool open = section->expanded();
            QCOMPARE(bool(title->state().expanded), open);
            title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(section->expanded(), !open);
            QCOMPARE(section->content()->isVisibleTo(p.person), !open);
            QCOMPARE(bool(title->state().expanded), !open);
        }
    }

    // The card's own reading of another person writes nothing back.
    void showingAnotherPersonChangesNothingInTheRecord() {
        Panel p;
        const std::string father = p.add("patient", "pere", "Paul");
        p.doc.clickPerson(father);
        p.doc.onUpdateMetadata("identity", "isDeceased", true);
        p.doc.onUpdateMetadata("identity", "lifeSymbol", QStringLiteral("mort-ne"));
        p.doc.onUpdateMetadata("identity", "clinical", QStringList{QStringLiteral("recovery")});
        p.doc.onUpdateMetadata("household", "", QStringLiteral("Foyer "));
        p.doc.onAddTimelineEvent();
        p.doc.onUpdateTimelineEvent(0, "type", QStringLiteral("inconnu"));
        p.clock += 5000;
        p.open("patient");
        const auto document = p.doc.document();
        const std::size_t steps = p.steps();
        for (int round = 0; round < 2; ++round) {
            p.doc.clickPerson(father);
            QCoreApplication::processEvents();
            p.doc.clickPerson("patient");
            QCoreApplication::processEvents();
        }
        genogram::i18n::setLanguage("en");
        QCoreApplication::processEvents();
        QCOMPARE(p.steps(), steps);
        // Not one node replaced, not even by an equal copy.
        QVERIFY(p.doc.document().nodes == document.nodes);
        QVERIFY(p.doc.document().edges == document.edges);
    }

    // The same for the link card moving from one relation to another.
    void showingAnotherLinkChangesNothingInTheRecord() {
        Panel p;
        const std::string partner = p.add("patient", "conjoint", "Sam");
        const std::string sister = p.add("patient", "soeur", "Inès");
        QVERIFY(!partner.empty() && !sister.empty());
        std::vector<std::string> links;
        for (const auto& l : p.doc.edges()) links.push_back(l->id);
        p.doc.clickLink(links.front());
        p.doc.onUpdateEmotionalType("violence-sexuelle");
        p.doc.onUpdateEventLabel(QStringLiteral("m 87"));
        p.clock += 5000;
        const std::size_t steps = p.steps();
        const auto edges = p.doc.document().edges;
        for (const auto& id : links) {
            p.doc.clickLink(id);
            QCoreApplication::processEvents();
        }
        p.doc.clickLink(links.front());
        QCoreApplication::processEvents();
        QCOMPARE(p.steps(), steps);
        QVERIFY(p.doc.document().edges == edges);
    }

    // Opened, the card has the focus on its first field; the halo calls the
    // same method.
    void openingTheCardFocusesItsFirstField() {
        Panel p;
        const std::string father = p.add("patient", "pere", "Paul");
        p.doc.closeCard();
        QCoreApplication::processEvents();
        p.window.setFocus();
        p.doc.clickPerson(father);
        p.doc.openCard();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.person->firstName()));
        // A double click on another person while the card is closed: the same.
        p.doc.closeCard();
        QCoreApplication::processEvents();
        p.window.setFocus();
        p.doc.doubleClickPerson("patient");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.person->firstName()));
        QCOMPARE(p.person->personId(), std::string("patient"));
        // Its person deleted, the card closes; opened on someone else, the same.
        p.doc.clickPerson(father);
        p.doc.onDeletePerson();
        QCoreApplication::processEvents();
        QVERIFY(p.doc.person(father) == nullptr);
        QVERIFY(!p.doc.cardOpen());
        p.window.setFocus();
        p.open("patient");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.person->firstName()));
        // Called directly, from anywhere in the card.
        p.person->addEventButton()->setFocus();
        p.person->focusFirstField();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.person->firstName()));
    }

    // The focus given through the accessibility interface brings the control
    // into view, as Tab does.
    void aControlFocusedThroughTheTreeIsScrolledIntoView() {
        Panel p;
        QTest::mouseClick(p.person->section(PersonCard::Section::notes)->header(), Qt::LeftButton);
        QTest::mouseClick(p.person->section(PersonCard::Section::chronologie)->header(), Qt::LeftButton);
        QScrollArea* scroll = p.person->scrollArea();
        scroll->verticalScrollBar()->setValue(0);
        QWidget* target = p.person->addEventButton();
        auto inView = [&] {
            const QRect r(target->mapTo(scroll->viewport(), QPoint(0, 0)), target->size());
            return scroll->viewport()->rect().contains(r);
        };
        QVERIFY(!inView());
        access(target)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QTRY_VERIFY(target->hasFocus());
        QVERIFY(inView());
    }

    // Each person, and each relation, is read from the top of its card.
    void theCardOpensAtItsTop() {
        Panel p;
        const std::string father = p.add("patient", "pere", "Paul");
        const std::string mother = p.add("patient", "mere", "Anne");
        QScrollBar* bar = p.person->scrollArea()->verticalScrollBar();
        p.open("patient");
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // Another person while the card stays open.
        p.doc.clickPerson(father);
        QCoreApplication::processEvents();
        QCOMPARE(p.person->personId(), father);
        QCOMPARE(bar->value(), 0);
        // Closed, then opened on someone else.
        bar->setValue(bar->maximum());
        p.doc.closeCard();
        QCoreApplication::processEvents();
        p.open(mother);
        QCOMPARE(bar->value(), 0);
        // The link card, from one relation to another.
        std::vector<std::string> links;
        for (const auto& l : p.doc.edges()) links.push_back(l->id);
        QVERIFY(links.size() >= 2);
        p.doc.clickLink(links[0]);
        QCoreApplication::processEvents();
        QScrollBar* linkBar = p.link->scrollArea()->verticalScrollBar();
        QVERIFY(linkBar->maximum() > 0);
        linkBar->setValue(linkBar->maximum());
        p.doc.clickLink(links[1]);
        QCoreApplication::processEvents();
        QCOMPARE(linkBar->value(), 0);
    }

    // The household labels already in use, offered under the field: reached
    // by Down, applied by Enter, and present in the accessibility tree.
    void theHouseholdSuggestionWorksByKeyboardAndIsInTheTree() {
        Panel p;
        const std::string father = p.add("patient", "pere", "Paul");
        const std::string mother = p.add("patient", "mere", "Anne");
        p.doc.clickPerson(mother);
        p.doc.onUpdateMetadata("household", "", QStringLiteral("Foyer maternel"));
        p.doc.clickPerson(father);
        p.doc.onUpdateMetadata("household", "", QStringLiteral("Foyer paternel "));
        p.open("patient");
        QTest::mouseClick(p.person->section(PersonCard::Section::foyer)->header(), Qt::LeftButton);
        QLineEdit* field = p.person->household();
        QListView* list = p.person->householdSuggestionList();
        field->setFocus();
        QTRY_VERIFY(list->isVisible());
        QTest::keyClicks(field, QStringLiteral("mat"));
        QVERIFY(list->isVisible());
        QVERIFY(!list->isRowHidden(0));  // "Foyer maternel"
        QVERIFY(list->isRowHidden(1));   // "Foyer paternel" does not match

        // In the tree under the card, named, with its entries.
        std::function<QAccessibleInterface*(QAccessibleInterface*)> findList = [&](QAccessibleInterface* node) -> QAccessibleInterface* {
            if (node->role() == QAccessible::List &&
                node->text(QAccessible::Name) == QString::fromStdString(genogram::i18n::translate("fiche.membre.foyerSuggestions"))) {
                return node;
            }
            for (int i = 0; i < node->childCount(); ++i) {
                if (auto* found = findList(node->child(i))) return found;
            }
            return nullptr;
        };
        QAccessibleInterface* tree = findList(access(p.person));
        QVERIFY2(tree != nullptr, "the suggestions are not in the accessibility tree");
        QStringList entries;
        for (int i = 0; i < tree->childCount(); ++i) entries << tree->child(i)->text(QAccessible::Name);
        QVERIFY2(entries.contains(QStringLiteral("Foyer maternel")), qPrintable(entries.join(QLatin1Char('|'))));

        // Down, then Enter, as a keyboard user does.
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
        QScrollArea* scroll = p.person->scrollArea();
        QVERIFY(scroll->viewport()->rect().contains(QRect(list->mapTo(scroll->viewport(), QPoint(0, 0)), list->size())));
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("Foyer maternel"));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("Foyer maternel"));
        QCOMPARE(p.personNode("patient").metadata.household, std::string("Foyer maternel"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QVERIFY(!list->isVisible());

        // Typing or correcting from the list goes on in the field.
        field->setText(QStringLiteral("Foyer m"));
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
        QTest::keyClick(list, Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P);
        QCOMPARE(field->text(), QStringLiteral("Foyer p"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));

        // Up from the first entry goes back to the field.
        field->clear();
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        // Tab passes it by: the next Tab stop is the control after the field.
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != list);
    }

    // Every label, check box and button of both cards shows its whole text,
    // wrapped if need be, in both languages at the narrowest side panel.
    void everyTextOfTheCardsFitsTheNarrowestPanel_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("fr") << QStringLiteral("fr");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void everyTextOfTheCardsFitsTheNarrowestPanel() {
        QFETCH(QString, language);
        genogram::i18n::setLanguage(language.toStdString());
        Panel p;
        const QString shots = qEnvironmentVariable("DURADOZEDI_SHOTS");
        // A panel as tall as the cards, so a picture shows all of each.
        p.window.resize(kPanelWidth, 2600);
        const std::string father = p.add("patient", "pere", "Paul");
        const std::string mother = p.add("patient", "mere", "Anne");
        const std::string partner = p.add("patient", "conjoint", "Sam");
        QStringList problems;
        QStringList menuProblems;
        auto check = [&](QWidget* card, const QString& state, bool picture = true) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
            for (const QString& c : clippedTexts(card)) problems << state + QStringLiteral(": ") + c;
            // The placeholders too, in a type no smaller than 11 px.
            for (auto* field : card->findChildren<FieldEdit*>()) {
                if (!field->isVisibleTo(card) || field->placeholderText().isEmpty() || inRelationMenus(field, card)) continue;
                if (field->shownPlaceholder() != field->placeholderText() || field->placeholderFont().pixelSize() < 11) {
                    problems << state + QStringLiteral(": placeholder \"%1\" (%2 px wide, shown \"%3\" at %4 px)")
                                            .arg(field->placeholderText())
                                            .arg(field->width())
                                            .arg(field->shownPlaceholder())
                                            .arg(field->placeholderFont().pixelSize());
                }
            }
            for (const QString& c : clippedTexts(card, true)) menuProblems << state + QStringLiteral(": ") + c;
            if (picture && !shots.isEmpty()) {
                QDir().mkpath(shots);
                p.window.grab(QRect(0, 0, kPanelWidth, p.window.height()))
                    .save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(state, language)));
            }
        };

        // The person card, every section open, in its three shapes.
        p.open("patient");
        for (auto s : {PersonCard::Section::ajouter, PersonCard::Section::conditions, PersonCard::Section::foyer,
                       PersonCard::Section::notes, PersonCard::Section::chronologie}) {
            QTest::mouseClick(p.person->section(s)->header(), Qt::LeftButton);
        }
        p.doc.onAddTimelineEvent();
        p.doc.onUpdateMetadata("identity", "genderHistory", QStringLiteral("assignee-femme"));
        p.doc.onUpdateMetadata("identity", "isDeceased", true);
        p.doc.onUpdateMetadata("identity", "deathDate", QStringLiteral("un jour"));
        check(p.person, QStringLiteral("fiche-membre"));
        p.doc.onUpdateMetadata("identity", "lifeSymbol", QStringLiteral("grossesse"));
        check(p.person, QStringLiteral("fiche-membre-grossesse"));
        p.person->relationMenu()->chooseKind("enfant");
        check(p.person, QStringLiteral("fiche-membre-enfant"));

        // The link card: a couple (a quality its line cannot show, a legacy
        // label), a parent alone stored as divorced, a descent, an abuse
        // between father and daughter, a plain bond with its period.
        std::string couple;
        std::string parentAlone;
        std::string descent;
        for (const auto& l : p.doc.edges()) {
            if (isPartnerLink(*l) && l->source == partner) couple = l->id;
            if (isPartnerLink(*l) && l->source == father) parentAlone = l->id;
            if (l->data.structural() == "filiation" && descent.empty()) descent = l->id;
        }
        p.doc.clickLink(couple);
        p.doc.onUpdateEmotionalType("fusionnelle");
        p.doc.onUpdateEventLabel(QStringLiteral("m 87"));
        p.doc.onAddLinkTimelineEvent();
        check(p.link, QStringLiteral("fiche-lien-couple"));
        // Every quality on a marriage, each with its own warning and button.
        for (const auto q : genogram::notation::kQualities) {
            if (genogram::notation::isAbuseQuality(q)) continue;
            p.doc.onUpdateEmotionalType(std::string(q));
            check(p.link, QStringLiteral("fiche-lien-couple-") + QString::fromLatin1(q.data(), int(q.size())),
                  q == "fusionnelle-conflictuelle");
        }
        p.doc.clickLink(parentAlone);
        p.doc.onUpdateStructuralType("divorce");
        check(p.link, QStringLiteral("fiche-lien-seul"));
        p.doc.clickLink(descent);
        p.doc.onUpdateFiliationKind("adoption");
        check(p.link, QStringLiteral("fiche-lien-filiation"));
        p.doc.clickPerson(father);
        QVERIFY(p.doc.onAddTransversalRelation("patient", "violence-sexuelle", "normal", "aToB"));
        p.doc.clickLink(p.doc.edges().back()->id);
        check(p.link, QStringLiteral("fiche-lien-maltraitance"));
        p.doc.clickPerson(mother);
        QVERIFY(p.doc.onAddTransversalRelation("patient", "conflictuelle"));
        p.doc.clickLink(p.doc.edges().back()->id);
        p.doc.onUpdateDateCouple("dateDebut", QStringLiteral("1998"));
        check(p.link, QStringLiteral("fiche-lien-direct"));

        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The relation menu inside the card ("Avec un·e autre partenaire
        // (hors génogramme)") wraps its choices too.
        QVERIFY2(menuProblems.isEmpty(), qPrintable(menuProblems.join(QLatin1Char('\n'))));
    }

    // A placeholder shows in the empty field and is nothing else: never the
    // field's accessible description, never its value.
    void aPlaceholderIsNeitherDescriptionNorValue() {
        Panel p;
        const std::string partner = p.add("patient", "conjoint", "Sam");
        const std::string mother = p.add("patient", "mere", "Anne");
        p.doc.clickPerson(mother);
        QVERIFY(p.doc.onAddTransversalRelation("patient", "conflictuelle"));
        std::string couple;
        for (const auto& l : p.doc.edges()) {
            if (isPartnerLink(*l) && l->source == partner) couple = l->id;
        }
        int seen = 0;
        auto check = [&](QWidget* card) {
            QCoreApplication::processEvents();
            for (QLineEdit* field : card->findChildren<QLineEdit*>()) {
                if (!field->isVisibleTo(card) || field->placeholderText().isEmpty()) continue;
                ++seen;
                QAccessibleInterface* a = access(field);
                const QString what = field->accessibleName() + QStringLiteral(" / ") + field->placeholderText();
                QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(what));
                QVERIFY2(a->text(QAccessible::Description) != field->placeholderText(), qPrintable(what));
                QVERIFY2(!a->text(QAccessible::Name).contains(field->placeholderText()) ||
                             field->accessibleName().contains(field->placeholderText()),
                         qPrintable(what));
                QCOMPARE(a->text(QAccessible::Value), field->text());
                QVERIFY(a->textInterface() != nullptr);
                QCOMPARE(a->textInterface()->characterCount(), int(field->text().size()));
            }
        };
        for (const auto& id : {couple, p.doc.edges().back()->id}) {
            p.doc.clickLink(id);
            p.doc.onAddLinkTimelineEvent();
            p.doc.onUpdateLinkTimelineEvent(0, "description", QString());
            p.doc.onUpdateLinkTimelineEvent(0, "date", QString());
            check(p.link);
        }
        p.open("patient");
        QTest::mouseClick(p.person->section(PersonCard::Section::foyer)->header(), Qt::LeftButton);
        QTest::mouseClick(p.person->section(PersonCard::Section::chronologie)->header(), Qt::LeftButton);
        p.doc.onUpdateMetadata("identity", "birthDate", QString());
        p.doc.onAddTimelineEvent();
        p.doc.onUpdateTimelineEvent(0, "description", QString());
        check(p.person);
        // The couple's three dates, the bond's period and label, two event
        // fields each; the person's birth date, household and event fields.
        QVERIFY2(seen >= 12, qPrintable(QString::number(seen)));
        // A year typed in a field is its value, as before.
        p.doc.clickLink(couple);
        QCoreApplication::processEvents();
        access(p.link->unionDate(0))->editableTextInterface()->insertText(0, QStringLiteral("1985"));
        QCOMPARE(p.doc.link(couple)->data.dateUnion.value_or(""), std::string("1985"));
        QCOMPARE(access(p.link->unionDate(0))->text(QAccessible::Value), QStringLiteral("1985"));
    }
};

QTEST_MAIN(CardAccessTest)
#include "card_access_test.moc"
