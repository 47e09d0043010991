#pragma once
#include "access/AccessPolicy.h"
#include "access/Caller.h"
#include "protocol/ClientItem.h"

namespace vornAccess {

// What the dispatcher asks before it runs a parsed request: requests that
// change the machine run only for callers the policy allows; a refusal is
// logged at info with the request's words, the uid and the reason. Other
// requests pass without the caller being worked out.
class RequestGate {
public:
    explicit RequestGate(std::string controlGroup = kDefaultControlGroup) : policy(std::move(controlGroup)) {}
    explicit RequestGate(AccessPolicy policy) : policy(std::move(policy)) {}

    bool admits(const vornServer::ClientItem& item, RequestOrigin& origin) const;

    void setControlGroup(std::string group) { policy.setControlGroup(std::move(group)); }
    const AccessPolicy& currentPolicy() const { return policy; }

private:
    AccessPolicy policy;
};

}  // namespace vornAccess
