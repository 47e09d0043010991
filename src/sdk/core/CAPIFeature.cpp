/*
 * Feature packs list per-product items for one function. Add ignores a product already present, so
 * Find returns its first registration.
 */
#include "sdk/core/CAPIFeature.h"

#include "server/log/Log.h"

namespace vornAPI {

CAPIFeatureItem::~CAPIFeatureItem() {
    LOGD << "Release feature item, plat: " << plat << ", op: " << op;
}

CAPIFeaturePack::~CAPIFeaturePack() {
    items.clear();
    LOGD << "Release feature pack, func: " << func;
}

void CAPIFeaturePack::Add(std::uint32_t plat, std::uint32_t op) {
    if (Find(plat) != nullptr) return;
    items.push_back(std::make_unique<CAPIFeatureItem>(plat, op));
}

CAPIFeatureItem* CAPIFeaturePack::Find(std::uint32_t plat) const {
    for (const auto& item : items) {
        // Null entries in items are skipped rather than dereferenced.
        if (item && item->plat == plat) return item.get();
    }
    return nullptr;
}

}  // namespace vornAPI
