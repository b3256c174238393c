#pragma once
// The key-value store of short texts (language, terms acceptance, welcome
// flag, error journal), kept in an INI file in the data folder. Every write is
// flushed at once so it survives a crash.
#include <QSettings>
#include <QString>

#include "support/key_value_store.h"

namespace duradozedi {

class SettingsStore final : public genogram::support::KeyValueStore {
public:
    explicit SettingsStore(const QString& filePath);

    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;
    bool remove(std::string_view key) override;
    bool readable() override;

private:
    QSettings settings_;
};

}  // namespace duradozedi
