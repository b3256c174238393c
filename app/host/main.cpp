// Duradozedi: a genogram editor for clinicians. main() only wires the pieces.
#include <QDir>
#include <QLocale>

#include <QMessageBox>

#include "host/main_window.h"
#include "host/single_instance.h"
#include "host/update_self_test.h"
#include "services/update_service.h"
#include "i18n/language.h"
#include "services/data_location.h"
#include "shell/inactivity_lock.h"
#include "services/journal.h"
#include "shell/qt_language.h"
#include "services/settings_store.h"
#include "shell/settings_view.h"
#include "services/storage_service.h"
#include "support/core_dumps.h"
#include "ui/ui.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Before anything is read: no record or key may end up in a core file.
    genogram::support::disableCoreDumps();
    duradozedi::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Duradozedi"));
    QApplication::setApplicationVersion(QStringLiteral("0.14.1"));
    QApplication::setOrganizationName(QStringLiteral("Veloria"));
    QApplication::setOrganizationDomain(QStringLiteral("veloria.fr"));
    // The application's reverse-domain identifier.
    QGuiApplication::setDesktopFileName(QStringLiteral("fr.veloria.vuvezoduzo"));

    const QString dataDir = duradozedi::dataDirectory();
    if (!QDir(dataDir).exists()) {
        std::fprintf(stderr, "Préparation impossible : le dossier de données %s ne peut pas être créé\n",
                     qUtf8Printable(dataDir));
        return 101;
    }
    duradozedi::SettingsStore keyValue(QDir(dataDir).filePath(QStringLiteral("settings.ini")));
    duradozedi::journal::install(&keyValue);
    const QStringList ui = QLocale::system().uiLanguages();
    duradozedi::installLanguage(keyValue, ui.isEmpty() ? QString() : ui.first());
    app.setStyleSheet(duradozedi::applicationStyleSheet());

    // One program per data folder: a second one would write whole records
    // over the first one's. A later start brings the running window forward.
    duradozedi::SingleInstance instance(dataDir);
    if (!instance.acquire()) {
        if (!instance.askRunningToShow()) {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Duradozedi"), duradozedi::tx("stockage.dejaOuvert"),
                            QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }
        duradozedi::journal::install(nullptr);
        genogram::i18n::setLanguageStore(nullptr);
        return 0;
    }

    // Installing is a macOS bundle's job; elsewhere updates are checked and
    // announced, never installed.
    duradozedi::UpdateService updates(duradozedi::builtInUpdateConfig());

    // The self-test runs beside the normal start and ends the program.
    std::unique_ptr<duradozedi::UpdateSelfTest> selfTest;
    if (qEnvironmentVariableIsSet("VUVEZODUZO_TEST_MAJ")) {
        const QString path = qEnvironmentVariable("VUVEZODUZO_TEST_MAJ");
        if (!path.contains(QChar::ReplacementCharacter)) {
            selfTest = std::make_unique<duradozedi::UpdateSelfTest>(updates, path);
            QObject::connect(selfTest.get(), &duradozedi::UpdateSelfTest::finished, &app,
                             [](int status) { QCoreApplication::exit(status); }, Qt::QueuedConnection);
        }
    }

    int status = 0;
    {
        duradozedi::StorageService storage(dataDir, &keyValue);
        duradozedi::InactivityLock inactivity;
        duradozedi::MainWindow window(storage, keyValue, updates, inactivity);
        QObject::connect(&instance, &duradozedi::SingleInstance::showRequested, &window,
                         [&window] { duradozedi::bringToFront(&window); });
        window.show();
        if (selfTest) QMetaObject::invokeMethod(selfTest.get(), [&] { selfTest->start(); }, Qt::QueuedConnection);
        status = QApplication::exec();
    }
    duradozedi::journal::install(nullptr);
    genogram::i18n::setLanguageStore(nullptr);
    return status;
}
