// Kills a process that keeps saving a record, a thousand times, at random
// moments, and checks after each kill that the database opens, passes its
// integrity check and holds the last committed save whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "storage/record_store.h"

using namespace genogram;
using namespace genogram::storage;

namespace {

struct WriterRun {
    long lastReported = -1;
};

// Starts the writer, lets it work for `millis`, kills it, and returns the
// last save number it reported as committed.
WriterRun runAndKill(const std::string& dir, int millis) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(DURADOZEDI_CRASH_WRITER, DURADOZEDI_CRASH_WRITER, dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    WriterRun r;
    // Only complete lines count.
    const auto end = out.rfind('\n');
    if (end != std::string::npos) {
        const auto start = out.rfind('\n', end - 1);
        r.lastReported = std::stol(out.substr(start == std::string::npos ? 0 : start + 1, end));
    }
    return r;
}

}  // namespace

TEST(CrashSafety, EveryCommittedSaveSurvivesAKill) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("duradozedi-crash-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delay(5, 45);
    const int kills = 1000;
    long highest = -1;
    int reportedSaves = 0;
    for (int k = 0; k < kills; ++k) {
        const WriterRun run = runAndKill(dir.string(), delay(random));
        VaultSession session;
        Database db((dir / kDatabaseFileName).string());
        Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        ASSERT_EQ(check.text(0), "ok") << "after kill " << k;
        RecordStore store(db, session);
        session.noteConfigRead(false);
        auto list = store.listRecords();
        ASSERT_TRUE(list.ok()) << "after kill " << k;
        if (list.value().empty()) continue;  // killed before the first commit
        ASSERT_EQ(list.value().size(), 1u) << "after kill " << k;
        auto record = store.getRecord(list.value()[0].id);
        ASSERT_TRUE(record.ok() && record.value()) << "after kill " << k;
        const long saved = std::stol(record.value()->firstName.substr(5));
        // The last committed save is there: the last one reported (in this
        // run or an earlier one), or one that committed just before the kill
        // and had no time to say so.
        const long committed = std::max(highest, run.lastReported);
        ASSERT_GE(saved, committed) << "a committed save was lost after kill " << k;
        ASSERT_LE(saved, committed + 1) << "after kill " << k;
        ASSERT_EQ(record.value()->document.nodes.size(), saved == 0 ? 1u : 61u) << "after kill " << k;
        if (saved > 0) {
            ASSERT_EQ(record.value()->document.nodes[0]->person()->metadata.clinicalNotes.size(),
                      static_cast<std::size_t>(saved % 4000));
        }
        highest = saved;
        if (run.lastReported >= 0) ++reportedSaves;
    }
    std::printf("%d kills; the record was saved %ld times; %d runs had committed before being killed\n",
                kills, highest, reportedSaves);
    EXPECT_GT(highest, 100);
    std::filesystem::remove_all(dir);
}
