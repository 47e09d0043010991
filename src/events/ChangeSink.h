#pragma once
#include <cstdint>

#include "protocol/CommandWords.h"

namespace vornEvents {

// Where a control request tells, at once, that it changed a value. The
// request thread calls it after the setting was carried out.
class ChangeSink {
public:
    virtual ~ChangeSink() = default;
    // `control` was carried out with the option number `n`.
    virtual void controlApplied(vornServer::mqCmdType control, int32_t n) = 0;
};

}  // namespace vornEvents
