#pragma once
#include <QString>

namespace duradozedi {

// The folder that holds the database, the settings file and the error
// journal: DURADOZEDI_DATA_DIR when set (tests, demonstrations), else the
// platform's application data folder. Created when missing.
QString dataDirectory();

}  // namespace duradozedi
