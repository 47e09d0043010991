/*
 * Maps operation kinds 10, 12, 13 and 15 to their jobs. Each job gets a fresh default command
 * record and the call's exchange, and func is never used.
 */
#include "sdk/core/CAPIFactoryOther.h"

#include "sdk/core/CAPIJobCheckData.h"
#include "sdk/core/CAPIJobUnsupported.h"
#include "server/log/Log.h"

namespace vornAPI {

void CAPIFactoryOther::Build(CAPIJobPack* pack, std::uint32_t, CAPIExchange* exchange,
                             CAPIFeatureItem* item) {
    LOGD << "Other Factory start build job";
    auto record = [] { return std::make_unique<CAPICommandData>(); };
    // A null item counts as kind 0, so it adds no job, the same as any other unlisted kind, and
    // leaves the pack empty.
    switch (item != nullptr ? item->op : 0) {
        case 10:
            pack->AddJob(std::make_unique<CAPIJobWin32>(record(), exchange));
            break;
        case 12:
            pack->AddJob(std::make_unique<CAPIJobPowerSetting>(record(), exchange));
            break;
        case 13:
            pack->AddJob(std::make_unique<CAPIJobCheckData>(record(), exchange));
            break;
        case 15:
            pack->AddJob(std::make_unique<CAPIJobPowerConsumption>(record(), exchange));
            break;
        default:
            break;
    }
}

}  // namespace vornAPI
