#pragma once
#include <QString>

#include "support/key_value_store.h"

namespace duradozedi {

// Chooses the interface language at start (stored choice, then the system
// language, then French) and keeps Qt's own locale — used by standard dialogs
// and number formatting in widgets — in step with every later change.
void installLanguage(genogram::support::KeyValueStore& store, const QString& systemLanguage);

// The text of a catalogue key as a QString.
QString tr8(const char* key);

}  // namespace duradozedi
