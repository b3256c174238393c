#pragma once
// What the test tools that work on a data folder start from: their two
// arguments (TOOL DIR PASSWORD-FILE), the password read from its file, and
// the folder's store and vault, still locked.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "storage/database.h"
#include "storage/record_store.h"
#include "storage/vault.h"
#include "storage/vault_session.h"

struct FolderVault {
    explicit FolderVault(const std::filesystem::path& dir)
        : db((dir / genogram::storage::kDatabaseFileName).string()),
          store(db, session),
          vault(store, session) {}

    std::string password;
    genogram::storage::VaultSession session;
    genogram::storage::Database db;
    genogram::storage::RecordStore store;
    genogram::storage::Vault vault;
};

// Null, after the usage line, when the arguments are not DIR PASSWORD-FILE.
inline std::unique_ptr<FolderVault> openFolderVault(int argc, char** argv, const char* tool) {
    if (argc != 3) {
        std::cerr << "usage: " << tool << " DIR PASSWORD-FILE\n";
        return nullptr;
    }
    genogram::storage::initSecureMemory();
    auto folder = std::make_unique<FolderVault>(argv[1]);
    std::ifstream in(argv[2]);
    std::getline(in, folder->password);
    return folder;
}
