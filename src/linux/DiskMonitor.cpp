#include "linux/DiskMonitor.h"

#include <vector>

#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornLinux {

namespace {

constexpr uint64_t kSectorBytes = 512;

// Per-second rate over the window; a counter that went backwards (device
// re-attached) gives 0 instead of a wrapped difference.
uint64_t RatePerSecond(uint64_t now, uint64_t before, int64_t seconds) {
    if (now < before) return 0;
    return (now - before) / static_cast<uint64_t>(seconds);
}

}  // namespace

DiskMonitor::DiskMonitor(std::unique_ptr<DiskDevice> device) : lifespan(std::move(device)) {}

DiskMonitor::~DiskMonitor() { LOGD << "Delete object"; }

std::optional<DiskStatLine> DiskMonitor::ReadChosenDisk() {
    std::vector<DiskStatLine> lines;
    if (!ReadDiskStats(lines)) return std::nullopt;
    std::optional<DiskChoice> choice = ChooseDisk(lines, rootDisk.value_or(""));
    if (!rootDisk && !(choice && choice->classic)) {
        // Only machines without the classic disks pay for the root look-up.
        rootDisk = FindRootDisk();
        choice = ChooseDisk(lines, *rootDisk);
    }
    if (!choice) return std::nullopt;
    if (choice->line.name != reported) {
        reported = choice->line.name;
        LOGI << "Disk statistics device: " << vornLog::oneLine(reported);
    }
    lifespan.SetDisk(choice->line.name);
    return choice->line;
}

void DiskMonitor::Prepare() {
    LOGD << "Prepare disk monitor";
    if (const auto line = ReadChosenDisk()) {
        prevRead = line->sectorsRead * kSectorBytes;
        prevWrite = line->sectorsWritten * kSectorBytes;
        windowDisk = line->name;
        LOGD << "Disk prev read: " << prevRead << ", Disk prev write: " << prevWrite;
    }
    // The measurement itself can block for long: it runs after the tick,
    // outside the mutex (MeasureUnlocked).
    if (lifespan.Due()) lifespanDue = true;
}

void DiskMonitor::MeasureUnlocked() {
    if (!lifespanDue) return;
    lifespanDue = false;
    lifespan.Measure();
}

void DiskMonitor::Capture() {
    LOGD << "Capture disk monitor";
    const auto line = ReadChosenDisk();
    // A window that began on another disk (the choice moved) has no rate.
    if (line && line->name == windowDisk) {
        readRate = RatePerSecond(line->sectorsRead * kSectorBytes, prevRead, captureTick);
        writeRate = RatePerSecond(line->sectorsWritten * kSectorBytes, prevWrite, captureTick);
        LOGD << "Disk diff read: " << readRate << ", Disk diff write: " << writeRate;
    }
}

std::string DiskMonitor::GetValue(vornServer::mqCmdType code) {
    switch (code) {
        case vornServer::cmdDiskRead: return std::to_string(readRate);
        case vornServer::cmdDiskWrite: return std::to_string(writeRate);
        case vornServer::cmdDiskLifespan: return lifespan.Text();
        default: return {};
    }
}

}  // namespace vornLinux
