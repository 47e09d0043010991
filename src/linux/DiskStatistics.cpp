/*
 * Reads the kernel's per-device disk counters and picks the one disk whose counters are reported.
 * ParseDiskStatLine turns one "/proc/diskstats" line into a DiskStatLine, and ReadDiskStats
 * collects every line that parses. FindRootDisk finds the root mount in the mount table, and
 * WholeDiskOf follows its block-device directory down to a whole disk. ChooseDisk then tries three
 * rules in turn over the lines and that name. Name filters prefer the kernel's block-device
 * directory and fall back on name patterns only when the directory is absent.
 */
#include "linux/DiskStatistics.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <sstream>

#include "linux/InputFile.h"
#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"

namespace fs = std::filesystem;

namespace vornLinux {

// The ten conversions are major, minor, name, reads completed, reads merged, sectors read, ms
// reading, writes completed, writes merged and sectors written. Later fields are ignored. The name
// is capped at 63 characters to fit the buffer. `line` is written only when all ten parse, so a
// rejected line leaves it as it was.
bool ParseDiskStatLine(const std::string& text, DiskStatLine& line) {
    int major = 0, minor = 0;
    char name[64] = {};
    unsigned readsCompleted = 0, readsMerged = 0, msReading = 0;
    unsigned writesCompleted = 0, writesMerged = 0;
    unsigned long long sectorsRead = 0, sectorsWritten = 0;
    const int n = std::sscanf(text.c_str(), "%4d %4d %63s %u %u %llu %u %u %u %llu", &major, &minor, name,
                              &readsCompleted, &readsMerged, &sectorsRead, &msReading, &writesCompleted,
                              &writesMerged, &sectorsWritten);
    if (n < 10) return false;
    line.major = major;
    line.minor = minor;
    line.name = name;
    line.sectorsRead = sectorsRead;
    line.sectorsWritten = sectorsWritten;
    return true;
}

// The vector is cleared first, so an unreadable file gives false with no lines, and a readable
// file with no parsable line gives true with none.
bool ReadDiskStats(std::vector<DiskStatLine>& lines) {
    lines.clear();
    InputFile file(vornAPI::SystemPath("/proc/diskstats"));
    if (!file) return false;
    std::string text;
    DiskStatLine line;
    while (std::getline(file, text)) {
        if (ParseDiskStatLine(text, line)) lines.push_back(line);
    }
    return true;
}

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The position after the run of digits that starts at `pos`.
std::size_t SkipDigits(const std::string& text, std::size_t pos) {
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
}

// loop*, ram*, zram*, dm-*, and the eMMC boot and RPMB areas (mmcblk0boot1,
// mmcblk0rpmb).
bool IsVirtualOrSpecial(const std::string& name) {
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-"}) {
        if (StartsWith(name, prefix)) return true;
    }
    constexpr std::string_view mmc = "mmcblk";
    if (!StartsWith(name, mmc)) return false;
    const std::size_t afterNumber = SkipDigits(name, mmc.size());
    // "mmcblk" without a device number is not an eMMC name, so it is not filtered.
    if (afterNumber == mmc.size()) return false;
    const std::string rest = name.substr(afterNumber);
    if (rest == "rpmb") return true;
    if (!StartsWith(rest, "boot")) return false;
    // Example: "mmcblk0boot1" has rest "boot1", digits run from 4 to 5, which is the end, so it is
    // special. "mmcblk0boot" stops at 4 and "mmcblk0p1" is neither form, so both are kept.
    const std::size_t end = SkipDigits(rest, 4);
    return end > 4 && end == rest.size();
}

// sda1, vdb2, hdc3, xvda1; nvme0n1p2, mmcblk0p1.
bool LooksLikePartition(const std::string& name) {
    // Example: "sda1" has prefix "sd", letters "a" end at 3, and digits end at 4, the name's end,
    // so it is a partition. "sda" has no digits after its letters and goes on to the next rule.
    for (std::string_view prefix : {"sd", "vd", "hd", "xvd"}) {
        if (!StartsWith(name, prefix)) continue;
        std::size_t letters = prefix.size();
        while (letters < name.size() && name[letters] >= 'a' && name[letters] <= 'z') ++letters;
        if (letters == prefix.size()) continue;
        const std::size_t end = SkipDigits(name, letters);
        if (end > letters && end == name.size()) return true;
    }
    // Second rule: trailing digits after a "p" that itself follows a digit. "nvme0n1p2" ends in
    // "2" after "p" after "1", so it qualifies. "nvme0n1" has "n" before its digits, so it does
    // not.
    std::size_t number = name.size();
    while (number > 0 && IsDigit(name[number - 1])) --number;
    return number < name.size() && number >= 2 && name[number - 1] == 'p' && IsDigit(name[number - 2]);
}

