#pragma once
#include <mutex>

#include "sdk/core/APIResult.h"
#include "sdk/core/CAPIJobPack.h"

namespace vornAPI {

// Runs job packs one at a time under the process-wide recursive API lock.
class CAPILocker {
public:
    CAPILocker() = default;
    ~CAPILocker();
    CAPILocker(const CAPILocker&) = delete;
    CAPILocker& operator=(const CAPILocker&) = delete;

    // Runs the pack under the lock and returns its result. The int is unused.
    APIResult Lock(CAPIJobPack* pack, int);

    // The process-wide API lock itself. The gate holds it around a whole
    // call, so that a second thread calling the SDK never meets the gate's
    // state half-changed; recursive, so Lock inside such a call re-takes it.
    static std::recursive_mutex& Mutex();
};

}  // namespace vornAPI
