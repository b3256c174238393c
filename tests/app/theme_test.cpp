// Readability under a dark desktop palette: the program keeps its light look
// on its own screens and on Qt's dialogs (file chooser, message box, the
// lists of the settings' choices), never dark text on a dark ground. Every text colour is
// checked against the background it is drawn on, after the style sheet has
// polished the widget. With DURADOZEDI_SHOTS set to a folder, each case is
// also grabbed there as a PNG to look at.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "editor/cards/person_card.h"
#include "editor/editor_document.h"
#include "editor_fixture.h"
#include "services/storage_service.h"
#include "services/update_service.h"
#include "shell/settings_view.h"
#include "ui/ui.h"

using namespace duradozedi;
using namespace duradozedi::editor;

namespace {

QPalette darkPalette() {
    // Breeze Dark's main colours.
    QPalette p;
    const QColor window(0x20, 0x23, 0x26), base(0x14, 0x16, 0x18), text(0xfc, 0xfc, 0xfc);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x29, 0x2c, 0x30));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    return p;
}

double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Texts drawn on the widget's own background: item views and fields on
// Base, labels on Window.
void checkReadable(QWidget* top) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        // Disabled fields are greyed on purpose; a widget with its own style
        // sheet has chosen both of its colours.
        if (!w->isVisible() || !w->isEnabled() || !w->styleSheet().isEmpty()) continue;
        w->ensurePolished();
        const QPalette& p = w->palette();
        if (qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLineEdit*>(w)) {
            const double ratio = contrast(p.color(QPalette::Text), p.color(QPalette::Base));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 %2: text %3 on %4 (%5)")
                                                  .arg(QString::fromLatin1(w->metaObject()->className()),
                                                       w->objectName(), p.color(QPalette::Text).name(),
                                                       p.color(QPalette::Base).name())
                                                  .arg(ratio)));
        } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const double ratio = contrast(p.color(QPalette::WindowText), p.color(QPalette::Window));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("label '%1': %2 on %3")
                                                  .arg(label->text().left(30), p.color(QPalette::WindowText).name(),
                                                       p.color(QPalette::Window).name())));
        }
    }
}

void shoot(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("DURADOZEDI_SHOTS");
    if (!folder.isEmpty()) w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The desktop's palette first, then the program's own set-up, as at start.
        QApplication::setPalette(darkPalette());
        applyProgramLook();
    }

    void qtFileDialogReadable() {
        QTemporaryDir dir;
        QFile(dir.filePath(QStringLiteral("famille-martin.json"))).open(QIODevice::WriteOnly);
        QFileDialog dialog(nullptr, QStringLiteral("Duradozedi"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.resize(800, 500);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(200);  // the folder's listing arrives from a thread
        checkReadable(&dialog);
        shoot(&dialog, QStringLiteral("dark-file-dialog"));
    }

    void qtMessageBoxReadable() {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Duradozedi"),
                        QStringLiteral("Import impossible : le fichier n’a pas pu être lu."), QMessageBox::Ok);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        checkReadable(&box);
        shoot(&box, QStringLiteral("dark-message-box"));
    }

    void settingsStayLight() {
        QTemporaryDir dir;
        StorageService storage(dir.path());
        UpdateService updates(UpdateConfig{});
        QWidget window;
        window.setLayout(new QVBoxLayout());
        auto* settings = new SettingsView(storage, updates, [](int) {}, &window);
        window.layout()->addWidget(settings);
        window.resize(1000, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(100);
        checkReadable(&window);
        shoot(&window, QStringLiteral("dark-settings"));
        // The lists of the settings' choices open in their own popup window.
        for (QComboBox* combo : window.findChildren<QComboBox*>()) {
            combo->showPopup();
            QWidget* popup = combo->view()->window();
            QVERIFY(QTest::qWaitForWindowExposed(popup));
            checkReadable(popup);
            shoot(popup, QStringLiteral("dark-settings-list-") + QString::number(window.findChildren<QComboBox*>().indexOf(combo)));
            combo->hidePopup();
        }
    }

    void personCardStaysLight() {
        EditorDocument doc;
        doc.setAlert([](const QString&) {});
        doc.load(recordWith(genogram::document::newRecordDocument("Léa", "Martin", "1990")));
        QWidget window;
        window.setLayout(new QVBoxLayout());
        auto* card = new PersonCard(doc, &window);
        window.layout()->addWidget(card);
        window.resize(360, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        doc.clickPerson("patient");
        doc.openCard();
        card->sync();
        QTest::qWait(50);
        checkReadable(&window);
        shoot(&window, QStringLiteral("dark-person-card"));
    }
};

int main(int argc, char** argv) {
    // Fusion, as on a desktop without Qt's platform theme; the dark palette
    // is the desktop's, set before the program's own style sheet.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    ThemeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "theme_test.moc"
