#pragma once
#include <memory>

#include "dispatch/mqAction.h"
#include "events/ChangeSink.h"

namespace vornServer {

// Creates the action object for an action type. The control actions tell
// `changes` (when set) of every change they carried out.
class mqFactory {
public:
    explicit mqFactory(vornEvents::ChangeSink* changes = nullptr) : changes(changes) {}
    ~mqFactory();
    std::unique_ptr<mqAction> createAction(int32_t type) const;

private:
    vornEvents::ChangeSink* changes;
};

}  // namespace vornServer
