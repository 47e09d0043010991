/*
 * Holds one client text between requests; each Push replaces the whole previous text, and Pop
 * leaves it in place.
 */
#include "actions/actUlmarCache.h"

#include "server/log/Log.h"

namespace vornServer {

actUlmarCache::~actUlmarCache() { LOGD << "Delete object"; }

std::string actUlmarCache::Run(ClientItem* item) {
    switch (item->cmd) {
        case cmdPush:
            cache = item->opt;
            LOGD << "Receive cache string size: " << item->opt.size();
            return "ok";
        case cmdPop:
            LOGD << "Pop cache string size: " << cache.size();
            // Before any Push this is empty; repeated Pops return the same text.
            return cache;
        default:
            return {};
    }
}

}  // namespace vornServer
