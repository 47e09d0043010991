/*
 * Appends a Linux read job for operation kind 16 or a write job for kind 17, each given a default
 * command record and the call's exchange. func is never used.
 */
#include "sdk/core/CAPIFactoryLinux.h"

#include "sdk/core/CAPIJobLinuxWrite.h"
#include "sdk/core/CAPIJobUnsupported.h"
#include "server/log/Log.h"

namespace vornAPI {

void CAPIFactoryLinux::Build(CAPIJobPack* pack, std::uint32_t, CAPIExchange* exchange,
                             CAPIFeatureItem* item) {
    LOGD << "Linux Factory start build job";
    auto record = [] { return std::make_unique<CAPICommandData>(); };
    // A null item counts as kind 0, so it adds no job, the same as any other unlisted kind.
    switch (item != nullptr ? item->op : 0) {
        case 16:
            pack->AddJob(std::make_unique<CAPIJobLinuxRead>(record(), exchange));
            break;
        case 17:
            pack->AddJob(std::make_unique<CAPIJobLinuxWrite>(record(), exchange));
            break;
        default:
            break;
    }
}

}  // namespace vornAPI
