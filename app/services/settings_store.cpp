#include "services/settings_store.h"

namespace duradozedi {

namespace {
QString toQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

SettingsStore::SettingsStore(const QString& filePath) : settings_(filePath, QSettings::IniFormat) {}

std::optional<std::string> SettingsStore::get(std::string_view key) {
    settings_.sync();
    if (settings_.status() != QSettings::NoError) {
        return std::nullopt;
    }
    const QVariant v = settings_.value(toQString(key));
    if (!v.isValid()) {
        return std::nullopt;
    }
    return v.toString().toStdString();
}

bool SettingsStore::readable() {
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

bool SettingsStore::set(std::string_view key, std::string_view value) {
    settings_.setValue(toQString(key), toQString(value));
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

bool SettingsStore::remove(std::string_view key) {
    settings_.remove(toQString(key));
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

}  // namespace duradozedi
