/*
 * Lets a request through unless its action is guarded and the policy refuses the caller. Only then
 * is the origin asked for the caller, and a refusal is logged.
 */
#include "access/RequestGate.h"

#include <string>

#include "protocol/RequestWords.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornAccess {

bool RequestGate::admits(const vornServer::ClientItem& item, RequestOrigin& origin) const {
    if (!AccessPolicy::guards(item.action) || policy.everyoneMayControl()) return true;
    const Caller caller = origin.caller();
    const Decision decision = policy.decide(caller);
    if (decision.allowed) return true;
    LOGI << "Refused " << vornServer::requestText(item.action, item.cmd) << " for uid "
         << (caller.uid ? std::to_string(*caller.uid) : std::string("unknown")) << ": "
         << vornLog::oneLine(decision.reason);
    return false;
}

}  // namespace vornAccess
