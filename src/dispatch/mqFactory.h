#pragma once
#include <memory>

#include "dispatch/mqAction.h"

namespace vornServer {

// Creates the action object for an action type.
class mqFactory {
public:
    ~mqFactory();
    std::unique_ptr<mqAction> createAction(int32_t type) const;
};

}  // namespace vornServer
