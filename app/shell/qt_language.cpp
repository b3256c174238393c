#include "shell/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "i18n/language.h"
#include "i18n/translate.h"

namespace duradozedi {

namespace {
void applyQtLocale() {
    const std::string code = genogram::i18n::collationLanguage();
    const QLocale locale(code == "en" ? QLocale::English : QLocale::French);
    QLocale::setDefault(locale);
    // Qt's own dialogs and buttons (file chooser, print dialog, message box
    // buttons) speak the program's language, switched with it.
    static QTranslator* qtTexts = nullptr;
    if (QCoreApplication::instance() == nullptr) return;
    if (qtTexts != nullptr) {
        QCoreApplication::removeTranslator(qtTexts);
        delete qtTexts;
        qtTexts = nullptr;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        qtTexts = translator;
    } else {
        delete translator;
    }
}
}  // namespace

void installLanguage(genogram::support::KeyValueStore& store, const QString& systemLanguage) {
    genogram::i18n::setLanguageStore(&store);
    genogram::i18n::startLanguage(systemLanguage.toStdString());
    applyQtLocale();
    // Lives as long as the program: the subscription is never removed.
    (void)genogram::i18n::subscribeLanguage(applyQtLocale);
}

QString tr8(const char* key) {
    return QString::fromStdString(genogram::i18n::translate(key));
}

}  // namespace duradozedi
