// The analysis panel on the example record: its rows, the highlight a row
// press toggles (by click, keyboard or the accessibility interface), Escape,
// and a document change that removes the highlighted item.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "document/example_record.h"
#include "editor/panels/analysis_panel.h"
#include "i18n/language.h"
#include "ui/ui.h"

using namespace duradozedi;

class AnalysisPanelTest : public QObject {
    Q_OBJECT
private:
    genogram::document::GenogramDocument example_;

    AnalysisRow* row(AnalysisPanel& panel, const QString& cle) {
        for (auto* r : panel.rows()) {
            if (r->cle() == cle) return r;
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        auto built = genogram::document::buildExample();
        QVERIFY(built.ok());
        example_ = built.value();
    }

    void rowsAreTheCountersNamedWithTheirCount() {
        AnalysisPanel panel;
        panel.resize(300, 1900);
        panel.setDocument(example_.nodes, example_.edges);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QStringList keys;
        for (auto* r : panel.rows()) keys << r->cle();
        // The counters in their order, then the one inconsistency: the quality
        // of Anne and Yann's separated couple, which the line cannot show.
        QCOMPARE(keys.mid(0, 9), (QStringList{"addiction", "illnessPhysical", "illnessMental", "recovery", "deces",
                                              "separation", "rompu", "violence", "evenements"}));
        const auto& coincidences = panel.analysis().coincidences;
        QCOMPARE(keys.size(), 10 + int(coincidences.size()));
        QVERIFY(keys[9].startsWith(QStringLiteral("qualite-muette-")));
        // Then the coincidences, each a row of its own, read out without a count.
        QVERIFY(!coincidences.empty());
        for (std::size_t i = 0; i < coincidences.size(); ++i) {
            QCOMPARE(keys[10 + int(i)], qs(coincidences[i].cle));
            QCOMPARE(panel.rows()[10 + int(i)]->accessibleName(), qs(coincidences[i].texte));
        }
        QCOMPARE(panel.rows()[9]->toolTip(), plainToolTip(tx("analyse.qualiteMuette.aide")));
        auto* deaths = row(panel, "deces");
        QCOMPARE(deaths->accessibleName(), tx("analyse.panneau.ligne", {{"libelle", "Décès"}, {"n", 5}}));
        QCOMPARE(deaths->toolTip(), plainToolTip(tx("analyse.panneau.isoler")));
        QCOMPARE(panel.accessibleName(), tx("analyse.panneau.aria"));
        // Every row is inside the panel and can take the keyboard focus.
        for (auto* r : panel.rows()) {
            QVERIFY(r->isVisible());
            QVERIFY(r->focusPolicy() & Qt::TabFocus);
            QVERIFY(panel.rect().contains(QRect(r->mapTo(&panel, QPoint(0, 0)), r->size()).topLeft()));
        }
        // The coincidences are offered as prompts, with the note that says so.
        auto* note = panel.findChild<QLabel*>(QStringLiteral("coincidences-note"));
        QVERIFY(note);
        QCOMPARE(note->text(), tx("analyse.panneau.coincidencesNote"));
        const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            panel.grab().save(QDir(dir).filePath(QStringLiteral("analyse-exemple.png")));
        }
    }

