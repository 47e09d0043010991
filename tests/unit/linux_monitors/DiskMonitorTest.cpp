/*
 * Checks which disk DiskMonitor reports on and the read and write rates it computes from two
 * /proc/diskstats readings taken under a temporary root. Each test writes the file, calls Prepare,
 * writes a later reading, calls Capture, and then reads GetValue. Fixture files of real-looking
 * statistics go through Advanced, which stamps each line with a distinct increase. From the
 * reported rates the test can then tell which line was chosen. Further cases cover integer
 * rounding, counters that went backwards, initial values, a file that disappears, and a window
 * whose chosen disk changed between Prepare and Capture.
 */
#include "linux/DiskMonitor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FakeDiskDevice.h"
#include "TempRoot.h"

namespace {

using vornLinux::DiskMonitor;
using vornServer::cmdDiskLifespan;
using vornServer::cmdDiskRead;
using vornServer::cmdDiskWrite;

// A fixture that cannot be opened yields an empty string, which the test's ASSERT_FALSE rejects.
std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(VORN_FIXTURE_DIR) + "/linux/diskstats/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The same statistics after a window in which the device on line i read
// 6 * (i + 1) and, when it had written before, 12 * (i + 1) more sectors, so
// that the rates tell which line was reported on: 512 * (i + 1) and
// 1024 * (i + 1) bytes/s. Devices without writes keep none.
std::string Advanced(const std::string& text) {
    std::string result;
    int index = 0;
    for (const auto& line : Lines(text)) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;) fields.push_back(field);
        // Field 5 is sectors read (after major, minor, name, reads and reads merged); line i gains
        // 6 * (i + 1) sectors, which over six seconds is 512 * (i + 1) bytes/s.
        fields[5] = std::to_string(std::stoull(fields[5]) + 6ull * (index + 1));
        // Field 9 is sectors written, and a zero is left at zero so a device that never wrote
        // still has not written in the later reading.
        if (fields[9] != "0") fields[9] = std::to_string(std::stoull(fields[9]) + 12ull * (index + 1));
        for (const auto& field : fields) result += field + " ";
        result += "\n";
        ++index;
    }
    return result;
}

// LineOf returns the 0-based line of the named device, or -1 when no line matches, which happens
// for the empty name of no_disk.
int LineOf(const std::string& text, const std::string& device) {
    int index = 0;
    for (const auto& line : Lines(text)) {
        std::istringstream in(line);
        std::string major, minor, name;
        in >> major >> minor >> name;
        if (name == device) return index;
        ++index;
    }
    return -1;
}

struct Selection {
    const char* fixture;
    const char* device;  // "" when no line qualifies
};

// Each fixture's file name is paired with the device whose line the rates must come from; an empty
// device means every rate is expected to be 0.
const Selection kSelections[] = {
    {"sda_without_writes_sdb_with", "sdb"},
    {"sda_minor_64_skipped", "sdb"},
    {"sda_and_sdb_with_writes", "sda"},
    {"sda_partition_only", "sdb"},
    {"classic_sdb_before_vda", "sdb"},
    {"only_vda", "vda"},
    {"nvme_with_partitions", "nvme0n1"},
    {"mmcblk_with_boot_areas", "mmcblk0"},
    {"sda_without_writes_beside_nvme", "nvme0n1"},
    {"loop_zram_dm_first", "nvme0n1"},
    {"no_disk", ""},
};

class DiskSelectionTest : public ::testing::TestWithParam<Selection> {};

TEST_P(DiskSelectionTest, ReportsTheRatesOfTheChosenDisk) {
    vornTest::TempRoot root;
    vornTest::DiskRequests requests;
    DiskMonitor disk(std::make_unique<vornTest::FakeDiskDevice>(requests));
    const std::string before = Fixture(GetParam().fixture);
    ASSERT_FALSE(before.empty());
    root.Write("/proc/diskstats", before);
    disk.Prepare();
    root.Write("/proc/diskstats", Advanced(before));
    disk.Capture();

    const int line = LineOf(before, GetParam().device);
    const uint64_t factor = line < 0 ? 0 : line + 1;
    EXPECT_EQ(disk.GetValue(cmdDiskRead), std::to_string(512 * factor));
    EXPECT_EQ(disk.GetValue(cmdDiskWrite), std::to_string(1024 * factor));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DiskSelectionTest, ::testing::ValuesIn(kSelections),
                         [](const auto& info) { return std::string(info.param.fixture); });

// The baseline for the rate cases is 4096 sectors read and 8192 written.
const char* const kSdaBefore = "   8       0 sda 100 0 4096 0 100 0 8192 0 0 0 0\n";

