#pragma once
#include <atomic>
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
    // was found).
    void SetDisk(const std::string& name);

    // Counts one check; true when this one is due a measurement: the first
    // check and then every 601st.
    bool Due();
    // Measures the disk and stores the result as the remaining life. Can
    // block for the request's timeout; the stored value can be read
    // meanwhile from any thread.
    void Measure();
    // Due, and Measure when it is.
    void CheckLifespan();
    double get_disk_lifeSpan();

    double Remaining() const { return remaining.load(); }
    // Fixed notation, two decimals: "-1.00", "87.50".
    std::string Text() const;

    // The wear arithmetic on the returned data blocks.
    static double FromSmartData(const DiskBlock& block);
    static double FromNvmeHealthLog(const DiskBlock& page);

private:
    std::unique_ptr<DiskDevice> device;
    std::string disk;
    int counter = 0;
    std::atomic<double> remaining{-1.0};
};

}  // namespace vornLinux
