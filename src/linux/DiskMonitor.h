#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "linux/DiskDevice.h"
#include "linux/DiskLifespan.h"
#include "linux/DiskStatistics.h"
#include "linux/LinuxMonitor.h"

namespace vornLinux {

// Read and write throughput of the system disk in bytes per second over the
// measuring window, and the disk's remaining life.
class DiskMonitor : public LinuxMonitor {
public:
    explicit DiskMonitor(std::unique_ptr<DiskDevice> device = std::make_unique<DiskDevice>());
    ~DiskMonitor() override;

    void Prepare() override;
    void Capture() override;
    std::string GetValue(vornServer::mqCmdType code) override;
    // The lifespan measurement a Prepare found due.
    void MeasureUnlocked() override;

private:
    // The chosen disk's line; nothing when the file is unreadable or no
    // line qualifies.
    std::optional<DiskStatLine> ReadChosenDisk();

    uint64_t prevRead = 0;
    uint64_t prevWrite = 0;
    uint64_t readRate = 0;
    uint64_t writeRate = 0;
    DiskLifespan lifespan;
    bool lifespanDue = false;  // the monitor's thread alone uses it

    std::optional<std::string> rootDisk;  // looked up once
    std::string reported;                 // the disk last logged as chosen
    std::string windowDisk;               // the disk the baseline was taken on
};

}  // namespace vornLinux
