#include "sdk/core/CAPILocker.h"

#include <mutex>

#include "server/log/Log.h"

namespace vornAPI {

namespace {
// Recursive: a job that called back into the SDK would not block itself.
// At namespace scope, so it outlives the gate that locks it at exit.
std::recursive_mutex apiMutex;
}  // namespace

std::recursive_mutex& CAPILocker::Mutex() { return apiMutex; }

CAPILocker::~CAPILocker() {
    LOGD << "Release api locker";
}

APIResult CAPILocker::Lock(CAPIJobPack* pack, int) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    LOGD << "Begin lock api";
    APIResult result = pack != nullptr ? pack->Run() : NotInitialized;
    LOGD << "End of lock api";
    return result;
}

}  // namespace vornAPI
