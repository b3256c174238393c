// The halo, its menus, the linking banner and the canvas as a clinician
// meets them in a 1280 × 800 window: every entry of every menu within the
// mouse's reach and the keyboard's, the focus where the next action is, a
// quick double press that adds one person, the canvas repainting what moves,
// and positions stored as computed geometry is. Set DURADOZEDI_SHOTS to a
// folder to keep pictures.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <map>

#include "document/queries.h"
#include "editor/canvas/canvas.h"
#include "editor/canvas/halo.h"
#include "editor/cards/person_card.h"
#include "editor/cards/relation_menus.h"
#include "ui/forms.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/forms.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "shots.h"
#include "vault_fixture.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

void shot(QWidget* w, const QString& name) {
    saveShot(w, QStringLiteral("halo-") + name);
}

// Why a person's mouse cannot reach `w` in `window`, or empty when it can:
// shown, of a real size, inside every parent (nothing clips it) and not
// covered where the pointer would press it.
QString unreachable(QWidget* w, QWidget* window) {
    const QString name = QStringLiteral("\"%1\"").arg(w->property("text").toString());
    if (!w->isVisible()) return name + QStringLiteral(" hidden");
    if (w->width() < 20 || w->height() < 20) {
        return name + QStringLiteral(" is %1 × %2").arg(w->width()).arg(w->height());
    }
    QRect r = w->rect();
    for (QWidget* c = w; c != window; c = c->parentWidget()) {
        r.translate(c->pos());
        QWidget* p = c->parentWidget();
        if (p == nullptr) return name + QStringLiteral(" outside the window");
        if (!p->rect().contains(r)) {
            return name + QStringLiteral(" cut by %1 (%2,%3 %4×%5 in %6×%7)")
                              .arg(p->objectName())
                              .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                              .arg(p->width()).arg(p->height());
        }
    }
    QWidget* hit = window->childAt(w->mapTo(window, w->rect().center()));
    if (hit != w && !w->isAncestorOf(hit)) {
        return name + QStringLiteral(" covered by ") + (hit ? hit->metaObject()->className() : "nothing");
    }
    return {};
}

// The widgets Tab visits from `start`, in order, until it comes back or has
// gone `limit` steps.
std::vector<QWidget*> tabWalk(QWidget* start, int limit) {
    std::vector<QWidget*> seen;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < limit; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (f == nullptr) break;
        seen.push_back(f);
        QTest::keyClick(f, Qt::Key_Tab);
        if (QApplication::focusWidget() == start) break;
    }
    return seen;
}



// Layouts settle level by level, each one asking its parent in turn.
void settleLayouts() {
    for (int i = 0; i < 12; ++i) QCoreApplication::processEvents();
}

// What of `w`'s text does not show in full: a label or button narrower than
// its text on one line (unless it wraps), a wrapping label shorter than its
// lines, a list entry wider than the list's field.
QString cutText(QWidget* w) {
    if (!w->isVisible()) return {};
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        const int room = l->contentsRect().width() - 2 * l->margin() - 2 * std::max(0, l->indent());
        if (l->wordWrap()) {
            if (l->heightForWidth(l->width()) > l->height()) return l->text() + QStringLiteral(" (lines cut)");
            return {};
        }
        const int need = l->fontMetrics().horizontalAdvance(l->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
        return need > room ? QStringLiteral("%1 (%2 > %3)").arg(l->text()).arg(need).arg(room) : QString();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return {};
        if (b->hasHeightForWidth()) {
            if (b->heightForWidth(b->width()) > b->height() || b->minimumSizeHint().width() > b->width()) {
                return b->text() + QStringLiteral(" (wrapped lines cut)");
            }
            return {};
        }
        return b->sizeHint().width() > b->width()
                   ? QStringLiteral("%1 (%2 > %3)").arg(b->text()).arg(b->sizeHint().width()).arg(b->width())
                   : QString();
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Every entry, as the list shows it once chosen.
        const int keep = c->currentIndex();
        QString cut;
        for (int i = 0; i < c->count() && cut.isEmpty(); ++i) {
            c->setCurrentIndex(i);
            settleLayouts();
            if (c->hasHeightForWidth()) {
                if (c->heightForWidth(c->width()) > c->height()) cut = c->itemText(i) + QStringLiteral(" (lines cut)");
                continue;
            }
            QStyleOptionComboBox option;
            option.initFrom(c);
            option.currentText = c->itemText(i);
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
            const int need = c->fontMetrics().horizontalAdvance(c->itemText(i));
            if (need > field.width()) cut = QStringLiteral("%1 (%2 > %3)").arg(c->itemText(i)).arg(need).arg(field.width());
        }
        c->setCurrentIndex(keep);
        settleLayouts();
        return cut;
    }
    return {};
}

}  // namespace

class HaloTest : public RecordViewTest {
    Q_OBJECT

    Halo* halo() { return view_->halo(); }
    GenogramCanvas* canvas() { return view_->canvas(); }

    std::string idOf(const std::string& firstName) {
        for (const auto& n : doc().nodes()) {
            if (const auto* p = n->person(); p && p->metadata.identity.firstName == firstName) return p->id;
        }
        return {};
    }

