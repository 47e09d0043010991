#include "sdk/core/CAPILocker.h"

#include <mutex>

#include "server/log/Log.h"

namespace vornAPI {

namespace {
// Recursive: a job that called back into the SDK would not block itself.
std::recursive_mutex apiMutex;
}  // namespace

CAPILocker::~CAPILocker() {
    LOGD << "Release api locker";
}

APIResult CAPILocker::Lock(CAPIJobPack* pack, int) {
    std::lock_guard<std::recursive_mutex> lock(apiMutex);
    LOGD << "Begin lock api";
    APIResult result = pack != nullptr ? pack->Run() : NotInitialized;
    LOGD << "End of lock api";
    return result;
}

}  // namespace vornAPI
