// The family at a chosen year on the screen of an open record (the example
// family): the record bar's year control, the drawing, the spoken names and
// the analysis that follow it, the card that keeps editing the record
// itself, and the print heading in that mode. Set DURADOZEDI_SHOTS to a
// folder to keep pictures.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "document/example_record.h"
#include "editor/canvas/canvas.h"
#include "editor/canvas/halo.h"
#include "editor/cards/person_card.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/image_export.h"
#include "editor/files/print_preview.h"
#include "editor/panels/analysis_panel.h"
#include "editor/panels/search_box.h"
#include "editor/panels/year_control.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "notation/export_drawing.h"
#include "notation/family_at_date.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "storage/example_store.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "shots.h"
#include "vault_fixture.h"

using namespace duradozedi;
using namespace duradozedi::editor;

class TimeViewTest : public RecordViewTest {
    Q_OBJECT

    YearControl* year() { return view_->yearControl(); }

    std::string idOf(const std::string& first) {
        for (const auto& n : doc().nodes()) {
            if (const auto* p = n->person();
                p != nullptr && p->metadata.identity.firstName == first)
                return p->id;
        }
        return {};
    }
    bool drawn(const std::string& id) {
        for (const auto& e : view_->canvas()->entries()) {
            if (e.id == id)
                return true;
        }
        return false;
    }
    QString spoken(const std::string& id) {
        for (const auto& e : view_->canvas()->entries()) {
            if (e.id == id)
                return e.name + QLatin1Char('|') + e.description;
        }
        return {};
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        recordId_ = recordInNewVault(*storage_, this, [](StorageContext& c) {
            return genogram::storage::findOrCreateExample(*c.store).value().id;
        });
        QVERIFY(!recordId_.empty());
        window_ = editorWindow();
        QVERIFY(openRecordView(recordId_));
    }

    void init() {
        doc().setViewYear(std::nullopt);
        doc().closeCard();
        doc().closeAnalysisPanel();
        doc().releaseSelection();
        QCoreApplication::processEvents();
    }

    // From the first dated birth to this year, whose step is today.
    void theControlRunsFromTheFirstBirthToToday() {
        const int thisYear = QDate::currentDate().year();
        QVERIFY(year()->isVisible());
        QCOMPARE(year()->slider()->minimum(), 1928);  // Paul, the eldest with a date
        QCOMPARE(year()->slider()->maximum(), thisYear);
        QCOMPARE(year()->slider()->value(), thisYear);
        QVERIFY(!year()->todayButton()->isEnabled());
        QCOMPARE(year()->slider()->accessibleName(), tx("temps.curseur"));
        QCOMPARE(year()->field()->accessibleName(), tx("temps.annee"));
        QCOMPARE(year()->todayButton()->text(), tx("temps.aujourdhui"));
        // The screen reader reads the year as the slider's value.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(year()->slider());
        QVERIFY(a && a->valueInterface());
        QCOMPARE(a->valueInterface()->currentValue().toInt(), thisYear);
        QCOMPARE(a->text(QAccessible::Description), tx("temps.aujourdhui"));
        // Laid out where a person's mouse reaches it, never squeezed, in a
        // 1280 px window too, in both languages.
        QCOMPARE(window_->size(), QSize(1280, 800));
        for (const char* language : {"en", "fr"}) {
            genogram::i18n::setLanguage(language);
            for (int width = 1280; width <= 1900; width += 20) {
                window_->resize(width, 800);
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                QVERIFY2(year()->width() >= year()->sizeHint().width(),
                         qPrintable(QStringLiteral("%1 at %2 px").arg(language).arg(width)));
                QCOMPARE(window_->width(), width);
            }
        }
        window_->resize(1280, 800);
        QCoreApplication::processEvents();
        for (QWidget* w : std::initializer_list<QWidget*>{year()->slider(), year()->field(),
                                                          year()->todayButton()}) {
            const QRect r(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
            QVERIFY2(window_->rect().contains(r), qPrintable(w->objectName()));
        }
    }

    // Keys on the slider, a year typed in the field, and "Aujourd'hui".
    void theYearIsChosenByKeysByTypingAndLeftByToday() {
        const int thisYear = QDate::currentDate().year();
        year()->slider()->setFocus();
        QTest::keyClick(year()->slider(), Qt::Key_Left);
        QCOMPARE(doc().viewYear(), std::optional<int>(thisYear - 1));
        QTest::keyClick(year()->slider(), Qt::Key_PageDown);
        QCOMPARE(doc().viewYear(), std::optional<int>(thisYear - 11));
        QTest::keyClick(year()->slider(), Qt::Key_Home);
        QCOMPARE(doc().viewYear(), std::optional<int>(1928));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(year()->slider())->text(QAccessible::Description),
            tx("dates.familleEn", {{"annee", "1928"}}));
        // A year typed whole, then Enter.
        year()->field()->setFocus();
        year()->field()->selectAll();
        QTest::keyClicks(year()->field(), "1985");
        QCOMPARE(doc().viewYear(), std::optional<int>(1928));  // not taken digit by digit
        QTest::keyClick(year()->field(), Qt::Key_Return);
        QCOMPARE(doc().viewYear(), std::optional<int>(1985));
        QCOMPARE(year()->slider()->value(), 1985);
        QVERIFY(year()->todayButton()->isEnabled());
        // Pressed by keyboard: today again, the focus kept in the control.
        year()->todayButton()->setFocus();
        QTest::keyClick(year()->todayButton(), Qt::Key_Space);
        QCOMPARE(doc().viewYear(), std::nullopt);
        QVERIFY(year()->slider()->hasFocus());
        QCOMPARE(year()->slider()->value(), thisYear);
    }

