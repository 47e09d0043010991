#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornLinux {

// One line of "/proc/diskstats". Only the sector counts are used; a sector
// there is always 512 bytes.
struct DiskStatLine {
    int major = 0;
    int minor = 0;
    std::string name;
    uint64_t sectorsRead = 0;
    uint64_t sectorsWritten = 0;
};

// The disk whose counters the disk monitor reports.
struct DiskChoice {
    DiskStatLine line;
    // Chosen by the classic rule (the first "sda" or "sdb" with writes and a
    // minor number other than 64); such a disk's SMART node is "/dev/sda".
    bool classic = false;
};

// Parses one line; false when it does not carry the fields up to the
// sectors-written count.
bool ParseDiskStatLine(const std::string& text, DiskStatLine& line);

// Reads every parsable line of "/proc/diskstats"; false when unreadable.
bool ReadDiskStats(std::vector<DiskStatLine>& lines);

// True for a whole disk worth reporting: not a partition, not a loop, ram,
// zram or device-mapper node, not an eMMC boot or RPMB area. Uses the
// kernel's block-device directory when it knows the device, else the name.
bool IsWholeDisk(const std::string& name);

// Name of the whole disk that holds the root file system, from the mount
// table and the block-device directory of the kernel; empty when unknown.
std::string FindRootDisk();

// The choice, in order: the classic rule; the line of `rootDisk`; the first
// whole disk with writes. Nothing when no line qualifies.
std::optional<DiskChoice> ChooseDisk(const std::vector<DiskStatLine>& lines, const std::string& rootDisk);

}  // namespace vornLinux
