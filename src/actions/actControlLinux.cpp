#include "actions/actControlLinux.h"

#include <unistd.h>

#include <vector>

#include "linux/DesktopSessions.h"
#include "linux/ProgramRunner.h"
#include "linux/SessionCall.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornServer {

actControlLinux::~actControlLinux() { LOGD << "Delete object"; }

std::string actControlLinux::Run(ClientItem* item) {
    switch (item->cmd) {
        case cmdSendMessage: return sendMessage(item->opt);
        case cmdLowComputerPower:
        case cmdCriticalComputerPower: return setPowerThreshold(item->cmd, getOptionValue(item));
        case cmdPowerOff: return powerOff(getOptionValue(item));
        default: return std::string();
    }
}

std::string actControlLinux::sendMessage(const std::string& text) {
    // The text is one argument after "--": never a shell word, never an option.
    std::vector<std::string> arguments = {"notify-send", "--", text};
    if (::geteuid() != 0) {
        // Not root (development): the daemon's own session shows it.
        vornLinux::ProgramCall call;
        call.arguments = std::move(arguments);
        const std::optional<std::string> output = vornLinux::runProgram(call);
        LOGD << "Run send message cmd: " << vornLog::oneLine(vornLinux::describeCall(call))
             << "/stdout: " << vornLog::oneLine(output.value_or(std::string()));
        return std::string();
    }
    // As root there is no session bus of our own: the message goes to every
    // desktop session, shown there as its user.
    const std::vector<vornLinux::DesktopSession> sessions = vornLinux::graphicalSessions();
    if (sessions.empty()) {
        LOGD << "No graphical session to show the message";
        return std::string();
    }
    for (const vornLinux::DesktopSession& session : sessions) {
        std::optional<vornLinux::ProgramCall> call = vornLinux::callInSession(session, arguments);
        if (!call) continue;
        const std::optional<std::string> output = vornLinux::runProgram(*call);
        LOGD << "Run send message cmd: " << vornLog::oneLine(vornLinux::describeCall(*call)) << " (session "
             << vornLog::oneLine(session.id) << " of " << vornLog::oneLine(session.user)
             << ")/stdout: " << vornLog::oneLine(output.value_or(std::string()));
    }
    return std::string();
}

std::string actControlLinux::setPowerThreshold(mqCmdType cmd, int32_t value) {
    if (value < 0) return std::string();
    const vornLinux::PowerUpdate update = power.updateConfig(cmd, value);
    if (update == vornLinux::PowerUpdate::Rewritten || update == vornLinux::PowerUpdate::PartlyRewritten) {
        // The reply says what the file holds; a restart that cannot be
        // started is only logged (execute logs it).
        if (!shell.execute("systemctl restart upower.service")) LOGE << "Restart of upower failed";
    }
    // The file now holds the new threshold, whatever the restart did.
    if (update == vornLinux::PowerUpdate::Rewritten && changes != nullptr) changes->controlApplied(cmd, value);
    const bool carriedOut =
        update == vornLinux::PowerUpdate::Rewritten || update == vornLinux::PowerUpdate::NotRewritten;
    return carriedOut ? "ok" : std::string();
}

std::string actControlLinux::powerOff(int32_t capacity) {
    LOGI << "Send power off command, capacity: " << capacity;
    shell.execute("shutdown -h now");
    return std::string();
}

}  // namespace vornServer