    // The drawing, its spoken names, the line over the canvas and the
    // analysis follow the year; the places stay.
    void theViewFollowsTheYear() {
        const std::string malo = idOf("Malo");    // born 2013
        const std::string henri = idOf("Henri");  // died 2012
        const std::string camille = "patient";    // born 1985
        QVERIFY(view_->canvas()->nodeViewRect(camille));
        const QPointF camilleAt = view_->canvas()->nodeViewRect(camille)->topLeft();
        QVERIFY(drawn(malo));
        QVERIFY(spoken(henri).contains(QStringLiteral("décédé")));
        doc().openCard();
        doc().toggleAnalysisPanel();
        // A view, not a change: nothing saved, no undo step.
        QSignalSpy changed(&doc(), &EditorDocument::documentChanged);
        const bool couldUndo = doc().canUndo();
        year()->slider()->setValue(2000);
        QCOMPARE(doc().viewYear(), std::optional<int>(2000));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(doc().canUndo(), couldUndo);
        QVERIFY(!view_->saver()->pending());
        QVERIFY(!drawn(malo));
        QVERIFY(!spoken(henri).contains(QStringLiteral("décédé")));
        QVERIFY2(spoken(camille).contains(tx("temps.aria.age", {{"annee", "2000"}, {"age", "15"}})),
                 qPrintable(spoken(camille)));
        // Nobody moves on screen.
        QCOMPARE(view_->canvas()->nodeViewRect(camille)->topLeft(), camilleAt);
        QVERIFY(view_->yearLine()->isVisible());
        QVERIFY2(view_->yearLine()->text().startsWith(tx("dates.familleEn", {{"annee", "2000"}})),
                 qPrintable(view_->yearLine()->text()));
        QVERIFY(view_->yearLine()->text().contains(
            tx("temps.masquees", {{"n", doc().hiddenAtYearCount()}})));
        QVERIFY(doc().hiddenAtYearCount() > 0);
        // The analysis counts the family of that year: Malo is in none of its sets.
        const auto marks = view_->analysisPanel()->marks();
        QVERIFY(!marks.pastilles.count(malo));
        saveShot(window_.get(), QStringLiteral("time-2000"));
        year()->slider()->setValue(1960);
        QVERIFY(!drawn(idOf("Théo")));
        QVERIFY(drawn(idOf("Jean")));
        saveShot(window_.get(), QStringLiteral("time-1960"));
        year()->todayButton()->click();
        QVERIFY(drawn(malo));
        QVERIFY(!view_->yearLine()->isVisible());
    }

    // The card edits the record itself; what it changes redraws the year
    // shown; undo is that of the record; a person not born yet cannot be selected.
    void theCardEditsTheRealRecordInTheMode() {
        const std::string sophie = idOf("Sophie");  // born 1985
        const std::string malo = idOf("Malo");      // born 2013
        year()->slider()->setValue(1990);
        doc().clickPerson(malo);
        QCOMPARE(doc().selectedPerson(), std::nullopt);
        doc().doubleClickPerson(sophie);
        QVERIFY(view_->personCard()->isVisible());
        QLineEdit* first = view_->personCard()->firstName();
        first->selectAll();
        QTest::keyClicks(first, "Sophia");
        QCOMPARE(QString::fromStdString(doc().person(sophie)->metadata.identity.firstName),
                 QStringLiteral("Sophia"));
        QVERIFY(spoken(sophie).startsWith(QStringLiteral("Sophia")));
        QCOMPARE(doc().viewYear(), std::optional<int>(1990));
        doc().onUndo();
        QCOMPARE(QString::fromStdString(doc().person(sophie)->metadata.identity.firstName),
                 QStringLiteral("Sophie"));
        QCOMPARE(doc().viewYear(), std::optional<int>(1990));
        // A person the year hides lets go of the selection as the slider moves.
        year()->slider()->setValue(1980);
        QCOMPARE(doc().selectedPerson(), std::nullopt);
        QVERIFY(!view_->personCard()->isVisible());
        QVERIFY(!view_->halo()->toolbar()->isVisible());
    }

