/*
 * Maps each known action type to a new action object and hands the change sink only to the two
 * control actions.
 */
#include "dispatch/mqFactory.h"

#include "actions/actControlComputer.h"
#include "actions/actControlLinux.h"
#include "actions/actQueryBattery.h"
#include "actions/actQueryComputer.h"
#include "actions/actQueryLinux.h"
#include "actions/actUlmarCache.h"
#include "server/log/Log.h"

namespace vornServer {

mqFactory::~mqFactory() { LOGD << "Delete object"; }

std::unique_ptr<mqAction> mqFactory::createAction(int32_t type) const {
    // Each call builds a fresh object; mqControl caches the result, so this runs at most once per
    // type.
    switch (type) {
        case actionQueryComputer: return std::make_unique<actQueryComputer>();
        case actionControlComputer: return std::make_unique<actControlComputer>(changes);
        case actionQueryBattery: return std::make_unique<actQueryBattery>();
        case actionQueryLinux: return std::make_unique<actQueryLinux>();
        case actionControlLinux: return std::make_unique<actControlLinux>(changes);
        case actionUlmarCache: return std::make_unique<actUlmarCache>();
        // Unknown types yield null, which the dispatcher caches and answers with an empty reply.
        default: return nullptr;
    }
}

}  // namespace vornServer
