#pragma once
#include <map>
#include <memory>
#include <string>

#include "access/Caller.h"
#include "access/RequestGate.h"
#include "dispatch/mqAction.h"
#include "dispatch/mqFactory.h"
#include "protocol/ClientParser.h"

namespace vornServer {

// Turns the text of one request into the text of its reply. Action objects
// are created on the first request of their type and kept for the life of
// the dispatcher, so state they hold persists across requests.
class mqControl {
public:
    // Requests that change the machine are carried out only for the callers
    // the gate admits (root, the service's user, members of `controlGroup`).
    // `changes` (may be null) hears of every change a control carried out;
    // it must outlive the dispatcher.
    explicit mqControl(std::string controlGroup = vornAccess::kDefaultControlGroup,
                       vornEvents::ChangeSink* changes = nullptr);
    ~mqControl();
    mqControl(const mqControl&) = delete;
    mqControl& operator=(const mqControl&) = delete;

    std::string processRequest(const std::string& request, vornAccess::RequestOrigin& origin);
    // A request made inside this process, on behalf of the user it runs as.
    std::string processRequest(const std::string& request);

    void setControlGroup(std::string group) { gate.setControlGroup(std::move(group)); }

    // The cached action of a type (null when none was created); for tests.
    const mqAction* cachedAction(int32_t type) const;
    bool hasCacheEntry(int32_t type) const { return actions.count(type) != 0; }

private:
    std::unique_ptr<mqFactory> factory;
    std::unique_ptr<ClientParser> parser;
    vornAccess::RequestGate gate;
    std::map<int32_t, std::unique_ptr<mqAction>> actions;
};

}  // namespace vornServer
