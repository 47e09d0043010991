#pragma once
#include <string>

#include "dispatch/mqAction.h"
#include "events/ChangeSink.h"
#include "linux/PowerConfig.h"
#include "linux/ShellCommand.h"

namespace vornServer {

// "linux/control" requests: desktop notifications, UPower's battery
// thresholds and power off.
class actControlLinux : public mqAction {
public:
    // `changes` (when set) hears of every threshold the file now holds anew.
    explicit actControlLinux(vornEvents::ChangeSink* changes = nullptr) : changes(changes) {}
    ~actControlLinux() override;
    std::string Run(ClientItem* item) override;

private:
    std::string sendMessage(const std::string& text);
    std::string setPowerThreshold(mqCmdType cmd, int32_t value);
    std::string powerOff(int32_t capacity);

    vornLinux::ShellCommand shell;
    vornLinux::PowerConfig power;
    vornEvents::ChangeSink* changes;
};

}  // namespace vornServer
