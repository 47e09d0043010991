/*
 * The base factory's Build ignores func and item and appends one job that holds a default command
 * record and the call's exchange.
 */
#include "sdk/core/CAPIFactory.h"

#include "server/log/Log.h"

namespace vornAPI {

CAPIFactory::~CAPIFactory() {
    LOGD << "Release factory, type: " << type;
}

void CAPIFactory::Build(CAPIJobPack* pack, std::uint32_t, CAPIExchange* exchange, CAPIFeatureItem*) {
    LOGD << "Global Factory start build job";
    pack->AddJob(std::make_unique<CAPIJobItem>(std::make_unique<CAPICommandData>(), exchange));
}

}  // namespace vornAPI
