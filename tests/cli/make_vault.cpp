// Creates the vault of a data folder, as the program's first start does:
// make_vault DIR PASSWORD-FILE.
#include <iostream>

#include "folder_vault.h"

int main(int argc, char** argv) {
    const auto folder = openFolderVault(argc, argv, "make_vault");
    if (!folder)
        return 2;
    auto made = folder->vault.createVault(folder->password, false);
    if (!made.ok()) {
        std::cerr << "cannot create the vault\n";
        return 1;
    }
    return 0;
}
