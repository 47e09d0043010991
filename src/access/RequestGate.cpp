#include "access/RequestGate.h"

#include <string>

#include "protocol/CommandWords.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornAccess {

namespace {

// "subject/verb/word" of a parsed request, from the word tables.
std::string wordsOf(const vornServer::ClientItem& item) {
    std::string text;
    for (const auto& row : vornServer::kActionWords) {
        if (row.action == item.action) text = std::string(row.subject) + "/" + row.verb;
    }
    for (const auto& row : vornServer::kCommandWords) {
        if (row.code == item.cmd) return text + "/" + row.word;
    }
    return text;
}

}  // namespace

bool RequestGate::admits(const vornServer::ClientItem& item, RequestOrigin& origin) const {
    if (!AccessPolicy::guards(item.action) || policy.everyoneMayControl()) return true;
    const Caller caller = origin.caller();
    const Decision decision = policy.decide(caller);
    if (decision.allowed) return true;
    LOGI << "Refused " << wordsOf(item) << " for uid "
         << (caller.uid ? std::to_string(*caller.uid) : std::string("unknown")) << ": "
         << vornLog::oneLine(decision.reason);
    return false;
}

}  // namespace vornAccess