    void select(const std::string& id) {
        doc().clickEmpty();
        canvas()->activate(id);
        QCOMPARE(doc().selectedPerson().value_or(""), id);
        QCoreApplication::processEvents();
    }

    std::string add(const std::string& from, const std::string& kind, const std::string& first,
                    RelationRequest r = {}) {
        doc().clickPerson(from);
        r.firstName = first;
        if (r.lastName.empty() && kind != "conjoint") r.lastName = "Exemple";
        r.gender = genderOfKind(kind);
        const auto id = doc().onAddRelation(kind, r);
        return id.value_or("");
    }

    QPushButton* entry(const QString& label) {
        for (auto* e : halo()->menuEntries()) {
            if (e->text() == label) return e;
        }
        return nullptr;
    }

    void expectReachable(const std::vector<QPushButton*>& entries, const char* what) {
        QVERIFY2(!entries.empty(), what);
        for (auto* e : entries) {
            const QString why = unreachable(e, window_.get());
            QVERIFY2(why.isEmpty(), qPrintable(QString::fromLatin1(what) + QStringLiteral(": ") + why));
        }
        // Every entry that can be chosen is on the Tab path, from the first one.
        std::vector<QPushButton*> enabled;
        for (auto* e : entries) {
            if (e->isEnabled()) enabled.push_back(e);
        }
        const auto walk = tabWalk(enabled.front(), int(entries.size()) + 12);
        // Tab goes from entry to entry, through nothing unnamed.
        for (std::size_t i = 0; i < enabled.size(); ++i) {
            QVERIFY2(i < walk.size() && walk[i] == enabled[i],
                     qPrintable(QString::fromLatin1(what) + QStringLiteral(": Tab step %1 reaches %2").arg(i).arg(
                                    i < walk.size() ? walk[i]->metaObject()->className() : "nothing")));
        }
        if (walk.size() > enabled.size()) {
            QVERIFY2(qobject_cast<QScrollArea*>(walk[enabled.size()]) == nullptr,
                     qPrintable(QString::fromLatin1(what) + QStringLiteral(": Tab stops on the menu's scroller")));
        }
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        recordId_ = recordInNewVault(*storage_, this, newRecord({"Camille", "Exemple", "vers 1980"}));
        QVERIFY(!recordId_.empty());
        window_ = editorWindow();
        window_->setObjectName(QStringLiteral("fenetre"));
        QVERIFY(openRecordView(recordId_));
        // A family of three generations, with a second union for the father.
        add("patient", "pere", "Jean-Marc");
        add("patient", "mere", "Marie");
        add("patient", "frere", "Luc");
        add("patient", "conjoint", "Alex");
        RelationRequest child;
        settle();
        const auto g = relationGuard("enfant", "patient", doc().nodes(), doc().edges());
        QVERIFY(g.choices);
        child.unionId = g.choices->options.front().id;
        add("patient", "enfant", "Emma", child);
        add("patient", "enfant", "Noé", child);
        settle();
        doc().clickEmpty();
        canvas()->fitAll();
        QCoreApplication::processEvents();
    }

    // The choice after "Demi-sœur" and the abuse role menu: real buttons,
    // within reach of the mouse and of Tab.
    void theChoiceAndRoleMenusHaveReachableEntries() {
        select("patient");
        QTest::mouseClick(halo()->parentsPill(), Qt::LeftButton);
        QTest::mouseClick(entry(tx("lien.type.demi-soeur")), Qt::LeftButton);
        QVERIFY(halo()->pendingChoice());
        QCOMPARE(halo()->pendingChoice()->choices.prompt, std::string("lien.choix.duCote"));
        QCoreApplication::processEvents();
        shot(window_.get(), QStringLiteral("du-cote"));
        QCOMPARE(int(halo()->menuEntries().size()), int(halo()->pendingChoice()->choices.options.size()) + 1);
        expectReachable(halo()->menuEntries(), "du côté de qui");
        QVERIFY(halo()->closeMenus());

        QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
        QTest::mouseClick(entry(tx("lien.maltraitance.violence-physique")), Qt::LeftButton);
        QVERIFY(halo()->pendingAbuse());
        QCoreApplication::processEvents();
        shot(window_.get(), QStringLiteral("role"));
        QCOMPARE(int(halo()->menuEntries().size()), 4);
        expectReachable(halo()->menuEntries(), "rôle");
        // "Retour" goes back to the link menu, whole again.
        QTest::mouseClick(entry(tx("lien.sens.retour")), Qt::LeftButton);
        QVERIFY(!halo()->pendingAbuse());
        QCoreApplication::processEvents();
        expectReachable(halo()->menuEntries(), "lien après retour");
        QVERIFY(halo()->closeMenus());
    }

