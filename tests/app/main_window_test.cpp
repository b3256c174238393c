/*
 * Builds a real main window in each test and checks its fixed title and sizes, that its labels and
 * language list follow a language switch while it is open, and that its labels hold plain text.
 * The tests share nothing but the process-wide language, which init() resets.
 */
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "host/main_window.h"
#include "i18n/language.h"
#include "i18n/translate.h"

using duradozedi::MainWindow;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test rather than once per class, so the "en" left behind by
    // redrawsOnLanguageChange() does not reach the next test.
    void init() { genogram::i18n::setLanguage("fr"); }

    void hasTitleAndSizes() {
        MainWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Duradozedi"));
        QCOMPARE(w.size(), QSize(1280, 800));
        QCOMPARE(w.minimumSize(), QSize(900, 600));
    }

    void redrawsOnLanguageChange() {
        MainWindow w;
        auto* combo = w.findChild<QComboBox*>();
        QVERIFY(combo);
        const auto labelTexts = [&] {
            QStringList out;
            for (auto* l : w.findChildren<QLabel*>())
                out << l->text();
            return out;
        };
        const QString frIntro =
            QString::fromStdString(genogram::i18n::translate("reglages.langue.aide"));
        QVERIFY(labelTexts().contains(frIntro));
        genogram::i18n::setLanguage("en");
        QCoreApplication::processEvents();
        const QString enIntro =
            QString::fromStdString(genogram::i18n::translate("reglages.langue.aide"));
        // Without this, a key with the same text in both languages would let the next check pass
        // on labels that were not redrawn.
        QVERIFY(frIntro != enIntro);
        QVERIFY(labelTexts().contains(enIntro));
        QCOMPARE(combo->currentData().toString(), QStringLiteral("en"));
        QCOMPARE(combo->accessibleName(),
                 QString::fromStdString(genogram::i18n::translate("reglages.langue.choixAria")));
    }

    void recordTextsAreNeverHtml() {
        MainWindow w;
        for (auto* l : w.findChildren<QLabel*>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
