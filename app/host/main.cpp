// Duradozedi: a genogram editor for clinicians. main() only wires the pieces.
#include <QDir>
#include <QIcon>
#include <QLocale>

#include <QMessageBox>

#include "host/main_window.h"
#include "host/single_instance.h"
#include "host/update_self_test.h"
#include "services/update_service.h"
#include "i18n/language.h"
#include "services/build_config.h"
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
#include <cstring>
#include <optional>

namespace {

// --help and --version are answered before any window or display is needed.
std::optional<int> answerQuestion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("duradozedi %s\n", DURADOZEDI_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: duradozedi [--help] [--version]\n"
                        "\n"
                        "Duradozedi, the clinical genogram editor: opens its window.\n"
                        "  -h, --help       this text\n"
                        "  -v, --version    the program's version\n"
                        "\n"
                        "DURADOZEDI_DATA_DIR  the folder of the records, settings and error journal\n"
                        "The command line: duradozedi-cli --help\n");
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is read: no record or key may end up in a core file.
    genogram::support::disableCoreDumps();
    if (const auto status = answerQuestion(argc, argv)) return *status;
    duradozedi::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Duradozedi"));
    QApplication::setApplicationVersion(QStringLiteral(DURADOZEDI_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Veloria"));
    QApplication::setOrganizationDomain(QStringLiteral("veloria.fr"));
    // The application's reverse-domain identifier: the desktop entry, the
    // icon and the metainfo are installed under this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("fr.veloria.vuvezoduzo"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/app/%1.png").arg(size));
    QApplication::setWindowIcon(icon);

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
    // The notation assumes white paper: the program keeps its light look
    // whatever the desktop's theme.
    duradozedi::applyProgramLook();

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
        window.showAtKeptPlace();
        if (selfTest) QMetaObject::invokeMethod(selfTest.get(), [&] { selfTest->start(); }, Qt::QueuedConnection);
        status = QApplication::exec();
    }
    duradozedi::journal::install(nullptr);
    genogram::i18n::setLanguageStore(nullptr);
    return status;
}
