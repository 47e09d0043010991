#pragma once
#include <string>

#include "protocol/CommandWords.h"
#include "protocol/mqItem.h"

namespace vornServer {

// One parsed request: action (subject + verb), command word code and option.
class ClientItem : public mqItem {
public:
    ~ClientItem() override;
    void clear() override {
        action = actionNone;
        cmd = cmdNone;
        opt.clear();
    }

    mqActionType action = actionNone;
    mqCmdType cmd = cmdNone;
    std::string opt;
};

}  // namespace vornServer
