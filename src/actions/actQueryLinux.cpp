/*
 * Routes each Linux query either to the monitor that samples its figure (CPU, disk or network) or
 * to the shell for the account and host name. Commands outside these get an empty reply.
 */
#include "actions/actQueryLinux.h"

#include "server/log/Log.h"

namespace vornServer {

actQueryLinux::actQueryLinux() = default;

actQueryLinux::~actQueryLinux() {
    // Let the three threads wind down together; the members then join them.
    cpu.Stop();
    disk.Stop();
    network.Stop();
    LOGD << "Delete object";
}

std::string actQueryLinux::Run(ClientItem* item) {
    switch (item->cmd) {
        case cmdWLANSSID:
        case cmdWLANSignal:
        case cmdIP:
        case cmdNetworkSend:
        // The network monitor answers five commands and picks the figure by the command passed on.
        case cmdNetworkReceive: return network.Query(item->cmd);
        case cmdCpuUsage: return cpu.Query(item->cmd);
        case cmdDiskRead:
        case cmdDiskWrite:
        case cmdDiskLifespan: return disk.Query(item->cmd);
        case cmdAccount: return shell.account();
        case cmdHostName: return shell.hostName();
        default: return {};
    }
}

}  // namespace vornServer
