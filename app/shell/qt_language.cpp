#include "shell/qt_language.h"

#include <QLocale>

#include "i18n/language.h"
#include "i18n/translate.h"

namespace duradozedi {

namespace {
void applyQtLocale() {
    const std::string code = genogram::i18n::collationLanguage();
    QLocale::setDefault(QLocale(code == "en" ? QLocale::English : QLocale::French));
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
