#pragma once
#include <string>

#include "dispatch/mqAction.h"
#include "events/ChangeSink.h"

namespace vornServer {

// computer/control: brightness, switches and the LED mode; "ok" only when
// the SDK carried the setting out, and then `changes` (when set) hears of it.
class actControlComputer : public mqAction {
public:
    explicit actControlComputer(vornEvents::ChangeSink* changes = nullptr) : changes(changes) {}
    ~actControlComputer() override;
    std::string Run(ClientItem* item) override;

private:
    vornEvents::ChangeSink* changes;
};

}  // namespace vornServer
