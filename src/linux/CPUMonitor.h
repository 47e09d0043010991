#pragma once
#include <cstdint>
#include <string>

#include "linux/LinuxMonitor.h"

namespace vornLinux {

// Cumulative CPU time of the whole machine, in kernel clock ticks. Each
// kernel counter is 64 bits wide; sums of them are kept in 128 bits so that
// no total can wrap and land below its own idle share.
using CpuTicks = unsigned __int128;

struct CpuTimes {
    CpuTicks user = 0;    // user + nice
    CpuTicks system = 0;  // system + irq + softirq
    CpuTicks idle = 0;
    CpuTicks iowait = 0;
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
