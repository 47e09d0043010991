#include "linux/CPUMonitor.h"

#include <cstdio>

#include "linux/InputFile.h"
#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"

namespace vornLinux {

void CPUMonitor::Prepare() {
    ReadCounters();
    baseline = current;
}

void CPUMonitor::Capture() {
    usage = get_cpu_usage();
    LOGD << "Capture cpu monitor, usage: " << usage;
}

std::string CPUMonitor::GetValue(vornServer::mqCmdType code) {
    if (code != vornServer::cmdCpuUsage) return {};
    return std::to_string(usage);
}

void CPUMonitor::ReadCounters() {
    InputFile file(vornAPI::SystemPath("/proc/stat"));
    if (!file) return;
    std::string line;
    while (std::getline(file, line)) {
        // Only the summary line; cpu0, cpu1, ... do not match "cpu ".
        if (line.compare(0, 4, "cpu ") != 0) continue;
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
        const int n = std::sscanf(line.c_str(), "cpu %llu %llu %llu %llu %llu %llu %llu", &user, &nice,
                                  &system, &idle, &iowait, &irq, &softirq);
        // A line without user, nice, system and idle says nothing usable.
        if (n < 4) continue;
        current.user = CpuTicks{user} + nice;
        current.system = system;
        current.idle = idle;
        current.iowait = (n == 4) ? 0 : iowait;
        if (n == 7) current.system += CpuTicks{irq} + softirq;
    }
}

int CPUMonitor::get_cpu_usage() {
    ReadCounters();
    const CpuTimes& now = current;
    const CpuTimes& base = baseline;
    // Single counters may step back (the kernel documents that iowait can
    // decrease), so the window is measured on the sums. Only a total or an
    // idle count that went backwards (a processor taken offline) or a total
    // that did not move leaves no meaningful window: keep the previous result.
    const CpuTicks totalNow = now.user + now.system + now.idle + now.iowait;
    const CpuTicks totalBase = base.user + base.system + base.idle + base.iowait;
    if (totalNow < totalBase || now.idle < base.idle) {
        LOGD << "CPU counters went backwards, usage kept: " << usage;
        return usage;
    }
    const CpuTicks total = totalNow - totalBase;
    const CpuTicks dIdle = now.idle - base.idle;
    if (total == 0) {
        LOGD << "CPU counters did not advance, usage kept: " << usage;
        return usage;
    }
    // Busy time that stepped back further than idle advanced: nothing busy.
    const CpuTicks busy = dIdle < total ? total - dIdle : 0;
    // Signed differences for the trace only; a counter may have stepped back.
    const auto share = [total](CpuTicks after, CpuTicks before) {
        const double ticks =
            after >= before ? static_cast<double>(after - before) : -static_cast<double>(before - after);
        return ticks * 100.0 / static_cast<double>(total);
    };
    // Exact integer form of 100 - idle share, truncated: a floating-point
    // quotient could land just below a whole percent and lose one.
    const int result = static_cast<int>(busy * 100 / total);
    LOGV << "CPU:" << " User: " << share(now.user, base.user) << " system: " << share(now.system, base.system)
         << " idle: " << share(now.idle, base.idle) << " iowait: " << share(now.iowait, base.iowait)
         << " Usage: " << result;
    return result;
}

}  // namespace vornLinux