    // A relative added in the mode has no birth date yet: it is drawn, marked
    // undated, and counted in the line.
    void aRelativeAddedInTheModeIsKeptUndated() {
        year()->slider()->setValue(1990);
        doc().focusPerson("patient");
        const auto added = doc().onAddRelation("enfant", {});
        QVERIFY(added);
        settle();
        QVERIFY(drawn(*added));
        QVERIFY(doc().undatedAtYear(*added));
        QVERIFY(spoken(*added).contains(tx("temps.aria.sansDate")));
        QVERIFY(view_->yearLine()->text().contains(
            tx("dates.sansDate", {{"n", doc().undatedShown()}})));
        saveShot(window_.get(), QStringLiteral("time-undated"));
        doc().onUndo();
        settle();
        QCOMPARE(doc().person(*added), nullptr);
    }

    // Printing in the mode: the heading names the year; the record is not touched.
    void thePrintHeadingCarriesTheYear() {
        year()->slider()->setValue(1992);
        view_->openPrintPreview();
        QVERIFY(view_->printPreview());
        QCOMPARE(view_->printPreview()->printSheet().heading,
                 tx("dates.familleEnDe",
                    {{"nom", doc().displayName().toStdString()}, {"annee", "1992"}}));
        saveShot(view_->printPreview(), QStringLiteral("time-print-1992"));
        view_->printPreview()->closeButton()->click();
        QTRY_VERIFY(!view_->printPreview());
        doc().setViewYear(std::nullopt);
        view_->openPrintPreview();
        QCOMPARE(view_->printPreview()->printSheet().heading,
                 tx("apercu.entete", {{"nom", doc().displayName().toStdString()}}));
        view_->printPreview()->closeButton()->click();
        QTRY_VERIFY(!view_->printPreview());
    }

    // The picture in the mode is taller by its heading ("La famille en 1992"
    // and the undated note over the drawing); the record is not touched.
    void thePictureCarriesTheYear() {
        const QString path = dir_.filePath(QStringLiteral("famille.png"));
        setAnswerForTests([&path](const FileDialogRequest&) { return path; });
        auto exportNow = [&]() -> QImage {
            QFile::remove(path);
            QSignalSpy finished(view_->imageExport(), &ImageExport::finished);
            view_->imageExport()->onExportImage();
            if (!finished.wait(20000) || !finished.front().front().toBool())
                return {};
            return QImage(path);
        };
        const QImage today = exportNow();
        year()->slider()->setValue(1992);
        const auto saved = doc().recordToSave();
        const QImage then = exportNow();
        setAnswerForTests({});
        QVERIFY(!today.isNull() && !then.isNull());
        // The same drawing without the heading, at the picture's scale of 2.
        genogram::notation::ExportOptions options;
        options.legende = true;
        options.evenements = true;
        genogram::notation::applyFamilyAtDate(options, *doc().familyAtYear());
        const auto view = doc().drawing();
        const auto bare = genogram::notation::exportDrawing(view.nodes, view.edges, options);
        QVERIFY(bare);
        QVERIFY2(then.height() > 2 * bare->height + 40,
                 qPrintable(QStringLiteral("%1 vs %2").arg(then.height()).arg(2 * bare->height)));
        // Dark ink in the heading's band, above where the drawing starts.
        bool ink = false;
        for (int y = 0; y < 60 && !ink; ++y) {
            for (int x = 0; x < std::min(then.width(), 600) && !ink; ++x)
                ink = qGray(then.pixel(x, y)) < 80;
        }
        QVERIFY(ink);
        QCOMPARE(doc().recordToSave().document.nodes, saved.document.nodes);
        const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS");
        if (!dir.isEmpty())
            then.save(QDir(dir).filePath(QStringLiteral("time-picture-1992.png")));
    }

    // The search finds only those drawn in the year shown.
    void theSearchFindsOnlyThoseDrawn() {
        year()->slider()->setValue(2000);
        view_->searchBox()->setFocus();
        QTest::keyClicks(view_->searchBox(), "Malo");
        QVERIFY(view_->searchBox()->results().empty());
        view_->searchBox()->clear();
        doc().setViewYear(std::nullopt);
        QTest::keyClicks(view_->searchBox(), "Malo");
        QCOMPARE(view_->searchBox()->results(), std::vector<std::string>{idOf("Malo")});
        view_->searchBox()->clear();
        view_->searchBox()->clearFocus();
    }

    // Nothing dated: nothing to run over.
    void aRecordWithoutDatesHasNoYear() {
        QWidget bar;
        auto* control = new YearControl(&bar);
        bar.show();
        control->setRange(std::nullopt, 2027);
        QVERIFY(!control->isVisible());
        control->setRange(2027, 2027);  // born this year: last year is still a step
        QVERIFY(control->isVisible());
        QCOMPARE(control->slider()->minimum(), 2026);
    }
};

QTEST_MAIN(TimeViewTest)
#include "time_view_test.moc"
