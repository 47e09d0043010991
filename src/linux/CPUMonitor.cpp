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
    // Counters that went backwards (a processor taken offline) or did not
    // move give no meaningful window: keep the previous result.
    if (now.user < base.user || now.system < base.system || now.idle < base.idle ||
        now.iowait < base.iowait) {
        LOGD << "CPU counters went backwards, usage kept: " << usage;
        return usage;
    }
    const CpuTicks dUser = now.user - base.user;
    const CpuTicks dSystem = now.system - base.system;
    const CpuTicks dIdle = now.idle - base.idle;
    const CpuTicks dIowait = now.iowait - base.iowait;
    const CpuTicks total = dUser + dSystem + dIdle + dIowait;
    if (total == 0) {
        LOGD << "CPU counters did not advance, usage kept: " << usage;
        return usage;
    }
    // Exact integer form of 100 - idle share, truncated: a floating-point
    // quotient could land just below a whole percent and lose one.
    const int result = static_cast<int>((total - dIdle) * 100 / total);
    const double onePercent = static_cast<double>(total) / 100.0;
    const auto share = [onePercent](CpuTicks ticks) { return static_cast<double>(ticks) / onePercent; };
    LOGV << "CPU:" << " User: " << share(dUser) << " system: " << share(dSystem) << " idle: " << share(dIdle)
         << " iowait: " << share(dIowait) << " Usage: " << result;
    return result;
}

}  // namespace vornLinux