    // A menu heading is drawn in capitals, but a screen reader gets the sentence as written (a
    // reader spells or shouts a name in capitals: "D U C Ô T É").
    void menuHeadingsAreReadAsWritten() {
        const auto headings = [this]() -> QStringList {
            QStringList names;
            if (halo()->menuEntries().empty()) return {};
            for (auto* l : halo()->menuEntries().front()->parentWidget()->findChildren<QLabel*>()) {
                if (l->property("role").toString() != QStringLiteral("heading") || !l->isVisible()) continue;
                if (l->text() != l->text().toUpper()) names << QStringLiteral("not drawn in capitals: ") + l->text();
                names << QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
            }
            return names;
        };
        select("patient");
        QTest::mouseClick(halo()->parentsPill(), Qt::LeftButton);
        QCOMPARE(headings(), (QStringList{tx("halo.parents"), tx("halo.fratrie")}));
        QTest::mouseClick(entry(tx("lien.type.demi-soeur")), Qt::LeftButton);
        QVERIFY(halo()->pendingChoice());
        QCOMPARE(headings(), QStringList{tx("lien.choix.duCote")});
        QVERIFY(halo()->closeMenus());
        QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
        QCOMPARE(headings(), (QStringList{tx("lien.choix.union"), tx("fiche.lien.qualite"), tx("lien.maltraitance.groupe")}));
        QTest::mouseClick(entry(tx("lien.maltraitance.violence-physique")), Qt::LeftButton);
        const QStringList role = headings();
        QCOMPARE(role.size(), 1);
        QVERIFY2(role.front().startsWith(tx("lien.maltraitance.violence-physique")), qPrintable(role.front()));
        QVERIFY(halo()->closeMenus());
    }

    // The link menu fits the window from a person of every row.
    void theLinkMenuFitsTheWindowFromEveryRow() {
        QCOMPARE(window_->size(), QSize(1280, 800));
        for (const char* name : {"Jean-Marc", "Camille", "Emma"}) {
            const std::string id = std::string(name) == "Camille" ? "patient" : idOf(name);
            select(id);
            QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
            QCoreApplication::processEvents();
            shot(window_.get(), QStringLiteral("lien-") + QString::fromUtf8(name));
            // One couple entry, ten qualities, four abuse types.
            QCOMPARE(int(halo()->menuEntries().size()), 15);
            expectReachable(halo()->menuEntries(), name);
            QVERIFY(halo()->closeMenus());
        }
    }

    // In a window too short for it, the menu scrolls inside the canvas: each
    // entry comes into view on the way down.
    void aMenuTallerThanTheCanvasScrolls() {
        window_->resize(1000, 430);
        QCoreApplication::processEvents();
        select("patient");
        QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
        QCoreApplication::processEvents();
        auto* menu = halo()->menuFrame();
        QVERIFY2(unreachable(menu, window_.get()).isEmpty(), qPrintable(unreachable(menu, window_.get())));
        auto* scroll = menu->findChild<QScrollArea*>();
        QVERIFY(scroll != nullptr);
        for (auto* e : halo()->menuEntries()) {
            e->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QRect inView(e->mapTo(scroll->viewport(), QPoint(0, 0)), e->size());
            QVERIFY2(scroll->viewport()->rect().contains(inView), qPrintable(e->text()));
        }
        QVERIFY(halo()->closeMenus());
        window_->resize(1280, 800);
        QCoreApplication::processEvents();
        canvas()->fitAll();
    }


    // The focus goes where the next action is.
    void theFocusFollowsTheNextAction() {
        // "Fiche": the card's first field.
        select("patient");
        QTest::mouseClick(halo()->toolbarButton("haloFiche"), Qt::LeftButton);
        QVERIFY(doc().cardOpen());
        QTRY_VERIFY(view_->personCard()->firstName()->hasFocus());
        doc().closeCard();
        QCoreApplication::processEvents();

        // A quality in the link menu: the start person, ready for the second one.
        select("patient");
        QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
        QTest::mouseClick(entry(tx("lien.qualite.proche")), Qt::LeftButton);
        QVERIFY(doc().pendingLink());
        QVERIFY(canvas()->hasFocus());
        QCOMPARE(canvas()->focusedId().value_or(""), std::string("patient"));
        doc().cancelLinking();

        // A halo choice that asks another: its first option; "Annuler": the person.
        QTest::mouseClick(halo()->parentsPill(), Qt::LeftButton);
        QTest::mouseClick(entry(tx("lien.type.demi-soeur")), Qt::LeftButton);
        QVERIFY(halo()->pendingChoice());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(halo()->menuEntries().front()));
        QTest::mouseClick(entry(tx("halo.annuler")), Qt::LeftButton);
        QVERIFY(!halo()->pendingChoice());
        QCOMPARE(canvas()->focusedId().value_or(""), std::string("patient"));
        QVERIFY(canvas()->hasFocus());