    void aPressedCounterIsolatesItsPersons() {
        AnalysisPanel panel;
        panel.setDocument(example_.nodes, example_.edges);
        panel.show();
        QSignalSpy changed(&panel, &AnalysisPanel::highlightChanged);
        auto* deaths = row(panel, "deces");
        QTest::mouseClick(deaths, Qt::LeftButton);
        QCOMPARE(panel.highlighted(), QStringLiteral("deces"));
        QVERIFY(deaths->isChecked());
        QCOMPARE(deaths->toolTip(), plainToolTip(tx("analyse.panneau.montrer")));
        QCOMPARE(changed.count(), 1);
        const auto marks = panel.marks();
        // Five deceased stay; the other 27 persons are dimmed.
        QCOMPARE(int(marks.estompes.size()), 27);
        // Another row takes the highlight over; the first is released.
        auto* breakups = row(panel, "separation");
        breakups->setFocus();
        QTest::keyClick(breakups, Qt::Key_Space);
        QCOMPARE(panel.highlighted(), QStringLiteral("separation"));
        QVERIFY(!deaths->isChecked());
        // The accessibility interface's press acts the same: it releases it.
        auto* iface = QAccessible::queryAccessibleInterface(breakups);
        QVERIFY(iface && iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(panel.highlighted().isEmpty());
        QVERIFY(!breakups->isChecked());
        QVERIFY(panel.marks().estompes.empty());
        // And its toggle, which is what a screen reader offers on a check box.
        auto* deathsAccess = QAccessible::queryAccessibleInterface(deaths);
        deathsAccess->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(panel.highlighted(), QStringLiteral("deces"));
        QVERIFY(deaths->isChecked());
        deathsAccess->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(panel.highlighted().isEmpty());
        QVERIFY(!deaths->isChecked());
    }

    // A prompt of the interview isolates the persons it names, as a counter does.
    void aPressedCoincidenceIsolatesItsPersons() {
        AnalysisPanel panel;
        panel.setDocument(example_.nodes, example_.edges);
        panel.show();
        const auto& coincidences = panel.analysis().coincidences;
        QVERIFY(!coincidences.empty());
        const auto& first = coincidences.front();
        auto* r = row(panel, qs(first.cle));
        QVERIFY(r);
        QCOMPARE(r->toolTip(), plainToolTip(tx("analyse.panneau.isoler")));
        QTest::mouseClick(r, Qt::LeftButton);
        QCOMPARE(panel.highlighted(), qs(first.cle));
        QVERIFY(r->isChecked());
        const auto marks = panel.marks();
        QCOMPARE(int(marks.estompes.size()), 32 - int(first.noeuds.size()));
        for (const auto& id : first.noeuds) QVERIFY(!marks.estompes.contains(id));
        QTest::mouseClick(r, Qt::LeftButton);
        QVERIFY(panel.highlighted().isEmpty());
        QVERIFY(panel.marks().estompes.empty());
    }

    void escapeClearsThenCloses() {
        AnalysisPanel panel;
        panel.setDocument(example_.nodes, example_.edges);
        panel.show();
        QSignalSpy closing(&panel, &AnalysisPanel::closeRequested);
        auto* deaths = row(panel, "deces");
        deaths->setFocus();
        QTest::keyClick(deaths, Qt::Key_Space);
        QCOMPARE(panel.highlighted(), QStringLiteral("deces"));
        QTest::keyClick(deaths, Qt::Key_Escape);
        QVERIFY(panel.highlighted().isEmpty());
        QCOMPARE(closing.count(), 0);
        QTest::keyClick(deaths, Qt::Key_Escape);
        QCOMPARE(closing.count(), 1);
    }

    void aVanishedItemHighlightsNothing() {
        AnalysisPanel panel;
        panel.setDocument(example_.nodes, example_.edges);
        panel.toggleHighlight(QStringLiteral("rompu"));
        QCOMPARE(panel.highlighted(), QStringLiteral("rompu"));
        QSignalSpy changed(&panel, &AnalysisPanel::highlightChanged);
        // The only cutoff is Éric–Jean's bond: without it the counter is gone.
        auto edges = example_.edges;
        std::erase_if(edges, [](const auto& l) { return l->data.emotionalType == "rompue"; });
        panel.setDocument(example_.nodes, edges);
        QVERIFY(panel.highlighted().isEmpty());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!row(panel, "rompu"));
        // An unknown key is not highlighted.
        panel.toggleHighlight(QStringLiteral("absent"));
        QVERIFY(panel.highlighted().isEmpty());
    }

    void recordTextsStayPlain() {
        auto doc = genogram::document::newRecordDocument("<b>Camille</b>", "", "1980");
        genogram::document::PersonNode p = *doc.nodes.front()->person();
        p.metadata.timeline = {{"2001", "<img src=x>", "autre"}};
        doc.nodes.front() = genogram::document::makeNode(std::move(p));
        AnalysisPanel panel;
        panel.setDocument(doc.nodes, doc.edges);
        bool found = false;
        for (auto* label : panel.findChildren<QLabel*>()) {
            if (!label->text().contains(QStringLiteral("img"))) continue;
            found = true;
            QVERIFY2(label->textFormat() == Qt::PlainText || label->text().contains(QStringLiteral("&lt;img")),
                     qPrintable(label->text()));
        }
        QVERIFY(found);
    }
};

QTEST_MAIN(AnalysisPanelTest)
#include "analysis_panel_test.moc"
