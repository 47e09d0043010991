#pragma once
#include <string>

#include "dispatch/mqAction.h"

namespace vornServer {

// computer/control: brightness, switches and the LED mode; "ok" only when
// the SDK carried the setting out.
class actControlComputer : public mqAction {
public:
    ~actControlComputer() override;
    std::string Run(ClientItem* item) override;
};

}  // namespace vornServer
