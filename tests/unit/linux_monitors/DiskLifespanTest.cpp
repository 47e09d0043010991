/*
 * Exercises the disk wear estimate, which is reported as text with two decimals and -1.00 when
 * unknown. A FakeDiskDevice hands DiskLifespan prepared SMART blocks or NVMe health pages and
 * records the device node of each request. The tests cover how the SMART attribute table is
 * walked, how the NVMe percentage is turned into remaining life, how often the device is asked,
 * and which node DiskMonitor's chosen disk leads to. The last test runs a RunningMonitor whose
 * SMART request blocks. It checks that queries still answer the stored values meanwhile, and that
 * the measurement lands once the request is released.
 */
#include "linux/DiskLifespan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeDiskDevice.h"
#include "TempRoot.h"
#include "linux/DiskMonitor.h"
#include "linux/LinuxMonitor.h"

namespace {

using vornLinux::DiskBlock;
using vornLinux::DiskLifespan;
using vornLinux::DiskMonitor;

// One attribute to place in the block: slot 0..29 picks its 12-byte entry, id goes in the entry's
// first byte, and only the low 48 bits of raw are written.
struct Attribute {
    int slot;
    uint8_t id;
    uint64_t raw;  // 48 bits
};

// A SMART READ DATA block: 30 slots of 12 bytes from byte 2, the raw value
// in bytes 5..10 of a slot, least significant first. Bytes that do not
// belong to the walked fields are noise.
DiskBlock SmartBlock(const std::vector<Attribute>& attributes) {
    DiskBlock block{};
    // Every byte gets a position-dependent pattern first, so the walk cannot lean on zeros in
    // bytes it should not read.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x5A ^ i);
    // Slots not listed get IDs 1..30, none of which is 167 or 168, so they carry no wear
    // attribute.
    for (int slot = 0; slot < 30; ++slot) block[2 + slot * 12] = static_cast<uint8_t>(slot + 1);
    for (const auto& a : attributes) {
        // Slot s starts at byte 2 + 12 * s; slot 4, for instance, starts at byte 50.
        uint8_t* at = block.data() + 2 + a.slot * 12;
        at[0] = a.id;
        // Byte i of the raw field holds bits 8i..8i+7, so 300 becomes 0x2C, 0x01 followed by four
        // zeros.
        for (int i = 0; i < 6; ++i) at[5 + i] = static_cast<uint8_t>(a.raw >> (8 * i));
    }
    return block;
}

struct SmartCase {
    const char* name;
    std::vector<Attribute> attributes;
    const char* text;
};

// 167 is read as the average erase count and 168 as the maximum; the answer is 100 * (1 - average
// / maximum), e.g. 300 of 3000 gives 90.00. The cases show -1.00 for a zero average, an average
// above the maximum, or a missing attribute, and that slot order does not matter: 100 of 400 gives
// 75.00.
const SmartCase kSmart[] = {
    {"average_300_of_3000", {{4, 167, 300}, {5, 168, 3000}}, "90.00"},
    {"maximum_before_average", {{0, 168, 400}, {29, 167, 100}}, "75.00"},
    {"average_equals_maximum", {{4, 167, 3000}, {5, 168, 3000}}, "0.00"},
    {"average_above_maximum", {{4, 167, 3001}, {5, 168, 3000}}, "-1.00"},
    {"average_zero", {{4, 167, 0}, {5, 168, 3000}}, "-1.00"},
    {"maximum_missing", {{4, 167, 300}}, "-1.00"},
    {"no_wear_attributes", {}, "-1.00"},
    // All six raw bytes count: 2^40 of 2^41.
    {"forty_eight_bit_raw_values", {{1, 167, 1ull << 40}, {2, 168, 1ull << 41}}, "50.00"},
    // A later slot with the same ID overrides the earlier one.
    {"later_slot_overrides", {{1, 167, 2900}, {2, 168, 3000}, {9, 167, 1500}}, "50.00"},
};

class SmartWalkTest : public ::testing::TestWithParam<SmartCase> {};

TEST_P(SmartWalkTest, RemainingShareOfTheMaximumEraseCount) {
    vornTest::DiskRequests requests;
    requests.smart = SmartBlock(GetParam().attributes);
    // No SetDisk call here, so the request goes out as a SMART read.
    DiskLifespan lifespan(std::make_unique<vornTest::FakeDiskDevice>(requests));
    lifespan.CheckLifespan();
    EXPECT_EQ(lifespan.Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SmartWalkTest, ::testing::ValuesIn(kSmart),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmartWalk, IgnoresBytesBeyondTheThirtySlots) {
    DiskBlock block = SmartBlock({{3, 168, 1000}});
    // Slot 30 would start at byte 362: not part of the table.
    block[362] = 167;
    for (int i = 0; i < 6; ++i) block[367 + i] = 0;
    block[367] = 100;  // would answer 90.00 if it were walked
    // FromSmartData is called directly on the block; with only the maximum found it returns -1.0.
    EXPECT_EQ(DiskLifespan::FromSmartData(block), -1.0);
}

struct NvmeCase {
    int percentageUsed;
    const char* text;
};

class NvmeLogTest : public ::testing::TestWithParam<NvmeCase> {};

TEST_P(NvmeLogTest, RemainingLifeIsHundredLessPercentageUsed) {
    vornTest::DiskRequests requests;
    requests.nvme.fill(0xEE);
    // Only byte 5 of the page, the percentage used, is set; the 0xEE filler elsewhere must not
    // change the answer.
    requests.nvme[5] = static_cast<uint8_t>(GetParam().percentageUsed);
    DiskLifespan lifespan(std::make_unique<vornTest::FakeDiskDevice>(requests));
    // A disk named like an NVMe namespace makes the check read the health log instead of SMART
    // data.
    lifespan.SetDisk("nvme0n1");
    lifespan.CheckLifespan();
    EXPECT_EQ(lifespan.Text(), GetParam().text);
    // An empty SMART node list shows that no SMART request was made alongside the NVMe one.
    EXPECT_TRUE(requests.smartNodes.empty());
}

// Remaining life is 100 minus percentage used, floored at 0: 13 gives 87.00, while 100 and 255
// both give 0.00.
INSTANTIATE_TEST_SUITE_P(PercentageUsed, NvmeLogTest,
                         ::testing::Values(NvmeCase{0, "100.00"}, NvmeCase{13, "87.00"}, NvmeCase{100, "0.00"},
                                           NvmeCase{255, "0.00"}),
                         [](const auto& info) { return std::to_string(info.param.percentageUsed); });

TEST(DiskLifespan, MeasuresAtFirstCheckAndThenEvery601st) {
    vornTest::DiskRequests requests;
    requests.smart = SmartBlock({{0, 167, 300}, {1, 168, 3000}});
    DiskLifespan lifespan(std::make_unique<vornTest::FakeDiskDevice>(requests));
    // Before the first check the text is already the unknown -1.00.
    EXPECT_EQ(lifespan.Text(), "-1.00");
    lifespan.CheckLifespan();
    EXPECT_EQ(lifespan.Text(), "90.00");

    // The new block would answer 50.00, so the text reveals whether the device was asked again.
    requests.smart = SmartBlock({{0, 167, 1500}, {1, 168, 3000}});
    // Checks 2 through 601 are 600 checks that must not reach the device, which the node count of
    // 1 confirms.
    for (int check = 2; check <= 601; ++check) lifespan.CheckLifespan();
    EXPECT_EQ(requests.smartNodes.size(), 1u);
    EXPECT_EQ(lifespan.Text(), "90.00");
    lifespan.CheckLifespan();  // the 602nd
    EXPECT_EQ(requests.smartNodes.size(), 2u);
    EXPECT_EQ(lifespan.Text(), "50.00");
}

TEST(DiskLifespan, FailedRequestIsUnknownUntilTheNextMeasurement) {
    vornTest::DiskRequests requests;
    // The request reports failure, so the block stays unread and the estimate stays unknown.
    requests.succeed = false;
    requests.smart = SmartBlock({{0, 167, 300}, {1, 168, 3000}});
    DiskLifespan lifespan(std::make_unique<vornTest::FakeDiskDevice>(requests));
    lifespan.CheckLifespan();
    EXPECT_EQ(lifespan.Text(), "-1.00");
    requests.succeed = true;
    // This second check falls inside the interval, so there is no retry: still one SMART node
    // recorded and -1.00, even though the device would now succeed.
    lifespan.CheckLifespan();
    EXPECT_EQ(lifespan.Text(), "-1.00");
    EXPECT_EQ(requests.smartNodes.size(), 1u);
}

// Which request the disk monitor's chosen disk leads to.
struct NodeCase {
    const char* name;
    // A missing file makes the monitor fall back to /dev/sda, as the no_statistics case expects.
    const char* diskstats;  // nullptr: file missing
    const char* smartNode;  // "" when no SMART request
    const char* nvmeNode;   // "" when no NVMe request
};

// In each line the fields after the name are counters, and a nonzero eighth counter (sectors
// written) marks a disk that has written. virtio vda and mmcblk0 lead to no request of either
// kind.
const NodeCase kNodes[] = {
    {"classic_sda", "   8       0 sda 1 0 8 0 1 0 8 0 0 0 0\n", "/dev/sda", ""},
    {"classic_sdb", "   8      16 sdb 1 0 8 0 1 0 8 0 0 0 0\n", "/dev/sdb", ""},
    {"classic_sdb_beside_sda_without_writes",
     "   8       0 sda 1 0 8 0 0 0 0 0 0 0 0\n   8      16 sdb 1 0 8 0 1 0 8 0 0 0 0\n", "/dev/sdb", ""},
    {"other_scsi_disk", "   8      32 sdc 1 0 8 0 1 0 8 0 0 0 0\n", "/dev/sdc", ""},
    {"nvme_namespace", " 259       0 nvme0n1 1 0 8 0 1 0 8 0 0 0 0\n", "", "/dev/nvme0n1"},
    {"virtio_has_no_wear", " 254       0 vda 1 0 8 0 1 0 8 0 0 0 0\n", "", ""},
    {"emmc_has_no_wear", " 179       0 mmcblk0 1 0 8 0 1 0 8 0 0 0 0\n", "", ""},
    {"no_statistics", nullptr, "/dev/sda", ""},
};

class LifespanNodeTest : public ::testing::TestWithParam<NodeCase> {};

TEST_P(LifespanNodeTest, AsksTheChosenDisksNode) {
    vornTest::TempRoot root;
    if (GetParam().diskstats) root.Write("/proc/diskstats", GetParam().diskstats);
    vornTest::DiskRequests requests;
    // Every request fails, so the lifespan answer is -1.00 whichever node was asked; only the
    // recorded node matters.
    requests.succeed = false;
    DiskMonitor disk(std::make_unique<vornTest::FakeDiskDevice>(requests));
    disk.Tick();  // Prepare, then the measurement it found due
    const auto expect = [&](const std::vector<std::string>& asked, const std::string& node) {
        if (node.empty()) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            // Nodes are looked up under the temporary root, so "/dev/sda" is expected as
            // root.dir()/"dev/sda"; the leading slash is dropped because joining an absolute path
            // would replace the root.
            EXPECT_EQ(asked[0], (root.dir() / node.substr(1)).string());
        }
    };
    expect(requests.smartNodes, GetParam().smartNode);
    expect(requests.nvmeNodes, GetParam().nvmeNode);
    EXPECT_EQ(disk.GetValue(vornServer::cmdDiskLifespan), "-1.00");
}

INSTANTIATE_TEST_SUITE_P(Disks, LifespanNodeTest, ::testing::ValuesIn(kNodes),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk whose SMART request hangs (a disk that does not answer) until the
// test lets it finish.
class HangingDisk : public vornLinux::DiskDevice {
public:
    // Gate is shared by the test thread and the monitor thread. started tells the test that the
    // request is under way, and released lets the request return.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool released = false;
    };
    HangingDisk(Gate& gate, DiskBlock answer) : gate(gate), answer(answer) {}
    // Holding the mutex, the fake marks the request as started and wakes the test, then waits for
    // released; waiting gives the mutex up, so release() can take it.
    bool ReadSmartData(const std::string&, DiskBlock& block) override {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.started = true;
        gate.changed.notify_all();
        gate.changed.wait(lock, [this] { return gate.released; });
        block = answer;
        return true;
    }
    // The disk here is sda, so the NVMe path is never taken.
    bool ReadNvmeHealthLog(const std::string&, DiskBlock&) override { return false; }

private:
    Gate& gate;
    DiskBlock answer;
};

TEST(DiskMonitorThread, QueriesAnswerTheStoredValueWhileTheDiskIsMeasured) {
    using namespace std::chrono_literals;
    vornTest::TempRoot root;
    root.Write("/proc/diskstats", "   8       0 sda 1 0 8 0 1 0 8 0 0 0 0\n");
    HangingDisk::Gate gate;
    const auto release = [&gate] {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.released = true;
        gate.changed.notify_all();
    };
    vornLinux::RunningMonitor<DiskMonitor> disk(
        std::make_unique<HangingDisk>(gate, SmartBlock({{0, 167, 300}, {1, 168, 3000}})));
    // Whatever fails below, the hanging request ends before the monitor.
    struct ReleaseAtEnd {
        // releaseAtEnd is declared after disk and is therefore destroyed first, so an early ASSERT
        // return unblocks the monitor thread before the monitor is torn down.
        decltype(release)& run;
        ~ReleaseAtEnd() { run(); }
    } releaseAtEnd{release};
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // This waits up to 10 s for the monitor thread to enter the SMART request; if it never
        // does, there is nothing to test.
        ASSERT_TRUE(gate.changed.wait_for(lock, 10s, [&gate] { return gate.started; }));
    }
    // Both queries run on another thread, so a query that waited on the disk would show up as a
    // timeout instead of hanging the test thread.
    auto answer = std::async(std::launch::async, [&disk] {
        return std::make_pair(disk.Query(vornServer::cmdDiskLifespan), disk.Query(vornServer::cmdDiskRead));
    });
    const bool answered = answer.wait_for(5s) == std::future_status::ready;
    // release() comes before the ASSERT because the future returned by std::async blocks in its
    // destructor until the task ends. A query still stuck on the disk would otherwise hang the
    // test.
    release();
    ASSERT_TRUE(answered) << "a query waited for the disk request";
    // The stored values while the request hangs are the initial ones: -1.00 lifespan and a read
    // rate of 0.
    EXPECT_EQ(answer.get(), std::make_pair(std::string("-1.00"), std::string("0")));

    std::string measured;
    // The test polls for up to 500 × 10 ms until the released block (300 of 3000) has been turned
    // into 90.00.
    for (int i = 0; i < 500 && measured != "90.00"; ++i) {
        measured = disk.Query(vornServer::cmdDiskLifespan);
        if (measured != "90.00") std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(measured, "90.00");
}

}  // namespace
