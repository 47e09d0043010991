#include "dispatch/mqControl.h"

#include "server/log/Log.h"

namespace vornServer {

mqControl::mqControl(vornEvents::ChangeSink* changes)
    : factory(std::make_unique<mqFactory>(changes)), parser(std::make_unique<ClientParser>()) {}

mqControl::~mqControl() {
    actions.clear();
    factory.reset();
    parser.reset();
    LOGD << "Delete object";
}

std::string mqControl::processRequest(const std::string& request) {
    ClientItem* item = parser->parseRequest(request);
    if (item == nullptr) return {};
    auto found = actions.find(item->action);
    if (found == actions.end()) {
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
