#pragma once
#include <cstdint>
#include <string>

#include "protocol/ClientItem.h"

namespace vornServer {

// Base of the request actions. Run turns one parsed request into its reply
// text: a value, "ok" for a successful control or store, or "" when there is
// nothing to say. The item is valid only during the call.
class mqAction {
public:
    virtual ~mqAction();
    virtual std::string Run(ClientItem* item) = 0;

    // The option read as a 32-bit signed decimal number the way a formatted
    // stream extraction reads it; -1 when no number can be read.
    static int32_t getOptionValue(const ClientItem* item);
};

}  // namespace vornServer
