/*
 * Resolves the data folder, creates it with its missing parents and narrows its permissions to the
 * owner; an environment variable that is set but empty counts as unset.
 */
#include "services/data_location.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace duradozedi {

QString dataDirectory() {
    QString dir = qEnvironmentVariable("DURADOZEDI_DATA_DIR");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QDir().mkpath(dir);
    // The records' folder is its owner's alone.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

}  // namespace duradozedi
