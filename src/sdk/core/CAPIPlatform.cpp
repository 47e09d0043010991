/*
 * Builds the feature registry from the function table and looks up a function's item for the
 * detected platform.
 */
#include "sdk/core/CAPIPlatform.h"

#include "sdk/core/FeatureTable.h"
#include "server/log/Log.h"

namespace vornAPI {

CAPIPlatform::~CAPIPlatform() {
    features.clear();
    LOGD << "Release api platform";
}

void CAPIPlatform::Initial() {
    LOGD << "Start Initial platform features";
    for (const FunctionFeatures& row : FunctionFeatureTable()) {
        auto pack = std::make_unique<CAPIFeaturePack>(row.func);
        for (int i = 0; i < row.features.count; ++i) {
            pack->Add(row.features.entries[i].plat, row.features.entries[i].op);
        }
        // Assignment replaces any earlier pack, so a second Initial rebuilds the registry instead
        // of adding to it.
        features[static_cast<int>(row.func)] = std::move(pack);
    }
}

CAPIFeatureItem* CAPIPlatform::Lookup(std::uint32_t func) const {
    auto found = features.find(static_cast<int>(func));
    // A function absent from the table yields null without consulting the platform.
    if (found == features.end() || !found->second) return nullptr;
    return found->second->Find(platform);
}

}  // namespace vornAPI
