/*
 * Drives SimController through port reads and writes as a host driver would: on an index/data
 * pair, writing the index selects a register and the data port reads or writes it. A transaction
 * is the command in 0x10, the sub-command in 0x11 and a trigger in 0x12, where 0x10 loads the page
 * for that pair and 0x30 stores the registers written since the command; reading 0x12 afterwards
 * gives bit 0 once done. Both pairs share one controller. Further tests cover faults, bus
 * transfers under command 0xF1, the aux status, the state file and a watched profile.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/SimController.h"

using vornSim::SimController;
using vornSim::SimProfile;

namespace {

// Throws with the parser's message so a bad profile stops the test.
SimProfile Parse(const std::string& text) {
    SimProfile profile;
    const std::string error = vornSim::ParseSimProfile(text, profile);
    if (!error.empty())
        throw std::runtime_error(error);
    return profile;
}

// Mailbox traffic as a driver makes it, on one index/data pair.
struct Pair {
    // A reference only: the controller must outlive the Pair.
    SimController& ec;
    uint16_t index;
    uint16_t data;

    void Set(uint8_t reg, uint8_t value) {
        ec.Write(index, reg);
        ec.Write(data, value);
    }
    uint8_t Get(uint8_t reg) {
        ec.Write(index, reg);
        return ec.Read(data);
    }
    uint8_t Status() { return ec.Read(data); }  // 0x12 still selected
    // The trigger goes last because writing it runs the transaction with command and sub already
    // set.
    void Start(uint8_t command, uint8_t sub, uint8_t trigger) {
        Set(0x10, command);
        Set(0x11, sub);
        Set(0x12, trigger);
    }
};

// Two pages under command 0xB1, one aux value, and bus device 0x16 holding two bytes at 0x0D.
const char* const Pages = R"({
  "pages": [{"command": "0xB1", "sub": "0x03", "registers": {"0x13": 87, "0x14": 1, "0x27": 9}},
            {"command": "0xB1", "sub": "0x04", "registers": {"0x13": 65}}],
  "aux": {"0x8A": "0x03"},
  "bus": {"devices": ["0x16"], "data": [{"first": "0x16", "second": "0x0D", "bytes": [87, 0]}]}})";

}  // namespace

TEST(SimController, ReadLoadsThePageOfCommandAndSubCommand) {
    SimController ec(Parse(Pages));
    // The same checks run on both index/data pairs.
    for (auto [index, data] : {std::pair<uint16_t, uint16_t>{0x280, 0x281}, {0x6C, 0x6D}}) {
        Pair pair{ec, index, data};
        pair.Start(0xB1, 0x03, 0x10);
        EXPECT_EQ(pair.Status() & 1, 1);
        EXPECT_EQ(pair.Get(0x13), 87);
        EXPECT_EQ(pair.Get(0x14), 1);
        EXPECT_EQ(pair.Get(0x15), 0) << "absent register reads 0";
        EXPECT_EQ(pair.Get(0x27), 9);
        pair.Start(0xB1, 0x04, 0x10);
        EXPECT_EQ(pair.Get(0x13), 65);
        EXPECT_EQ(pair.Get(0x14), 0) << "the previous page does not shine through";
        pair.Start(0x99, 0x00, 0x10);
        EXPECT_EQ(pair.Get(0x27), 0) << "unknown page";
    }
}

TEST(SimController, WriteStoresRegistersWrittenSinceTheCommand) {
    SimController ec(Parse(Pages));
    Pair pair{ec, 0x280, 0x281};
    pair.Set(0x15, 0x55);  // before the command register: not part of the write
    pair.Set(0x10, 0xB1);
    pair.Set(0x11, 0x03);
    pair.Set(0x14, 0x80);
    // The 0x30 trigger stores only 0x14, written after the command; the earlier 0x15 is dropped.
    pair.Set(0x12, 0x30);
    EXPECT_EQ(pair.Status() & 1, 1);

    // Read back through the other pair: the same controller.
    Pair other{ec, 0x6C, 0x6D};
    other.Start(0xB1, 0x03, 0x10);
    EXPECT_EQ(other.Get(0x13), 87) << "not written, kept";
    EXPECT_EQ(other.Get(0x14), 0x80) << "written";
    EXPECT_EQ(other.Get(0x15), 0) << "written before the command, not stored";
}

TEST(SimController, StatusBeforeAnyTransactionIsNotDone) {
    SimController ec(Parse(Pages));
    Pair pair{ec, 0x280, 0x281};
    // Selecting the status register before any trigger reads 0; 0x55 then runs nothing, so it
    // stays 0.
    pair.ec.Write(0x280, 0x12);
    EXPECT_EQ(pair.Status(), 0);
    pair.Start(0xB1, 0x03, 0x55);  // not a trigger
    EXPECT_EQ(pair.Status(), 0);
}

// Fault modes per command and sub: timeout never sets done; fail reads 0 once, then 2; busy with
// reads 3 is done from the third read. Sub 4 has neither page nor fault and completes at once. The
// timeout fault wins although page 1/1 exists.
TEST(SimController, FaultsShapeTheStatus) {
    SimController ec(Parse(R"({"pages": [{"command": 1, "sub": 1, "registers": {"0x13": 5}}],
      "faults": [{"command": 1, "sub": 1, "mode": "timeout"},
                 {"command": 1, "sub": 2, "mode": "fail"},
                 {"command": 1, "sub": 3, "mode": "busy", "reads": 3}]})"));
    Pair pair{ec, 0x280, 0x281};
    struct Case {
        uint8_t sub;
        std::vector<uint8_t> statuses;
    } const cases[] = {
        {1, {0, 0, 0, 0}},
        {2, {0, 2, 2, 2}},
        {3, {0, 0, 1, 1}},
        {4, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        pair.Start(1, c.sub, 0x10);
        std::vector<uint8_t> seen;
        for (size_t i = 0; i < c.statuses.size(); ++i)
            seen.push_back(pair.Status());
        EXPECT_EQ(seen, c.statuses) << "sub " << int(c.sub);
        // StatusReads counts from the latest trigger, so it matches the reads just made in each
        // case.
        EXPECT_EQ(ec.StatusReads(), c.statuses.size());
    }
}

TEST(SimController, BusTransfers) {
    SimController ec(Parse(Pages));
    Pair pair{ec, 0x280, 0x281};
    // Fills the bus request: 0x14 device, 0x15 kind, 0x16 register, 0x17 zero; as the cases show,
    // kind 0x0C reads a word and 0x8C writes one, data sits from 0x18 on, and the bus result is
    // bit 0 of 0x13.
    auto header = [&](uint8_t first, uint8_t kind, uint8_t second) {
        pair.Set(0x10, 0xF1);
        pair.Set(0x11, 0x01);
        pair.Set(0x14, first);
        pair.Set(0x15, kind);
        pair.Set(0x16, second);
        pair.Set(0x17, 0);
    };
    // Read a word the profile holds.
    header(0x16, 0x0C, 0x0D);
    pair.Set(0x12, 0x30);
    EXPECT_EQ(pair.Status() & 1, 1);
    EXPECT_EQ(pair.Get(0x13) & 1, 1);
    EXPECT_EQ(pair.Get(0x18), 87);
    EXPECT_EQ(pair.Get(0x19), 0);

    // Write two bytes elsewhere, then read them back.
    header(0x16, 0x8C, 0x20);
    pair.Set(0x18, 0x34);
    pair.Set(0x19, 0x12);
    pair.Set(0x12, 0x30);
    EXPECT_EQ(pair.Get(0x13) & 1, 1);
    header(0x16, 0x0C, 0x20);
    pair.Set(0x18, 0);  // a read must load, not keep the latch
    pair.Set(0x12, 0x30);
    EXPECT_EQ(pair.Get(0x18), 0x34);
    EXPECT_EQ(pair.Get(0x19), 0x12);
    // Only two bytes were stored, so the third data register reads 0.
    EXPECT_EQ(pair.Get(0x1A), 0);

    // A device the profile does not list.
    header(0x17, 0x0C, 0x0D);
    pair.Set(0x12, 0x30);
    EXPECT_EQ(pair.Status() & 1, 1);
    // The transaction completes; only the bus result bit stays clear.
    EXPECT_EQ(pair.Get(0x13) & 1, 0);
}

// Writing a select code to 0x282 and reading 0x283 gives the profile's aux value, or 0 for a code
// it lacks.
TEST(SimController, AuxStatusOfTheSecondPair) {
    SimController ec(Parse(Pages));
    struct Case {
        uint8_t select;
        uint8_t expected;
    } const cases[] = {{0x8A, 0x03}, {0x8B, 0x00}};
    for (const auto& c : cases) {
        ec.Write(0x282, c.select);
        EXPECT_EQ(ec.Read(0x283), c.expected) << int(c.select);
    }
}

// The state file is written only by a store; it then parses as a profile holding the new page with
// just its written register, and the untouched B1/03 page as loaded.
TEST(SimController, StateFileShowsThePagesAfterEachWrite) {
    const std::string path = ::testing::TempDir() + "sim-state-" + std::to_string(::getpid()) + ".json";
    std::remove(path.c_str());
    SimController ec(Parse(Pages));
    ec.SetStateFile(path);
    Pair pair{ec, 0x280, 0x281};

    pair.Start(0xB1, 0x03, 0x10);  // a read leaves no file
    EXPECT_FALSE(std::ifstream(path).good());

    pair.Set(0x10, 0xC0);
    pair.Set(0x11, 0x01);
    pair.Set(0x14, 210);
    pair.Set(0x12, 0x30);
    std::ifstream in(path);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const SimProfile state = Parse(text);
    const std::map<uint8_t, uint8_t> written{{0x14, 210}};
    const std::map<uint8_t, uint8_t> kept{{0x13, 87}, {0x14, 1}, {0x27, 9}};
    EXPECT_EQ(state.pages.at({0xC0, 0x01}), written);
    EXPECT_EQ(state.pages.at({0xB1, 0x03}), kept);
    std::remove(path.c_str());
}

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The host's completion wait: one status read, then up to 100 more; done
// counts only when seen before the hundredth poll.
bool HostWait(Pair& pair) {
    // Worked: busy reads 100 is seen done at poll 99, so true; reads 101 is done only at poll 100,
    // so false; reads 102 is never seen done and the loop stops at poll 100 after 101 status
    // reads.
    for (int poll = 0;; ++poll) {
        const bool done = (pair.Status() & 1) != 0;
        if (done) return poll < 100;
        if (poll == 100) return false;
    }
}

// Writes the profile aside and renames it over the file, as a test does
// while the daemon runs.
void ReplaceFile(const std::string& path, const std::string& text) {
    // Writing aside and renaming means a watcher sees the old file or the new one, never half of
    // it.
    const std::string partial = path + ".new";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << text;
    }
    ASSERT_EQ(std::rename(partial.c_str(), path.c_str()), 0);
}

uint8_t ReadPercent(SimController& ec) {
    Pair pair{ec, 0x280, 0x281};
    // Loads page B1/03 and reads its register 0x13.
    pair.Start(0xB1, 0x03, 0x10);
    return pair.Get(0x13);
}

}  // namespace

// A write takes effect only when the controller completes it: a busy write
// the host gave up on is not stored, one that finishes in time is.
TEST(SimController, BusyWriteIsStoredOnlyWhenItCompletes) {
    struct Case {
        uint32_t reads;
        bool hostSucceeds;
        uint8_t stored;
    } const cases[] = {{1, true, 210}, {100, true, 210}, {101, false, 1}, {102, false, 1}, {5000, false, 1}};
    for (const auto& c : cases) {
        const std::string path = ::testing::TempDir() + "sim-busy-" + std::to_string(::getpid()) + ".json";
        std::remove(path.c_str());
        SimController ec(Parse(R"({"pages": [{"command": "0xB1", "sub": "0x03", "registers": {"0x14": 1}}],
          "faults": [{"command": "0xB1", "sub": "0x03", "mode": "busy", "reads": )" +
                               std::to_string(c.reads) + "}]}"));
        ec.SetStateFile(path);
        Pair pair{ec, 0x280, 0x281};
        pair.Set(0x10, 0xB1);
        pair.Set(0x11, 0x03);
        pair.Set(0x14, 210);
        pair.Set(0x12, 0x30);
        EXPECT_EQ(HostWait(pair), c.hostSucceeds) << c.reads;
        // An abandoned write never created the state file; a completed one did.
        EXPECT_EQ(std::ifstream(path).good(), c.hostSucceeds) << c.reads;

        // What the page holds now, shown by the state file after a write
        // elsewhere that completes at once.
        pair.Set(0x10, 0xB1);
        pair.Set(0x11, 0x04);
        pair.Set(0x13, 7);
        pair.Set(0x12, 0x30);
        ASSERT_TRUE(HostWait(pair));
        const SimProfile state = Parse(ReadText(path));
        EXPECT_EQ(state.pages.at({0xB1, 0x03}).at(0x14), c.stored) << c.reads;
        std::remove(path.c_str());
    }
}

TEST(SimController, BusWritesReachTheStateFile) {
    const std::string path = ::testing::TempDir() + "sim-bus-state-" + std::to_string(::getpid()) + ".json";
    std::remove(path.c_str());
    SimController ec(Parse(Pages));
    ec.SetStateFile(path);
    Pair pair{ec, 0x280, 0x281};
    // With umask 0 the 0644 check reflects only the mode the controller itself sets.
    const mode_t umaskBefore = ::umask(0);  // as in daemon mode
    pair.Set(0x10, 0xF1);
    pair.Set(0x11, 0x01);
    pair.Set(0x14, 0x16);
    pair.Set(0x15, 0x8C);  // write word
    pair.Set(0x16, 0x20);
    pair.Set(0x17, 0);
    pair.Set(0x18, 0x34);
    pair.Set(0x19, 0x12);
    pair.Set(0x12, 0x30);
    ASSERT_EQ(pair.Status() & 1, 1);
    ::umask(umaskBefore);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << "not writable by others whatever the umask";

    // The state keeps the device list, the new bus bytes beside the profile's own, and the pages.
    const SimProfile state = Parse(ReadText(path));
    EXPECT_EQ(state.busDevices, (std::set<uint8_t>{0x16}));
    EXPECT_EQ(state.busData.at({0x16, 0x20}), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(state.busData.at({0x16, 0x0D}), (std::vector<uint8_t>{87, 0}));
    EXPECT_EQ(state.pages.at({0xB1, 0x03}).at(0x13), 87) << "the pages are still there";
    std::remove(path.c_str());
}

TEST(SimController, WatchedProfileIsReadAgainWhenTheFileChanges) {
    char dir[] = "/tmp/sim-watch-XXXXXX";
    // Each watch test gets its own directory from mkdtemp.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/profile.json";
    ReplaceFile(path, Pages);
    SimController ec(Parse(Pages));
    ec.WatchProfile(path);
    EXPECT_EQ(ReadPercent(ec), 87);

    std::string drained = Pages;
    // The replacement is also ten characters, so only the value changes.
    drained.replace(drained.find("\"0x13\": 87"), 10, "\"0x13\": 9 ");
    ReplaceFile(path, drained);
    // Waiting past the check interval lets the next transaction see the changed file.
    usleep((SimController::ProfileCheckMs + 20) * 1000);
    EXPECT_EQ(ReadPercent(ec), 9) << "the next transaction runs on the new file";

    // A broken file keeps what was loaded; once mended it is read again.
    ReplaceFile(path, "{\"pages\": [");
    usleep((SimController::ProfileCheckMs + 20) * 1000);
    EXPECT_EQ(ReadPercent(ec), 9);
    ReplaceFile(path, Pages);
    usleep((SimController::ProfileCheckMs + 20) * 1000);
    EXPECT_EQ(ReadPercent(ec), 87);

    std::remove(path.c_str());
    rmdir(dir);
}

// Without WatchProfile the controller keeps the pages it was built with, whatever the file now
// holds.
TEST(SimController, UnwatchedProfileNeverChanges) {
    char dir[] = "/tmp/sim-watch-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/profile.json";
    ReplaceFile(path, Pages);
    SimController ec(Parse(Pages));
    std::string drained = Pages;
    drained.replace(drained.find("\"0x13\": 87"), 10, "\"0x13\": 9 ");
    ReplaceFile(path, drained);
    usleep((SimController::ProfileCheckMs + 20) * 1000);
    EXPECT_EQ(ReadPercent(ec), 87);
    std::remove(path.c_str());
    rmdir(dir);
}
