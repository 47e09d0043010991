#pragma once
#include <memory>
#include <string>

#include "dispatch/mqAction.h"
#include "linux/CPUMonitor.h"
#include "linux/DiskMonitor.h"
#include "linux/LinuxMonitor.h"
#include "linux/NetworkMonitor.h"
#include "linux/ShellCommand.h"

namespace vornServer {

// Answers the Linux queries: CPU, disk and network figures from the three
// background monitors (which start sampling when this action is created and
// stop when it is destroyed), the last account and the host name on demand.
class actQueryLinux : public mqAction {
public:
    actQueryLinux();
    ~actQueryLinux() override;
    std::string Run(ClientItem* item) override;

private:
    // Declared in construction order; destroyed in reverse (cpu first).
    vornLinux::ShellCommand shell;
    vornLinux::RunningMonitor<vornLinux::NetworkMonitor> network;
    vornLinux::RunningMonitor<vornLinux::DiskMonitor> disk;
    vornLinux::RunningMonitor<vornLinux::CPUMonitor> cpu;
};

}  // namespace vornServer
