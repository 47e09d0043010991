#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "sdk/core/CAPIFeature.h"
#include "sdk/smbios/vornPlatform.h"

namespace vornAPI {

// The feature registry: for every function code, the products that carry it
// and how; plus the product detected on this machine.
class CAPIPlatform {
public:
    CAPIPlatform() = default;
    ~CAPIPlatform();
    CAPIPlatform(const CAPIPlatform&) = delete;
    CAPIPlatform& operator=(const CAPIPlatform&) = delete;

    // Builds one pack per function of the function table.
    void Initial();

    // The item of func on the detected platform, or null. The registry keeps it.
    CAPIFeatureItem* Lookup(std::uint32_t func) const;

    std::uint32_t platform = PlatformNone;
    std::map<int, std::unique_ptr<CAPIFeaturePack>> features;
};

}  // namespace vornAPI
