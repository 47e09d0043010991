#pragma once
#include <map>
#include <memory>
#include <string>

#include "dispatch/mqAction.h"
#include "dispatch/mqFactory.h"
#include "protocol/ClientParser.h"

namespace vornServer {

// Turns the text of one request into the text of its reply. Action objects
// are created on the first request of their type and kept for the life of
// the dispatcher, so state they hold persists across requests.
class mqControl {
public:
    // `changes` (may be null) hears of every change a control carried out;
    // it must outlive the dispatcher.
    explicit mqControl(vornEvents::ChangeSink* changes = nullptr);
    ~mqControl();
    mqControl(const mqControl&) = delete;
    mqControl& operator=(const mqControl&) = delete;

    std::string processRequest(const std::string& request);

    // The cached action of a type (null when none was created); for tests.
    const mqAction* cachedAction(int32_t type) const;
    bool hasCacheEntry(int32_t type) const { return actions.count(type) != 0; }

private:
    std::unique_ptr<mqFactory> factory;
    std::unique_ptr<ClientParser> parser;
    std::map<int32_t, std::unique_ptr<mqAction>> actions;
};

}  // namespace vornServer
