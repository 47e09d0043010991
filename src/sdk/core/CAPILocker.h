#pragma once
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
};

}  // namespace vornAPI
