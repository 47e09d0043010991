#pragma once
#include <memory>

#include "sdk/core/CAPIFactory.h"
#include "sdk/smbios/vornPlatform.h"

namespace vornAPI {

class CSMBIOSUefiUtility;
class WMIWrapper;
class CAPITextCommandData;

// Builds the SMBIOS job and the WMI-family jobs, and scans for the product.
// Its SMBIOS reader keeps the table between calls.
class CAPIFactoryWMI : public CAPIFactory {
public:
    CAPIFactoryWMI();
    ~CAPIFactoryWMI() override;
    void Build(CAPIJobPack* pack, std::uint32_t func, CAPIExchange* exchange,
               CAPIFeatureItem* item) override;

    // Reads and indexes the SMBIOS table and detects the product;
    // PlatformNone when the table cannot be read.
    vornPlatform Scan();

    std::unique_ptr<CSMBIOSUefiUtility> smbios;
    std::unique_ptr<WMIWrapper> wmi;

private:
    std::unique_ptr<CAPITextCommandData> BuildWMIBatteryCommand(std::uint32_t func,
                                                                 const CAPIFeatureItem* item);
};

}  // namespace vornAPI
