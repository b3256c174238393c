// For the walks: makes today's session of a data folder's records look as if
// it happened the day before, so that opening them again shows what changed
// "since the last session". The snapshot the program kept at today's first
// opening is read and stored again under yesterday's date, through the
// store's own code (sealed by the vault, unlocked with the password).
//   day_before DIR PASSWORD-FILE
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "../cli/folder_vault.h"
#include "notation/dates.h"

namespace {

std::string isoDay(std::chrono::sys_days day) {
    const std::chrono::year_month_day d{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()),
                  unsigned(d.day()));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = openFolderVault(argc, argv, "day_before");
    if (!folder)
        return 2;
    auto& store = folder->store;
    auto& vault = folder->vault;
    auto unlocked = vault.unlockWithPassword(folder->password);
    if (!unlocked.ok() || !unlocked.value()) {
        std::cerr << "cannot unlock the vault\n";
        return 1;
    }
    const auto t = genogram::notation::todayLocal();
    const std::chrono::sys_days today{std::chrono::year{t.year} / t.month / t.day};
    const std::string yesterday = isoDay(today - std::chrono::days{1});
    const std::string tomorrow = isoDay(today + std::chrono::days{1});
    const std::string todayText = isoDay(today);
    auto list = store.listRecords();
    if (!list.ok())
        return 1;
    int moved = 0;
    for (const auto& r : list.value()) {
        auto kept = store.previousOpening(r.id, tomorrow);
        if (!kept.ok() || !kept.value() || kept.value()->day != todayText)
            continue;
        if (!store.noteOpening(r.id, kept.value()->document, yesterday).ok())
            return 1;
        std::cout << r.id << ": today's opening also kept as " << yesterday << "\n";
        ++moved;
    }
    vault.lockVault();
    return moved > 0 ? 0 : 1;
}
