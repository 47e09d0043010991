/*
 * Holds one call's jobs and runs them in the order they were added, stopping at the first failure.
 */
#include "sdk/core/CAPIJobPack.h"

#include "server/log/Log.h"

namespace vornAPI {

CAPIJobPack::~CAPIJobPack() {
    // Resetting front to back destroys the jobs in insertion order before the vector is emptied.
    for (auto& job : jobs) job.reset();
    jobs.clear();
    LOGD << "Release job pack";
}

void CAPIJobPack::AddJob(std::unique_ptr<CAPIJobItem> job) {
    jobs.push_back(std::move(job));
}

APIResult CAPIJobPack::Run() {
    if (jobs.empty()) return NotInitialized;
    APIResult result = NotInitialized;
    for (auto& job : jobs) {
        // A skipped job leaves result unchanged, so a pack holding only null or invalid jobs
        // returns NotInitialized.
        if (!job || !job->IsValid()) continue;
        if (!job->Run()) {
            LOGD << "Stop run job, message: " << job->Exchange()->message;
            return Failed;
        }
        result = Success;
    }
    return result;
}

}  // namespace vornAPI
