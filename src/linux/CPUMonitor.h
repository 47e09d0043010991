#pragma once
#include <cstdint>
#include <string>

#include "linux/LinuxMonitor.h"

namespace vornLinux {

// Cumulative CPU time of the whole machine, in kernel clock ticks.
struct CpuTimes {
    uint64_t user = 0;    // user + nice
    uint64_t system = 0;  // system + irq + softirq
    uint64_t idle = 0;
    uint64_t iowait = 0;
};

// CPU usage in percent over the measuring window, from the summary line of
// "/proc/stat". Iowait counts as busy: usage is the share not spent idle.
class CPUMonitor : public LinuxMonitor {
public:
    CPUMonitor() = default;

    void Prepare() override;
    void Capture() override;
    std::string GetValue(vornServer::mqCmdType code) override;

    // Reads the counters and returns the usage of the window opened by the
    // last Prepare; the baseline is not moved.
    int get_cpu_usage();

private:
    void ReadCounters();

    int usage = 0;
    CpuTimes current;
    CpuTimes baseline;
};

}  // namespace vornLinux
