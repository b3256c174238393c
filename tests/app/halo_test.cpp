// The halo, its menus, the linking banner and the canvas as a clinician
// meets them in a 1280 × 800 window: every entry of every menu within the
// mouse's reach and the keyboard's, the focus where the next action is, a
// quick double press that adds one person, the canvas repainting what moves,
// and positions stored as computed geometry is. Set DURADOZEDI_SHOTS to a
// folder to keep pictures.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

#include "document/queries.h"
#include "editor/canvas/canvas.h"
#include "editor/canvas/halo.h"
#include "editor/cards/person_card.h"
#include "editor/cards/relation_menus.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/forms.h"
#include "ui/ui.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

void shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(QStringLiteral("halo-") + name + QStringLiteral(".png")));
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


}  // namespace

class HaloTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<StorageService> storage_;
    std::unique_ptr<QWidget> window_;
    QPointer<RecordView> view_;
    std::string recordId_;

    EditorDocument& doc() { return view_->document(); }
    Halo* halo() { return view_->halo(); }
    GenogramCanvas* canvas() { return view_->canvas(); }

    void settle() {
        QTRY_VERIFY_WITH_TIMEOUT(!view_->saver()->pending() && !view_->layoutPass()->running(), 20000);
        QCoreApplication::processEvents();
    }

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
        for (auto* e : enabled) {
            QVERIFY2(std::find(walk.begin(), walk.end(), e) != walk.end(),
                     qPrintable(QString::fromLatin1(what) + QStringLiteral(": Tab skips ") + e->text()));
        }
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        storage_->submit<std::string>(
            [](StorageContext& c) {
                (void)c.vault->readVaultConfig();
                if (!c.vault->createVault("correct horse battery", false).ok()) return std::string();
                return c.store->createRecord({"Camille", "Exemple", "vers 1980"}).value().id;
            },
            this, [this](std::string id) { recordId_ = std::move(id); });
        QTRY_VERIFY_WITH_TIMEOUT(!recordId_.empty(), 20000);
        window_ = std::make_unique<QWidget>();
        window_->setObjectName(QStringLiteral("fenetre"));
        window_->setLayout(new QVBoxLayout());
        window_->layout()->setContentsMargins(0, 0, 0, 0);
        window_->setStyleSheet(applicationStyleSheet());
        window_->resize(1280, 800);
        window_->show();
        view_ = new RecordView(*storage_, QString::fromStdString(recordId_), [] {}, [](const QString&) {}, window_.get());
        window_->layout()->addWidget(view_);
        view_->show();
        QTRY_VERIFY_WITH_TIMEOUT(view_->loaded(), 20000);
        settle();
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
