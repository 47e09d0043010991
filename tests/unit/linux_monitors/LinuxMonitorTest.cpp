/*
 * Tests the shared monitor machinery through RecordingMonitor, which logs its Prepare and Capture
 * calls into a Journal that outlives it. The plain monitor is driven by calling Tick by hand. It
 * prepares on tick 0 and captures on tick 6 of a seven-tick cycle, and it starts no thread.
 * RunningMonitor wraps the same class with a thread. Its tests check that the first tick comes
 * only after construction has finished, that destruction waits for a running tick and stops all
 * later ones, and that Stop ends the loop while Query still answers. A thread-creation function
 * that always fails shows that initial values are kept and that the failure is logged once.
 */
#include "linux/LinuxMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/log/Log.h"

namespace {

using namespace std::chrono_literals;
using vornLinux::LinuxMonitor;
using vornLinux::RunningMonitor;

// What a monitor did, kept outside it so it can be read after destruction.
struct Journal {
    // The counters and flags are atomic because the monitor thread writes them while the test
    // thread reads them.
    std::atomic<int> prepares{0};
    std::atomic<int> captures{0};
    std::atomic<bool> constructedBeforeFirstTick{false};
    std::atomic<bool> tickEntered{false};
    std::atomic<bool> tickFinished{false};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> tickAfterDestruction{false};
    std::string events;  // touched only without a thread
};

class RecordingMonitor : public LinuxMonitor {
public:
    // The constructor sleeps for constructionTime before it sets constructed. If a thread ticked
    // early, the first Prepare would record constructedBeforeFirstTick as false.
    explicit RecordingMonitor(Journal& journal, std::chrono::milliseconds prepareTime = 0ms,
                              std::chrono::milliseconds constructionTime = 0ms)
        : journal(journal), prepareTime(prepareTime) {
        // Work that must be done before the first tick may touch the object.
        std::this_thread::sleep_for(constructionTime);
        constructed = true;
    }
    ~RecordingMonitor() override { journal.destroyed = true; }

    void Prepare() override {
        // Any Prepare after the destructor has run is recorded, so the tests can assert that none
        // happened.
        if (journal.destroyed) journal.tickAfterDestruction = true;
        // Only the first Prepare records whether construction had finished.
        if (journal.prepares == 0) journal.constructedBeforeFirstTick = constructed;
        journal.tickEntered = true;
        // prepareTime stretches the tick, giving destruction a window in which to land while a
        // tick is running.
        std::this_thread::sleep_for(prepareTime);
        ++journal.prepares;
        journal.events += 'P';
        // The answer changes from "initial" to "prepared", so Query shows whether a Prepare has
        // run.
        value = "prepared";
        journal.tickFinished = true;
    }
    void Capture() override {
        ++journal.captures;
        journal.events += 'C';
    }
    std::string GetValue(vornServer::mqCmdType code) override {
        return code == vornServer::cmdCpuUsage ? value : std::string();
    }

private:
    Journal& journal;
    std::chrono::milliseconds prepareTime;
    bool constructed = false;
    std::string value = "initial";
};

template <class Predicate>
bool WaitFor(Predicate done) {
    // WaitFor polls for up to about 5 s (500 × 10 ms) and returns the condition's final value.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

TEST(MonitorCycle, PreparesAtTickZeroAndCapturesAtTickSix) {
    Journal journal;
    RecordingMonitor monitor(journal);
    for (int i = 0; i < 14; ++i) {
        monitor.Tick();
        // A dot after every tick shows which tick each call came on: P at ticks 0 and 7, C at
        // ticks 6 and 13.
        journal.events += '.';
    }
    // Seven ticks per cycle: Prepare, five idle ticks, Capture.
    EXPECT_EQ(journal.events, "P......C.P......C.");
}

TEST(MonitorCycle, PlainMonitorHasNoThread) {
    Journal journal;
    RecordingMonitor monitor(journal);
    // 50 ms would be long enough for a thread to tick, had one been started.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(journal.prepares, 0);
    EXPECT_FALSE(monitor.IsRunning());
    EXPECT_EQ(monitor.Query(vornServer::cmdCpuUsage), "initial");
}

TEST(MonitorThread, FirstTickWaitsForTheCompleteMonitor) {
    Journal journal;
    {
        RunningMonitor<RecordingMonitor> monitor(journal, 0ms, 100ms);
        ASSERT_TRUE(WaitFor([&] { return journal.prepares > 0; }));
        EXPECT_TRUE(journal.constructedBeforeFirstTick);
        EXPECT_EQ(monitor.Query(vornServer::cmdCpuUsage), "prepared");
        EXPECT_TRUE(monitor.IsRunning());
    }
    EXPECT_TRUE(journal.destroyed);
}

TEST(MonitorThread, DestructionDuringATickWaitsForIt) {
    Journal journal;
    // Prepare takes 300 ms here, so the reset below lands in the middle of it.
    auto monitor = std::make_unique<RunningMonitor<RecordingMonitor>>(journal, 300ms);
    ASSERT_TRUE(WaitFor([&] { return journal.tickEntered.load(); }));
    monitor.reset();
    // tickFinished being true shows that the destructor waited for the running Prepare to end.
    EXPECT_TRUE(journal.tickFinished);
    EXPECT_FALSE(journal.tickAfterDestruction);
}

TEST(MonitorThread, NoTickAfterDestructionWhileSleeping) {
    Journal journal;
    auto monitor = std::make_unique<RunningMonitor<RecordingMonitor>>(journal);
    ASSERT_TRUE(WaitFor([&] { return journal.prepares > 0; }));
    monitor.reset();  // the thread sleeps in its first interval
    const int prepares = journal.prepares;
    const int captures = journal.captures;
    // Counts that stay unchanged over the next 100 ms mean the stopped thread made no further
    // tick.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(journal.prepares, prepares);
    EXPECT_EQ(journal.captures, captures);
    EXPECT_FALSE(journal.tickAfterDestruction);
}

TEST(MonitorThread, StopEndsTheLoop) {
    Journal journal;
    RunningMonitor<RecordingMonitor> monitor(journal);
    ASSERT_TRUE(WaitFor([&] { return journal.prepares > 0; }));
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
    // Queries still answer once the thread has stopped.
    EXPECT_EQ(monitor.Query(vornServer::cmdCpuUsage), "prepared");
}

// FailingCreate has pthread_create's signature and returns EAGAIN without starting a thread.
int FailingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST(MonitorThread, FailedCreationAnswersInitialValuesAndLogsOnce) {
    char pattern[] = "/tmp/vorn-monitor-log-XXXXXX";
    // mkdtemp replaces the XXXXXX with a unique name and creates the directory, so the log file
    // does not collide with other runs.
    const std::string dir = ::mkdtemp(pattern);
    const std::string logFile = dir + "/monitor.txt";
    vornLog::initLog(logFile, vornLog::info);
    Journal journal;
    {
        RecordingMonitor monitor(journal);
        // Initial gets the failing creation function, so the monitor has to carry on with no
        // thread.
        monitor.Initial(&FailingCreate);
        EXPECT_FALSE(monitor.IsRunning());
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(monitor.Query(vornServer::cmdCpuUsage), "initial");
        EXPECT_EQ(monitor.Query(vornServer::cmdIP), "");
        EXPECT_EQ(journal.prepares, 0);
    }
    vornLog::shutdownLog();
    std::ifstream file(logFile);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string line = "Monitor thread create failed, rc: " + std::to_string(EAGAIN);
    const auto first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    // The second search starts one character after the first match; finding nothing there means
    // the failure was logged exactly once.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

}  // namespace
