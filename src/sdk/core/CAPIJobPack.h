#pragma once
#include <memory>
#include <vector>

#include "sdk/core/APIResult.h"
#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

// The jobs of one call, run in order until one fails.
class CAPIJobPack {
public:
    CAPIJobPack() = default;
    ~CAPIJobPack();
    CAPIJobPack(const CAPIJobPack&) = delete;
    CAPIJobPack& operator=(const CAPIJobPack&) = delete;

    void AddJob(std::unique_ptr<CAPIJobItem> job);

    // NotInitialized when no job could run, Failed at the first failing job
    // (later jobs do not run), Success otherwise.
    APIResult Run();

    std::vector<std::unique_ptr<CAPIJobItem>> jobs;
};

}  // namespace vornAPI
