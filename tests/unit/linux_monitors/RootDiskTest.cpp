/*
 * Tests that find the whole disk beneath the root file system, using a fake kernel tree built
 * inside a TempRoot. Build lays out sysfs directories, partition markers and links, and Mount
 * formats mount-table lines. Each RootCase pairs a tree with a mount table and the disk name it
 * expects, where empty means unknown. Further tests feed two diskstats snapshots to DiskMonitor,
 * and check IsWholeDisk by name alone and with the kernel tree overriding the name. Each test
 * creates its TempRoot before writing anything, because the constructor makes the directory and
 * points VORN_ULMAR_ROOT at it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDiskDevice.h"
#include "TempRoot.h"
#include "linux/DiskMonitor.h"
#include "linux/DiskStatistics.h"

namespace {

using vornLinux::FindRootDisk;
using vornLinux::IsWholeDisk;

// A block-device tree as the kernel shows it: device directories below
// /sys/devices, partitions marked by a "partition" file, /sys/dev/block and
// /sys/class/block entries as links to the device directories.
struct Tree {
    std::vector<std::string> disks;       // device directories, below /sys/devices
    std::vector<std::string> partitions;  // the same, marked as partitions
    std::vector<std::pair<std::string, std::string>> links;  // system path -> relative target
};

// Order matters only for links, which come last. Write and Link create missing parent directories,
// so partition directories need no entry in disks. A relative target resolves from the link's own
// directory: /sys/dev/block/259:0 plus ../../devices/... lands on /sys/devices/... inside the
// root.
void Build(const vornTest::TempRoot& root, const Tree& tree) {
    for (const auto& dir : tree.disks) root.MakeDir("/sys/devices/" + dir);
    for (const auto& dir : tree.partitions) root.Write("/sys/devices/" + dir + "/partition", "1\n");
    for (const auto& [path, target] : tree.links) root.Link(path, target);
}

const Tree kNvmeTree = {
    {"pci0000:00/nvme/nvme0/nvme0n1"},
    {"pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p1", "pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p2"},
    {{"/sys/dev/block/259:0", "../../devices/pci0000:00/nvme/nvme0/nvme0n1"},
     {"/sys/dev/block/259:2", "../../devices/pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p2"}},
};

// vda is a bare disk and vdb holds vdb1 and vdb2. The dm-0 device has a slaves link to vdb1, so
// its 253:0 number leads to vdb through a partition. vdb2 can also be reached by name through
// /sys/class/block, which the btrfs case needs.
const Tree kVirtioTree = {
    {"pci0000:00/virtio1/block/vda", "pci0000:00/virtio2/block/vdb", "virtual/block/dm-0/slaves"},
    {"pci0000:00/virtio2/block/vdb/vdb1", "pci0000:00/virtio2/block/vdb/vdb2"},
    {{"/sys/dev/block/254:0", "../../devices/pci0000:00/virtio1/block/vda"},
     {"/sys/dev/block/254:18", "../../devices/pci0000:00/virtio2/block/vdb/vdb2"},
     {"/sys/dev/block/253:0", "../../devices/virtual/block/dm-0"},
     {"/sys/devices/virtual/block/dm-0/slaves/vdb1", "../../../../pci0000:00/virtio2/block/vdb/vdb1"},
     {"/sys/class/block/vdb2", "../../devices/pci0000:00/virtio2/block/vdb/vdb2"}},
};

// Produces one mountinfo line: mount ID, parent ID, major:minor, root, mount point, options, an
// optional field, the "-" separator, type, source and super options. For example, Mount("259:2",
// "/", "ext4", "/dev/nvme0n1p2") gives "27 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2
// rw".
std::string Mount(const std::string& device, const std::string& point, const std::string& type,
                  const std::string& source) {
    return "27 1 " + device + " / " + point + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

struct RootCase {
    const char* name;
    const Tree* tree;
    std::string mountinfo;  // empty: file missing
    const char* disk;
};

// In the first case the /proc line must be passed over because its mount point is not "/". 259:2
// then links to nvme0n1p2, whose parent directory is nvme0n1. For overlay, neither 0:50 nor the
// source "overlay" matches any device, so the expected result is empty.
const RootCase kRoots[] = {
    {"partition_of_nvme", &kNvmeTree,
     Mount("0:22", "/proc", "proc", "proc") + Mount("259:2", "/", "ext4", "/dev/nvme0n1p2"), "nvme0n1"},
    {"whole_virtio_disk", &kVirtioTree, Mount("254:0", "/", "ext4", "/dev/vda"), "vda"},
    {"device_mapper_on_a_partition", &kVirtioTree, Mount("253:0", "/", "ext4", "/dev/mapper/root"), "vdb"},
    // btrfs shows an anonymous device number; the mount source names it.
    {"btrfs_by_mount_source", &kVirtioTree, Mount("0:31", "/", "btrfs", "/dev/vdb2"), "vdb"},
    {"last_root_mount_wins", &kVirtioTree,
     Mount("254:0", "/", "ext4", "/dev/vda") + Mount("253:0", "/", "ext4", "/dev/mapper/root"), "vdb"},
    {"overlay_root_unknown", &kVirtioTree, Mount("0:50", "/", "overlay", "overlay"), ""},
    {"no_mount_table", &kVirtioTree, "", ""},
};

class RootDiskTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootDiskTest, FindsTheWholeDiskBelowTheRootFileSystem) {
    vornTest::TempRoot root;
    Build(root, *GetParam().tree);
    // With an empty mountinfo no file is written, so the "no_mount_table" case sees the file
    // missing altogether.
    if (!GetParam().mountinfo.empty()) root.Write("/proc/self/mountinfo", GetParam().mountinfo);
    EXPECT_EQ(FindRootDisk(), GetParam().disk);
}

INSTANTIATE_TEST_SUITE_P(Mounts, RootDiskTest, ::testing::ValuesIn(kRoots),
                         [](const auto& info) { return std::string(info.param.name); });

// vda comes first and has writes, but the root file system lives on vdb.
const char* const kTwoVirtioDisks =
    " 254       0 vda 10 0 80 0 10 0 80 0 0 0 0\n"
    " 254      16 vdb 10 0 80 0 10 0 80 0 0 0 0\n"
    " 254      18 vdb2 10 0 80 0 10 0 80 0 0 0 0\n";
// Between the two snapshots vdb's sectors read go from 80 to 92 (+12) and its sectors written from
// 80 to 104 (+24), while vda stays the same. The expected read and write values keep that 1:2
// ratio.
const char* const kTwoVirtioDisksLater =
    " 254       0 vda 10 0 80 0 10 0 80 0 0 0 0\n"
    " 254      16 vdb 10 0 92 0 10 0 104 0 0 0 0\n"
    " 254      18 vdb2 10 0 92 0 10 0 104 0 0 0 0\n";

TEST(RootDisk, MonitorReportsTheRootDiskBeforeOtherDisks) {
    vornTest::TempRoot root;
    Build(root, kVirtioTree);
    // 254:18 links to vdb2, whose parent is vdb, so vdb is the root disk.
    root.Write("/proc/self/mountinfo", Mount("254:18", "/", "ext4", "/dev/vdb2"));
    root.Write("/proc/diskstats", kTwoVirtioDisks);
    vornTest::DiskRequests requests;
    vornLinux::DiskMonitor disk(std::make_unique<vornTest::FakeDiskDevice>(requests));
    // Prepare takes the first snapshot, so the later diskstats must be written between Prepare and
    // Capture.
    disk.Prepare();
    root.Write("/proc/diskstats", kTwoVirtioDisksLater);
    disk.Capture();
    EXPECT_EQ(disk.GetValue(vornServer::cmdDiskRead), "1024");
    EXPECT_EQ(disk.GetValue(vornServer::cmdDiskWrite), "2048");
}

struct NameCase {
    const char* name;
    bool whole;
};

class WholeDiskNameTest : public ::testing::TestWithParam<NameCase> {};

// The TempRoot is left empty, so /sys/class/block is missing below it and only the name decides.
// The cases expect trailing partition digits to mark sd, vd and xvd partitions, and "p" plus
// digits to mark nvme and mmcblk partitions. Boot and rpmb areas, loop, ram, zram and dm devices
// are not whole disks, but md0 is.
TEST_P(WholeDiskNameTest, ByNameWhenTheKernelTreeIsAbsent) {
    vornTest::TempRoot root;
    EXPECT_EQ(IsWholeDisk(GetParam().name), GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(
    Names, WholeDiskNameTest,
    ::testing::Values(NameCase{"sda", true}, NameCase{"sda1", false}, NameCase{"sdab12", false},
                      NameCase{"vda", true}, NameCase{"vdb3", false}, NameCase{"xvda", true},
                      NameCase{"xvda1", false}, NameCase{"hdc", true}, NameCase{"nvme0n1", true},
                      NameCase{"nvme0n1p2", false}, NameCase{"mmcblk0", true}, NameCase{"mmcblk0p1", false},
                      NameCase{"mmcblk0boot0", false}, NameCase{"mmcblk1rpmb", false}, NameCase{"md0", true},
                      NameCase{"loop0", false}, NameCase{"ram0", false}, NameCase{"zram0", false},
                      NameCase{"dm-0", false}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "dm-0" becomes "dm_0".
        for (auto& c : name) if (c == '-') c = '_';
        return name;
    });

// md127 would pass by name, as md0 does, but its partition file makes it false. sdq has a
// directory with no partition file, so it is true.
TEST(WholeDisk, KernelTreeDecidesWhenItKnowsTheDevice) {
    vornTest::TempRoot root;
    // Named like whole disks, but the kernel marks them as partitions.
    root.Write("/sys/class/block/md127/partition", "1\n");
    root.MakeDir("/sys/class/block/sdq");
    EXPECT_FALSE(IsWholeDisk("md127"));
    EXPECT_TRUE(IsWholeDisk("sdq"));
}

}  // namespace
