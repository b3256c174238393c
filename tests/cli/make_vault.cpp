// Creates the vault of a data folder, as the program's first start does:
// make_vault DIR PASSWORD-FILE.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "storage/database.h"
#include "storage/record_store.h"
#include "storage/vault.h"
#include "storage/vault_session.h"

// Exit codes: 2 for a wrong number of arguments, 1 when the vault cannot be created, 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_vault DIR PASSWORD-FILE\n";
        return 2;
    }
    std::ifstream in(argv[2]);
    std::string password;
    // Takes the first line without its line break, so a newline at the end of the file is not part
    // of the password.
    std::getline(in, password);
    using namespace genogram::storage;
    initSecureMemory();
    VaultSession session;
    Database db((std::filesystem::path(argv[1]) / kDatabaseFileName).string());
    // The store and the vault are built on db and session, which are declared earlier and so
    // outlive them.
    RecordStore store(db, session);
    Vault vault(store, session);
    auto made = vault.createVault(password, false);
    if (!made.ok()) {
        std::cerr << "cannot create the vault\n";
        return 1;
    }
    return 0;
}
