#pragma once
#include <memory>
#include <string>

#include "linux/DiskDevice.h"

namespace vornLinux {

// Remaining life of the system disk in percent, measured rarely: at the
// first check and then every 601st. -1.0 means unknown.
class DiskLifespan {
public:
    explicit DiskLifespan(std::unique_ptr<DiskDevice> device = std::make_unique<DiskDevice>());
    ~DiskLifespan();
    DiskLifespan(const DiskLifespan&) = delete;
    DiskLifespan& operator=(const DiskLifespan&) = delete;

    // The disk to measure: its name in "/proc/diskstats" (empty when none
    // was found) and whether the classic "sda"/"sdb" rule chose it.
    void SetDisk(const std::string& name, bool classic);

    void CheckLifespan();
    double get_disk_lifeSpan();

    double Remaining() const { return remaining; }
    // Fixed notation, two decimals: "-1.00", "87.50".
    std::string Text() const;

    // The wear arithmetic on the returned data blocks.
    static double FromSmartData(const DiskBlock& block);
    static double FromNvmeHealthLog(const DiskBlock& page);

private:
    std::unique_ptr<DiskDevice> device;
    std::string disk;
    bool classic = false;
    int counter = 0;
    double remaining = -1.0;
};

}  // namespace vornLinux
