/*
 * Stores short texts in an INI file through QSettings, converting between UTF-8 and QString at the
 * boundary. Reads and writes both sync with the file first or last, so the status they return
 * reflects the disk.
 */
#include "services/settings_store.h"

#include <QFile>

namespace duradozedi {

namespace {
QString toQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

namespace {
// The settings file is the owner's alone: created so, and closed to others if
// it was not (rewrites keep the file's permissions).
QString privateFile(const QString& path) {
    // Runs before QSettings is constructed on the path, so the file already has its narrow
    // permissions when the first value is written.
    QFile file(path);
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly)) file.close();
    }
    if (file.exists()) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}
}  // namespace

SettingsStore::SettingsStore(const QString& filePath) : settings_(privateFile(filePath), QSettings::IniFormat) {}

std::optional<std::string> SettingsStore::get(std::string_view key) {
    settings_.sync();
    // A failed read and an absent key both give nullopt; readable() tells them apart.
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
    // QSettings also removes sub-keys: removing "a" takes "a/b" with it.
    settings_.remove(toQString(key));
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

}  // namespace duradozedi
