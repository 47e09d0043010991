#include "linux/DiskStatistics.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"

namespace fs = std::filesystem;

namespace vornLinux {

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

bool ReadDiskStats(std::vector<DiskStatLine>& lines) {
    lines.clear();
    std::ifstream file(vornAPI::SystemPath("/proc/diskstats"));
    if (!file) return false;
    std::string text;
    DiskStatLine line;
    while (std::getline(file, text)) {
        if (ParseDiskStatLine(text, line)) lines.push_back(line);
    }
    return true;
}

namespace {

bool IsVirtualOrSpecial(const std::string& name) {
    static const std::regex pattern(R"(^(loop|ram|zram|dm-)\d*.*$|^mmcblk\d+(boot\d+|rpmb)$)");
    return std::regex_match(name, pattern);
}

bool LooksLikePartition(const std::string& name) {
    // sda1, vdb2, hdc3, xvda1; nvme0n1p2, mmcblk0p1.
    static const std::regex pattern(R"(^(sd|vd|hd|xvd)[a-z]+\d+$|^.*\dp\d+$)");
    return std::regex_match(name, pattern);
}

// From a block device's directory to its whole disk: through the devices a
// device-mapper node is built on, and from a partition to its parent.
std::string WholeDiskOf(fs::path dir) {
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

bool IsWholeDisk(const std::string& name) {
    if (name.empty() || IsVirtualOrSpecial(name)) return false;
    std::error_code ec;
    const fs::path dir = vornAPI::SystemPath("/sys/class/block/" + name);
    if (fs::exists(dir, ec)) return !fs::exists(dir / "partition", ec);
    return !LooksLikePartition(name);
}

std::string FindRootDisk() {
    std::ifstream mounts(vornAPI::SystemPath("/proc/self/mountinfo"));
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