        // A change while a menu is open (a layout, a save) rebuilds it: the
        // entry that had the focus keeps it.
        QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
        halo()->menuEntries().at(3)->setFocus(Qt::TabFocusReason);
        const QString third = halo()->menuEntries().at(3)->text();
        doc().onUpdateMetadata("clinicalNotes", "", QStringLiteral("Suivi depuis 2020"));
        QCoreApplication::processEvents();
        QCOMPARE(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), third);
        QVERIFY(halo()->menuEntries().at(3)->hasFocus());
        QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
        QVERIFY(!halo()->menuFrame()->isVisible());

        // Escape in a menu: the person.
        QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!halo()->menuFrame()->isVisible());
        QVERIFY(canvas()->hasFocus());
        QCOMPARE(canvas()->focusedId().value_or(""), std::string("patient"));

        // Escape in the on-canvas rename: the person.
        QTest::mouseClick(halo()->toolbarButton("haloRenommer"), Qt::LeftButton);
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = canvas()->findChild<QLineEdit*>(QStringLiteral("saisiePrenom"))) != nullptr &&
                    field->hasFocus());
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!doc().renaming());
        QVERIFY(canvas()->hasFocus());
        QCOMPARE(canvas()->focusedId().value_or(""), std::string("patient"));
        // And after naming with Enter.
        QTest::mouseClick(halo()->toolbarButton("haloRenommer"), Qt::LeftButton);
        QTRY_VERIFY((field = canvas()->findChild<QLineEdit*>(QStringLiteral("saisiePrenom"))) != nullptr &&
                    field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!doc().renaming());
        QCOMPARE(canvas()->focusedId().value_or(""), std::string("patient"));
        QVERIFY(canvas()->hasFocus());
        settle();
    }

    // A pill that appears under a still pointer ignores the press that comes
    // at once at that spot: the second press of a quick double click.
    void aPillThatAppearsUnderTheStillPointerIgnoresThePress() {
        halo()->setClock([] { return std::int64_t(1000); });  // every press comes "at once"
        select("patient");
        QPushButton* pill = halo()->partnerPill();
        const QPoint at = pill->mapToGlobal(pill->rect().center());
        doc().clickEmpty();
        QCoreApplication::processEvents();
        QVERIFY(!pill->isVisible());
        QCursor::setPos(at);
        select("patient");  // the halo comes back, its pill under the pointer
        QCOMPARE(pill->mapToGlobal(pill->rect().center()), at);
        const int before = doc().personCount();
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
        QCOMPARE(doc().personCount(), before);
        QTest::mouseDClick(pill, Qt::LeftButton, {}, pill->rect().center());
        QCOMPARE(doc().personCount(), before);
        // Once the pointer has moved, the pill answers (pressed as the window
        // system delivers a press, the focus moving with it).
        const QPoint moved = pill->rect().center() + QPoint(6, 0);
        const QPoint there = window_->mapFromGlobal(pill->mapToGlobal(moved));
        QCursor::setPos(pill->mapToGlobal(moved));
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, there);
        QCOMPARE(doc().personCount(), before + 1);
        // The new partner, drawn where the start person was until the
        // layout runs, has its own pill under the pointer (or, once laid out,
        // a person is there): the second press of the double click adds no
        // one and leaves the name being typed.
        QVERIFY(doc().renaming());
        auto* field = canvas()->findChild<QLineEdit*>(QStringLiteral("saisiePrenom"));
        QVERIFY(field != nullptr && field->hasFocus());
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, there);
        QCOMPARE(doc().personCount(), before + 1);
        QVERIFY(doc().renaming());
        QVERIFY(field->hasFocus());
        // Nor once the layout has moved the halo away and left a person there.
        settle();
        QVERIFY(!pill->geometry().contains(pill->parentWidget()->mapFrom(window_.get(), there)));
        QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {}, there);
        QCOMPARE(doc().personCount(), before + 1);
        QVERIFY(doc().renaming());
        QVERIFY(!doc().cardOpen());
        QVERIFY(field->hasFocus());
        doc().onCancelName();
        doc().onUndo();
        settle();
        QCOMPARE(doc().personCount(), before);
        halo()->setClock({});
        QCursor::setPos(0, 0);
    }

    // A person near the top of the canvas: the view moves so that the
    // toolbar above it is not under the record bar.
    void theViewScrollsToShowTheHalo() {
        const std::string father = idOf("Jean-Marc");
        doc().clickEmpty();
        QCoreApplication::processEvents();
        const auto r = canvas()->nodeViewRect(father);
        QVERIFY(r);
        canvas()->panBy(0, int(r->top()) - 12);
        QCoreApplication::processEvents();
        QVERIFY(canvas()->nodeViewRect(father)->top() < 20);
        select(father);
        shot(window_.get(), QStringLiteral("haut"));
        auto haloInView = [&](const char* when) {
            for (auto* b : halo()->toolbar()->findChildren<QPushButton*>()) {
                if (!b->isVisible()) continue;
                const QString why = unreachable(b, window_.get());
                QVERIFY2(why.isEmpty(), qPrintable(QString::fromLatin1(when) + QStringLiteral(": ") + why));
            }
            for (QWidget* pill : {static_cast<QWidget*>(halo()->parentsPill()), static_cast<QWidget*>(halo()->partnerPill()),
                                  static_cast<QWidget*>(halo()->linkPill()), static_cast<QWidget*>(halo()->childPill())}) {
                const QString why = unreachable(pill, window_.get());
                QVERIFY2(why.isEmpty(), qPrintable(QString::fromLatin1(when) + QStringLiteral(": ") + why));
            }
        };
        haloInView("selected");
        // A father added above him: the layout puts him higher still, and
        // his halo follows into view.
        QTest::mouseClick(halo()->parentsPill(), Qt::LeftButton);
        QTest::mouseClick(entry(tx("lien.type.pere")), Qt::LeftButton);
        QVERIFY(doc().renaming());
        const std::string grandfather = *doc().selectedPerson();
        doc().onCancelName();
        settle();
        QCOMPARE(doc().selectedPerson().value_or(""), grandfather);
        shot(window_.get(), QStringLiteral("haut-ajoute"));
        haloInView("added");
        doc().onUndo();
        settle();
        doc().clickEmpty();
        canvas()->fitAll();
    }

    // The linking banner speaks of clicking and never covers a person, even
    // one standing where it would go.
    void theLinkingBannerClicksAndCoversNoOne() {
        const std::string emma = idOf("Emma");
        auto* banner = view_->linkingBanner();
        auto* region = banner->parentWidget();
        const auto r = canvas()->nodeViewRect(emma);
        QVERIFY(r);
        // Emma where the banner would be, at the bottom centre.
        canvas()->panBy(int(r->center().x()) - canvas()->viewport()->width() / 2,
                        int(r->bottom()) - (canvas()->viewport()->height() - 24));
        QCoreApplication::processEvents();
        for (const char* language : {"fr", "en"}) {
            genogram::i18n::setLanguage(language);
            QCoreApplication::processEvents();
            select("patient");
            QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
            QTest::mouseClick(entry(tx("lien.qualite.proche")), Qt::LeftButton);
            QVERIFY(doc().pendingLink());
            QCoreApplication::processEvents();
            QVERIFY(banner->isVisible());
            const QString text = banner->accessibleName();
            QVERIFY2(text.startsWith(std::string(language) == "fr" ? QStringLiteral("Cliquez") : QStringLiteral("Click")),
                     qPrintable(text));
            shot(window_.get(), QStringLiteral("banniere-") + QString::fromLatin1(language));
            for (const auto& e : canvas()->entries()) {
                if (!e.person) continue;
                const QRect p = canvas()->nodeViewRect(e.id)->toAlignedRect().translated(
                    canvas()->viewport()->mapTo(region, QPoint(0, 0)));
                QVERIFY2(!banner->geometry().intersects(p), qPrintable(e.name));
            }
            for (QWidget* part : {static_cast<QWidget*>(halo()->parentsPill()), static_cast<QWidget*>(halo()->partnerPill()),
                                  static_cast<QWidget*>(halo()->linkPill()), static_cast<QWidget*>(halo()->childPill()),
                                  static_cast<QWidget*>(halo()->toolbar())}) {
                QVERIFY2(!part->isVisible() || !banner->geometry().intersects(part->geometry()), qPrintable(part->objectName()));
            }
            QVERIFY2(unreachable(banner->findChild<QPushButton*>(), window_.get()).isEmpty(), language);
            doc().cancelLinking();
        }
        genogram::i18n::setLanguage("fr");
        doc().clickEmpty();
        canvas()->fitAll();
        QCoreApplication::processEvents();
    }

    // While the program waits for the second person of a link, the halo's pills around the start
    // person do not cover its neighbours (a click on the partner beside it hit "Conjoint·e" and
    // added a partner instead); they come back when linking ends.
    void linkingLeavesEveryPersonInReachOfTheMouse() {
        const auto covered = [this]() -> QStringList {
            QStringList names;
            for (const auto& e : canvas()->entries()) {
                if (!e.person || e.id == "patient") continue;
                const QPoint centre = canvas()->viewport()->mapTo(
                    window_.get(), canvas()->nodeViewRect(e.id)->center().toPoint());
                for (QWidget* w = window_->childAt(centre); w != nullptr; w = w->parentWidget()) {
                    if (w == halo()->parentsPill() || w == halo()->partnerPill() || w == halo()->linkPill() ||
                        w == halo()->childPill() || w == halo()->toolbar()) {
                        names << e.name + QStringLiteral(" under ") + w->objectName();
                        break;
                    }
                }
            }
            return names;
        };
        select("patient");
        canvas()->fitAll();
        QCoreApplication::processEvents();
        QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
        QTest::mouseClick(entry(tx("lien.qualite.proche")), Qt::LeftButton);
        QVERIFY(doc().pendingLink());
        QCoreApplication::processEvents();
        const QStringList underHalo = covered();
        QVERIFY2(underHalo.isEmpty(), qPrintable(underHalo.join(QStringLiteral("; "))));
        doc().cancelLinking();
        QCoreApplication::processEvents();
        QVERIFY(halo()->partnerPill()->isVisible());
        QVERIFY(halo()->linkPill()->isVisible());
        doc().clickEmpty();
        QCoreApplication::processEvents();
    }

    // A perinatal loss from the new-member form carries no last name unless
    // one is typed.
    void aPerinatalLossTakesNoFamilyNameUnlessTyped() {
        struct Case {
            const char* symbol;
            const char* typed;  // the last name typed, or none
            const char* stored;
        };
        const Case cases[] = {
            {"fausse-couche", nullptr, ""}, {"mort-ne", nullptr, ""}, {"ivg", nullptr, ""},
            {"grossesse", nullptr, "Exemple"}, {"", nullptr, "Exemple"}, {"fausse-couche", "Durand", "Durand"},
        };
        for (const auto& c : cases) {
            doc().clickPerson("patient");
            RelationMenu menu(doc(), "patient");
            menu.chooseKind("frere");
            QCOMPARE(menu.lastName()->text(), QStringLiteral("Exemple"));
            if (c.typed != nullptr) {
                menu.lastName()->selectAll();
                QTest::keyClicks(menu.lastName(), QString::fromLatin1(c.typed));
            }
            menu.lifeSymbol()->setCurrentIndex(menu.lifeSymbol()->findData(QString::fromLatin1(c.symbol)));
            if (c.typed == nullptr && std::string(c.stored).empty()) QVERIFY(menu.lastName()->text().isEmpty());
            if (std::string(c.symbol).empty()) QTest::keyClicks(menu.firstName(), QStringLiteral("Leo"));
            QVERIFY(menu.createButton()->isEnabled());
            const auto before = doc().nodes();
            menu.submit();
            const PersonNode* made = nullptr;
            for (const auto& n : doc().nodes()) {
                if (std::find(before.begin(), before.end(), n) == before.end() && n->person()) made = n->person();
            }
            QVERIFY2(made != nullptr, c.symbol);
            QCOMPARE(made->metadata.identity.lifeSymbol, std::string(c.symbol));
            QCOMPARE(made->metadata.identity.lastName, std::string(c.stored));
            doc().onUndo();
        }
        // Back from a loss to no symbol, the prefilled name returns.
        RelationMenu menu(doc(), "patient");
        menu.chooseKind("soeur");
        menu.lifeSymbol()->setCurrentIndex(menu.lifeSymbol()->findData(QStringLiteral("mort-ne")));
        QVERIFY(menu.lastName()->text().isEmpty());
        menu.lifeSymbol()->setCurrentIndex(0);
        QCOMPARE(menu.lastName()->text(), QStringLiteral("Exemple"));
        settle();
    }

    // The padlock pins the person whichever way it is pressed: a click, Space,
    // or the accessibility interface's toggle; showing another person's halo
    // pins nobody.
    void thePinActsTheSameWhicheverWayItIsPressed() {
        const auto pinned = [this](const std::string& id) { return doc().person(id)->metadata.pinned; };
        select("patient");
        const bool before = pinned("patient");
        auto* pin = halo()->toolbarButton("haloFixer");
        QAccessible::queryAccessibleInterface(pin)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
        QCOMPARE(pinned("patient"), !before);
        QCOMPARE(pin->isChecked(), !before);
        pin->setFocus();
        QTest::keyClick(pin, Qt::Key_Space);
        QCOMPARE(pinned("patient"), before);
        QTest::mouseClick(pin, Qt::LeftButton);
        QCOMPARE(pinned("patient"), !before);
        // Another person: the button shows that person's state, changing no one.
        const std::string luc = idOf("Luc");
        const bool lucBefore = pinned(luc);
        select(luc);
        QCOMPARE(pin->isChecked(), lucBefore);
        QCOMPARE(pinned("patient"), !before);
        QCOMPARE(pinned(luc), lucBefore);
        select("patient");
        QTest::mouseClick(pin, Qt::LeftButton);
        QCOMPARE(pinned("patient"), before);
        settle();
    }

    // A person dragged and dropped: every line is drawn as a canvas built
    // afresh on the same record draws it, those that follow persons other
    // than their own ends included (a half-sibling's lone parent, twins).
    void aDropLeavesNoLineOutOfDate() {
        RelationRequest side;
        const auto g = relationGuard("demi-soeur", "patient", doc().nodes(), doc().edges());
        if (g.choices) side.sharedParentId = g.choices->options.front().id;
        QVERIFY(!add("patient", "demi-soeur", "Inès", side).empty());
        settle();
        const auto linkRects = [this](GenogramCanvas& c) {
            std::map<std::string, QRectF> out;
            for (const auto& l : doc().edges()) {
                if (auto* item = c.itemOf(l->id)) out[l->id] = item->sceneBoundingRect();
            }
            return out;
        };
        std::vector<std::pair<std::string, genogram::document::Position>> persons;
        for (const auto& p : doc().nodes()) {
            if (p->person() != nullptr) persons.emplace_back(p->id(), nodePosition(*p));
        }
        int checked = 0;
        for (const auto& [id, at] : persons) {
            canvas()->setDragging(true);
            doc().beginDrag();
            doc().moveNode(id, at.x + 170, at.y + 40);
            canvas()->setDragging(false);
            GenogramCanvas fresh(doc());
            const auto shown = linkRects(*canvas());
            const auto expected = linkRects(fresh);
            QCOMPARE(shown.size(), expected.size());
            for (const auto& [link, rect] : expected) {
                QVERIFY2(shown.at(link) == rect, qPrintable(QStringLiteral("%1 after a drag of %2")
                                                                 .arg(QString::fromStdString(link), QString::fromStdString(id))));
            }
            doc().onUndo();
            ++checked;
        }
        QVERIFY(checked >= 8);
        doc().onUndo();  // the half-sister
        settle();
    }

    // Positions are stored to two decimals: a drag, a layout's results and
    // the places of new relatives.
    void positionsAreStoredToTwoDecimals() {
        auto twoDecimals = [](double v) { return std::abs(v * 100 - std::round(v * 100)) < 1e-6; };
        const std::string luc = idOf("Luc");
        doc().clickPerson(luc);
        doc().beginDrag();
        doc().moveNode(luc, 215.06500424691362, 100.123456);
        QCOMPARE(nodePosition(*doc().nodes()[std::size_t(std::find_if(doc().nodes().begin(), doc().nodes().end(),
                                                                       [&](const NodePtr& n) { return n->id() == luc; }) -
                                                          doc().nodes().begin())]),
                 (Position{215.07, 100.12}));
        doc().onUndo();
        // A drag with the mouse at a zoom that turns screen pixels into thirds of units.
        canvas()->setZoom(1.37);
        QCoreApplication::processEvents();
        const auto r = canvas()->nodeViewRect(luc);
        QVERIFY(r);
        const QPoint from = r->center().toPoint() + QPoint(0, -20);
        const Position beforeDrag = [&] {
            for (const auto& n : doc().nodes()) {
                if (n->id() == luc) return nodePosition(*n);
            }
            return Position{};
        }();
        QTest::mousePress(canvas()->viewport(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 5; ++i) {
            const QPointF at = from + QPoint(7 * i, 3 * i);
            QMouseEvent move(QEvent::MouseMove, at, canvas()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(canvas()->viewport(), &move);
        }
        QTest::mouseRelease(canvas()->viewport(), Qt::LeftButton, {}, from + QPoint(35, 15));
        for (const auto& n : doc().nodes()) {
            if (n->id() != luc) continue;
            const Position p = nodePosition(*n);
            QVERIFY(p.x != beforeDrag.x);  // the mouse did drag him
            QVERIFY2(twoDecimals(p.x) && twoDecimals(p.y), qPrintable(QStringLiteral("dragged to %1, %2").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17)));
        }
        settle();
        // A layout's results, however computed.
        std::vector<NodePtr> places;
        for (const auto& n : doc().nodes()) {
            const Position p = nodePosition(*n);
            places.push_back(withPosition(n, {p.x + 40.123456789, p.y + 0.987654321}));
        }
        QVERIFY(doc().applyLayout(doc().currentStructureKey(), places, doc().ordre().value_or(std::vector<RowOrder>{})));
        add("patient", "frere", "Théo");
        for (const auto& n : doc().nodes()) {
            const Position p = nodePosition(*n);
            QVERIFY2(twoDecimals(p.x) && twoDecimals(p.y),
                     qPrintable(QStringLiteral("%1 at %2, %3").arg(QString::fromStdString(n->id())).arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17)));
        }
        doc().onUndo();
        settle();
        canvas()->fitAll();
    }

    // Every item of the canvas paints inside its bounding rectangle, so that
    // what moves leaves nothing behind: names, dates, badges, marks and
    // arrows included, selected and focused.
    void everyItemPaintsInsideItsBounds() {
        // Persons with long names, raised dates, a death, events and markers,
        // a household, a divorce and an abuse arrow.
        const std::string father = idOf("Jean-Marc");
        doc().clickPerson(father);
        doc().onUpdateMetadata("identity", "lastName", QStringLiteral("Dupont-Lefebvre de Montmorency"));
        doc().onUpdateMetadata("identity", "birthDate", QStringLiteral("vers 1950"));
        doc().onUpdateMetadata("identity", "deathDate", QStringLiteral("après 2010"));
        doc().onUpdateMetadata("identity", "isDeceased", true);
        doc().onUpdateMetadata("identity", "clinical", QStringList{QStringLiteral("addiction"), QStringLiteral("depression")});
        doc().onUpdateMetadata("household", "", QStringLiteral("Foyer paternel très étendu"));
        doc().onAddTimelineEvent();
        doc().clickPerson("patient");
        doc().onUpdateMetadata("household", "", QStringLiteral("Foyer paternel très étendu"));
        doc().onAddTransversalRelation(idOf("Luc"), "violence-physique", "normal", "aToB");
        doc().clickPerson(idOf("Emma"));
        doc().onUpdateMetadata("identity", "lifeSymbol", QStringLiteral("mort-ne"));
        settle();
        canvas()->focusNode(father);
        QCoreApplication::processEvents();
        auto* scene = canvas()->scene();
        int checked = 0;
        for (QGraphicsItem* item : scene->items()) {
            const QRectF bounds = item->boundingRect();
            if (bounds.isEmpty()) continue;
            const double scale = 2;
            const QRectF around = bounds.adjusted(-80, -80, 80, 80);
            QImage image((around.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.scale(scale, scale);
                painter.translate(-around.topLeft());
                QStyleOptionGraphicsItem option;
                option.exposedRect = around;
                item->paint(&painter, &option, nullptr);
            }
            // One unit of slack for antialiasing.
            const QRectF allowed = bounds.adjusted(-1, -1, 1, 1);
            QRectF painted;
            for (int y = 0; y < image.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(line[x]) < 24) continue;
                    const QPointF at = around.topLeft() + QPointF(x / scale, y / scale);
                    painted |= QRectF(at, QSizeF(1 / scale, 1 / scale));
                }
            }
            ++checked;
            QVERIFY2(painted.isNull() || allowed.contains(painted),
                     qPrintable(QStringLiteral("%1 at %2,%3 paints %4,%5 %6×%7 outside %8,%9 %10×%11")
                                    .arg(item->data(0).toString().isEmpty() ? QString::number(item->type()) : item->data(0).toString())
                                    .arg(item->scenePos().x()).arg(item->scenePos().y())
                                    .arg(painted.x()).arg(painted.y()).arg(painted.width()).arg(painted.height())
                                    .arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
        }
        QVERIFY(checked > 10);
    }

    // What the window shows after a layout moved people is what a full
    // repaint shows: nothing is left behind at the old places.
    void aLayoutMoveLeavesNothingBehind() {
        auto screenImage = [this] {
            QCoreApplication::processEvents();
            QTest::qWait(50);  // the window paints what changed
            return window_->screen()->grabWindow(window_->winId()).toImage();
        };
        canvas()->setZoom(0.83);
        screenImage();
        int differences = 0;
        for (const char* kind : {"frere", "soeur", "pere"}) {
            const std::string from = std::string(kind) == "pere" ? idOf("Alex") : idOf("Jean-Marc");
            add(from, kind, std::string("Nouveau ") + kind);
            settle();
            const QImage shown = screenImage();
            canvas()->viewport()->update();
            const QImage whole = screenImage();
            QCOMPARE(shown.size(), whole.size());
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) differences += shown.pixel(x, y) != whole.pixel(x, y);
            }
            if (differences > 0) shot(window_.get(), QStringLiteral("reste"));
            QCOMPARE(differences, 0);
        }
        for (int i = 0; i < 3; ++i) doc().onUndo();
        settle();
        canvas()->fitAll();
    }

    // Every text of the relation menu, the cross menu and the halo menus
    // shows whole (wrapped where it must) in the card at its narrowest, in
    // French and in English.
    void everyMenuTextFitsInBothLanguages() {
        QStringList cut;
        auto walk = [&](QWidget* root, const QString& where) {
            settleLayouts();
            QList<QWidget*> all = root->findChildren<QWidget*>();
            all.prepend(root);
            for (QWidget* w : all) {
                if (const QString c = cutText(w); !c.isEmpty()) cut << where + QStringLiteral(": ") + c;
            }
        };
        for (const char* language : {"fr", "en"}) {
            genogram::i18n::setLanguage(language);
            const QString lang = QString::fromLatin1(language);
            QCoreApplication::processEvents();
            // The card at its narrowest, its "add" section open.
            select("patient");
            doc().openCard();
            QTRY_COMPARE(view_->sidePanel()->width(), 360);
            auto* card = view_->personCard();
            card->section(PersonCard::Section::ajouter)->setExpanded(true);
            QCoreApplication::processEvents();
            auto* relation = card->relationMenu();
            auto* cross = card->crossMenu();
            walk(relation, lang + QStringLiteral(" kinds"));
            walk(cross, lang + QStringLiteral(" cross closed"));
            for (const auto k : kRelationKinds) {
                const std::string kind(k);
                if (!relation->kindButton(kind)->isEnabled()) continue;
                relation->chooseKind(kind);
                walk(relation, lang + QStringLiteral(" ") + QString::fromStdString(kind));
                shot(window_.get(), QStringLiteral("carte-") + lang + QStringLiteral("-") + QString::fromStdString(kind));
                if (relation->stage() == RelationMenu::Stage::choice) {
                    relation->chooseOption(relationGuard(kind, "patient", doc().nodes(), doc().edges()).choices->options.back().id);
                    walk(relation, lang + QStringLiteral(" form ") + QString::fromStdString(kind));
                }
                relation->backToKinds();
            }
            cross->openForm();
            for (const char* nature : {"normal", "union", "enfant-de", "parent-de", "jumeaux", "jumeaux-mono"}) {
                for (const std::string& other : {idOf("Alex"), idOf("Emma"), idOf("Luc"), idOf("Jean-Marc")}) {
                    cross->choose(other, nature);
                    walk(cross, lang + QStringLiteral(" cross ") + QString::fromLatin1(nature));
                }
            }
            cross->cancel();
            doc().closeCard();
            QCoreApplication::processEvents();
            // The halo's menus.
            select("patient");
            QTest::mouseClick(halo()->parentsPill(), Qt::LeftButton);
            walk(halo()->menuFrame(), lang + QStringLiteral(" halo parents"));
            QTest::mouseClick(entry(tx("lien.type.demi-soeur")), Qt::LeftButton);
            walk(halo()->menuFrame(), lang + QStringLiteral(" halo du côté"));
            halo()->closeMenus();
            QTest::mouseClick(halo()->childPill(), Qt::LeftButton);
            walk(halo()->menuFrame(), lang + QStringLiteral(" halo avec qui"));
            halo()->closeMenus();
            QTest::mouseClick(halo()->linkPill(), Qt::LeftButton);
            walk(halo()->menuFrame(), lang + QStringLiteral(" halo lien"));
            QTest::mouseClick(entry(tx("lien.maltraitance.violence-psychologique")), Qt::LeftButton);
            walk(halo()->menuFrame(), lang + QStringLiteral(" halo rôle"));
            halo()->closeMenus();
        }
        genogram::i18n::setLanguage("fr");
        doc().clickEmpty();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase() {
        if (view_) {
            settle();
            delete view_;
        }
        window_.reset();
        storage_.reset();
    }
};

QTEST_MAIN(HaloTest)
#include "halo_test.moc"