// From a block device's directory to its whole disk: through the devices a
// device-mapper node is built on, and from a partition to its parent.
std::string WholeDiskOf(fs::path dir) {
    // At most eight levels are followed, so a cycle ends with an empty name. Each level resolves
    // the path first, which turns a symlinked entry into the real device directory. With slaves,
    // the alphabetically smallest one is followed, so the pick does not depend on listing order. A
    // partition's directory sits inside its disk's, so the parent is the whole disk.
    std::error_code ec;
    for (int depth = 0; depth < 8; ++depth) {
        dir = fs::canonical(dir, ec);
        if (ec) return {};
        const fs::path slaves = dir / "slaves";
        fs::path below;
        if (fs::is_directory(slaves, ec)) {
            for (const auto& entry : fs::directory_iterator(slaves, ec)) {
                if (below.empty() || entry.path().filename() < below.filename()) below = entry.path();
            }
        }
        if (!below.empty()) {
            dir = below;
            continue;
        }
        if (fs::exists(dir / "partition", ec)) dir = dir.parent_path();
        return dir.filename().string();
    }
    return {};
}

}  // namespace

// The directory, when present, decides alone. The name pattern is used only for a device that
// directory does not list, or when the existence check fails.
bool IsWholeDisk(const std::string& name) {
    if (name.empty() || IsVirtualOrSpecial(name)) return false;
    std::error_code ec;
    const fs::path dir = vornAPI::SystemPath("/sys/class/block/" + name);
    if (fs::exists(dir, ec)) return !fs::exists(dir / "partition", ec);
    return !LooksLikePartition(name);
}

// A mountinfo line holds ID, parent ID, major:minor, root and mount point, then after " - " the
// type and source. Example: "36 35 8:2 / / rw - ext4 /dev/sda2 rw" gives "8:2" and "/dev/sda2".
// "/sys/dev/block/8:2" is a partition, so the result is "sda". An unreadable table yields no lines
// and an empty result.
std::string FindRootDisk() {
    InputFile mounts(vornAPI::SystemPath("/proc/self/mountinfo"));
    std::string text, device, source;
    // The last mount on "/" is the one in force.
    while (std::getline(mounts, text)) {
        std::istringstream fields(text);
        std::string id, parent, majorMinor, root, point;
        if (!(fields >> id >> parent >> majorMinor >> root >> point) || point != "/") continue;
        const auto dash = text.find(" - ");
        std::string fsType, src;
        if (dash != std::string::npos) std::istringstream(text.substr(dash + 3)) >> fsType >> src;
        device = majorMinor;
        source = src;
    }
    std::error_code ec;
    if (!device.empty()) {
        // When the number's directory exists, its result is final even if empty; the source name
        // is tried only when it does not exist.
        const fs::path byNumber = vornAPI::SystemPath("/sys/dev/block/" + device);
        if (fs::exists(byNumber, ec)) return WholeDiskOf(byNumber);
    }
    // File systems such as btrfs show an anonymous device number; their
    // mount source still names the block device.
    if (source.rfind("/dev/", 0) == 0) {
        const fs::path byName = vornAPI::SystemPath("/sys/class/block/" + fs::path(source).filename().string());
        if (fs::exists(byName, ec)) return WholeDiskOf(byName);
    }
    return {};
}

// Only the first rule sets `classic`. The root disk's line is taken even with no writes. The last
// rule goes by file order. A root disk whose name is virtual or special skips straight to the last
// rule.
std::optional<DiskChoice> ChooseDisk(const std::vector<DiskStatLine>& lines, const std::string& rootDisk) {
    for (const auto& line : lines) {
        if ((line.name == "sda" || line.name == "sdb") && line.sectorsWritten != 0 && line.minor != 64) {
            return DiskChoice{line, true};
        }
    }
    if (!rootDisk.empty() && !IsVirtualOrSpecial(rootDisk)) {
        for (const auto& line : lines) {
            if (line.name == rootDisk) return DiskChoice{line, false};
        }
    }
    for (const auto& line : lines) {
        if (line.sectorsWritten != 0 && IsWholeDisk(line.name)) return DiskChoice{line, false};
    }
    return std::nullopt;
}

}  // namespace vornLinux