struct RateCase {
    const char* name;
    const char* after;
    const char* read;
    const char* write;
};

// Rates are sector deltas × 512 / 6, truncated: one more sector is 512 / 6 = 85. A read count that
// fell (8 < 4096) gives 0, while the writes still count: 8192 sectors × 512 / 6 = 699050.
const RateCase kRates[] = {
    // 3 MiB read (6144 sectors) in the window answers one sixth of it.
    {"three_mebibytes_read", "   8       0 sda 200 0 10240 0 100 0 8192 0 0 0 0\n", "524288", "0"},
    {"integer_division", "   8       0 sda 200 0 4097 0 100 0 8193 0 0 0 0\n", "85", "85"},
    // The device was re-attached and counts from 0 again.
    {"counters_went_backwards", "   8       0 sda 1 0 8 0 1 0 16384 0 0 0 0\n", "0", "699050"},
};

class DiskRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(DiskRateTest, BytesPerSecondOverSixSeconds) {
    vornTest::TempRoot root;
    vornTest::DiskRequests requests;
    DiskMonitor disk(std::make_unique<vornTest::FakeDiskDevice>(requests));
    root.Write("/proc/diskstats", kSdaBefore);
    disk.Prepare();
    root.Write("/proc/diskstats", GetParam().after);
    disk.Capture();
    EXPECT_EQ(disk.GetValue(cmdDiskRead), GetParam().read);
    EXPECT_EQ(disk.GetValue(cmdDiskWrite), GetParam().write);
}

INSTANTIATE_TEST_SUITE_P(Windows, DiskRateTest, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiskMonitor, InitialValuesBeforeAnyWindow) {
    vornTest::TempRoot root;
    vornTest::DiskRequests requests;
    DiskMonitor disk(std::make_unique<vornTest::FakeDiskDevice>(requests));
    EXPECT_EQ(disk.GetValue(cmdDiskRead), "0");
    EXPECT_EQ(disk.GetValue(cmdDiskWrite), "0");
    EXPECT_EQ(disk.GetValue(cmdDiskLifespan), "-1.00");
    EXPECT_EQ(disk.GetValue(vornServer::cmdCpuUsage), "");
    // Construction alone sends no SMART request.
    EXPECT_TRUE(requests.smartNodes.empty());
}

TEST(DiskMonitor, UnreadableStatisticsKeepRatesAndBaseline) {
    vornTest::TempRoot root;
    vornTest::DiskRequests requests;
    DiskMonitor disk(std::make_unique<vornTest::FakeDiskDevice>(requests));
    root.Write("/proc/diskstats", kSdaBefore);
    disk.Prepare();
    root.Write("/proc/diskstats", "   8       0 sda 200 0 10240 0 100 0 8192 0 0 0 0\n");
    disk.Capture();
    ASSERT_EQ(disk.GetValue(cmdDiskRead), "524288");

    root.Remove("/proc/diskstats");
    // This Prepare finds no file, so it does not replace the 4096-sector reading taken at the
    // earlier Prepare.
    disk.Prepare();
    disk.Capture();
    EXPECT_EQ(disk.GetValue(cmdDiskRead), "524288");
    // The old baseline (4096 sectors) stays for the next window.
    root.Write("/proc/diskstats", "   8       0 sda 200 0 4108 0 100 0 8192 0 0 0 0\n");
    // A Capture with no Prepare before it measures from the kept baseline: 12 sectors × 512 / 6 =
    // 1024.
    disk.Capture();
    EXPECT_EQ(disk.GetValue(cmdDiskRead), "1024");
}

TEST(DiskMonitor, WindowThatBeganOnAnotherDiskHasNoRate) {
    vornTest::TempRoot root;
    vornTest::DiskRequests requests;
    DiskMonitor disk(std::make_unique<vornTest::FakeDiskDevice>(requests));
    root.Write("/proc/diskstats", "   8       0 sda 1 0 8 0 0 0 0 0 0 0 0\n   8      16 sdb 1 0 600 0 1 0 600 0 0 0 0\n");
    disk.Prepare();  // sdb: sda has not written yet
    root.Write("/proc/diskstats", "   8       0 sda 9 0 90000 0 1 0 8 0 0 0 0\n   8      16 sdb 1 0 612 0 1 0 612 0 0 0 0\n");
    disk.Capture();  // sda now qualifies first
    // The window began on sdb but ends with sda chosen, so sda's 90000 sectors are not measured
    // against sdb's baseline and both rates are 0.
    EXPECT_EQ(disk.GetValue(cmdDiskRead), "0");
    EXPECT_EQ(disk.GetValue(cmdDiskWrite), "0");
}

}  // namespace
