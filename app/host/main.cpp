// Duradozedi: a genogram editor for clinicians. main() only wires the pieces.
#include <QApplication>
#include <QDir>
#include <QLocale>

#include "host/main_window.h"
#include "i18n/language.h"
#include "shell/data_location.h"
#include "shell/qt_language.h"
#include "shell/settings_store.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Duradozedi"));
    QApplication::setOrganizationName(QStringLiteral("Veloria"));

    duradozedi::SettingsStore store(QDir(duradozedi::dataDirectory()).filePath("settings.ini"));
    const QStringList ui = QLocale::system().uiLanguages();
    duradozedi::installLanguage(store, ui.isEmpty() ? QString() : ui.first());

    duradozedi::MainWindow window;
    window.show();
    const int status = QApplication::exec();
    genogram::i18n::setLanguageStore(nullptr);
    return status;
}
