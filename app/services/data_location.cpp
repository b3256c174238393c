#include "services/data_location.h"

#include <QDir>
#include <QStandardPaths>

namespace duradozedi {

QString dataDirectory() {
    QString dir = qEnvironmentVariable("DURADOZEDI_DATA_DIR");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QDir().mkpath(dir);
    return dir;
}

}  // namespace duradozedi
