/*
 * Dispatches a request text by parsing it, checking it against the gate, and then running the
 * action for its type, which is created on first use and cached.
 */
#include "dispatch/mqControl.h"

#include "server/log/Log.h"

namespace vornServer {

mqControl::mqControl(std::string controlGroup, vornEvents::ChangeSink* changes)
    : factory(std::make_unique<mqFactory>(changes)),
      parser(std::make_unique<ClientParser>()),
      gate(std::move(controlGroup)) {}

// The cached actions are released first, before the factory and the parser.
mqControl::~mqControl() {
    actions.clear();
    factory.reset();
    parser.reset();
    LOGD << "Delete object";
}

std::string mqControl::processRequest(const std::string& request) {
    // An in-process origin stands for the user this process runs as.
    vornAccess::InProcessOrigin self;
    return processRequest(request, self);
}

std::string mqControl::processRequest(const std::string& request, vornAccess::RequestOrigin& origin) {
    ClientItem* item = parser->parseRequest(request);
    // An unparsable request and a refused request both get an empty reply.
    if (item == nullptr) return {};
    // Before the action exists: a refused request creates nothing.
    if (!gate.admits(*item, origin)) return {};
    auto found = actions.find(item->action);
    if (found == actions.end()) {
        // An unknown type caches a null action, so later requests of that type skip the factory
        // and get an empty reply.
        found = actions.emplace(item->action, factory->createAction(item->action)).first;
    }
    if (!found->second) return {};
    return found->second->Run(item);
}

const mqAction* mqControl::cachedAction(int32_t type) const {
    auto found = actions.find(type);
    return found == actions.end() ? nullptr : found->second.get();
}

}  // namespace vornServer
