#pragma once
// A record store with its vault in a fresh database file of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "document/document.h"
#include "storage/patient_record.h"
#include "storage/record_store.h"
#include "storage/vault.h"
#include "storage/vault_config.h"
#include "storage/vault_session.h"
#include "support/base64.h"
#include "support/json_text.h"

namespace genogram::storage::testing {

class MemoryKeyValue : public support::KeyValueStore {
public:
    // The transparent comparator lets get() look up a string_view without building a string.
    std::map<std::string, std::string, std::less<>> values;
    std::optional<std::string> get(std::string_view key) override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool set(std::string_view key, std::string_view value) override {
        values[std::string(key)] = value;
        return true;
    }
    bool remove(std::string_view key) override {
        values.erase(std::string(key));
        return true;
    }
};

class StorageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir = std::filesystem::path(::testing::TempDir()) /
              ("duradozedi-storage-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        reopen();
    }
    void TearDown() override {
        vault.reset();
        store.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    // A new connection and a new, locked session: as after a restart.
    void reopen() {
        vault.reset();
        store.reset();
        db.reset();
        session = std::make_unique<VaultSession>();
        db = std::make_unique<Database>((dir / "records.sqlite").string());
        store = std::make_unique<RecordStore>(*db, *session, &keyValue);
        vault = std::make_unique<Vault>(*store, *session);
        ASSERT_TRUE(vault->readVaultConfig().ok());
    }
    // Stores a vault of the earlier form, whose password key itself seals
    // the records, and returns that key.
    SecureBytes storeVersion1Vault(std::string_view password) {
        const std::vector<std::uint8_t> salt(16, 3);
        VaultConfig v1;
        v1.version = 1;
        v1.iterations = 1000;
        v1.salt = support::base64Encode(salt.data(), salt.size());
        SecureBytes key = deriveKey(password, salt, v1.iterations);
        v1.verifier = seal(key, kVersion1Marker);
        EXPECT_TRUE(store->putSetting(kSettingVaultConfig, configToJson(v1)).ok());
        return key;
    }
    // Ana's record, stored as a vault of the earlier form sealed it, under `key`.
    PatientRecord storeVersion1Record(const SecureBytes& key) {
        PatientRecord r;
        r.id = "patient-1-aaaaaa";
        r.firstName = "Ana";
        r.document = document::newRecordDocument("Ana", "", "");
        db->exec("INSERT INTO patients (id, object) VALUES ('" + r.id + "', '" +
                 support::toJsonText(sealRecordWith(key, recordToJson(r))) + "')");
        return r;
    }
    // Every byte the store wrote: the database file and its log.
    std::string filesOnDisk() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
        return all;
    }

    std::filesystem::path dir;
    MemoryKeyValue keyValue;
    std::unique_ptr<VaultSession> session;
    std::unique_ptr<Database> db;
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<Vault> vault;
};

}  // namespace genogram::storage::testing
