/*
 * Builds the WMI-family and SMBIOS jobs and detects the product from the SMBIOS table. The factory
 * owns one SMBIOS reader and one WMI object for its whole life. The jobs it builds get raw
 * pointers to them, so the factory must outlive every pack it fills. The SMBIOS job is handed the
 * same reader that Scan initialises and parses. The battery job gets a record whose method name is
 * looked up from its function.
 */
#include "sdk/core/CAPIFactoryWMI.h"

#include <string>

#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPICommandData.h"
#include "sdk/core/CAPIJobUefiSMBIOS.h"
#include "sdk/core/CAPIJobUnsupported.h"
#include "sdk/smbios/CSMBIOSUefiUtility.h"
#include "server/log/Log.h"

namespace vornAPI {

namespace {

struct WMIBatteryMethod {
    std::uint32_t func;
    const char* name;
};

// Each battery function appears once, and the first match ends the search in
// BuildWMIBatteryCommand.
constexpr WMIBatteryMethod kWMIBatteryMethods[] = {
    {GetBatteryPresent, "GetBatStatus"},
    {GetBatteryDesignCapacity, "GetBatDC"},
    {GetBatteryFullChargeCapacity, "GetBatFCC"},
    {GetBatteryRemainingCapacity, "GetBatRemainCapacity"},
    {GetBatteryVoltage, "GetBatVol"},
    {GetBatteryManufactureDate, "GetBatManufactureDate"},
    {GetBatteryCycleCount, "GetBatCycle"},
    {GetBatteryTemperature, "GetBatTemperature"},
    {GetBatteryCurrent, "GetBatCurrent"},
    {GetBatterySerialNumber, ""},
    {GetBatteryRemainPercent, "GetBatRemainPercent"},
    {GetBatteryDesignVoltage, "GetBatDesignVol"},
};

}  // namespace

CAPIFactoryWMI::CAPIFactoryWMI()
    : CAPIFactory(FactoryWMI),
      smbios(std::make_unique<CSMBIOSUefiUtility>()),
      wmi(std::make_unique<WMIWrapper>()) {}

// The explicit resets free the SMBIOS reader before the WMI object, which is the reverse of the
// members' implicit destruction order.
CAPIFactoryWMI::~CAPIFactoryWMI() {
    smbios.reset();
    wmi.reset();
    LOGD << "Release WMI factory keep objects";
}

// The record carries the function, the item's platform (PlatformNone when item is null), the
// method name and the factory's WMI object. It is null when func is not in the table.
std::unique_ptr<CAPITextCommandData> CAPIFactoryWMI::BuildWMIBatteryCommand(
    std::uint32_t func, const CAPIFeatureItem* item) {
    for (const WMIBatteryMethod& method : kWMIBatteryMethods) {
        if (method.func == func) {
            return std::make_unique<CAPITextCommandData>(
                func, item != nullptr ? item->plat : static_cast<std::uint32_t>(PlatformNone),
                method.name, wmi.get());
        }
    }
    return nullptr;
}

void CAPIFactoryWMI::Build(CAPIJobPack* pack, std::uint32_t func, CAPIExchange* exchange,
                           CAPIFeatureItem* item) {
    LOGD << "WMI Factory start build job";
    // Read and write records carry function 0, an empty method name and only the shared WMI
    // object.
    auto textRecord = [this] {
        return std::make_unique<CAPITextCommandData>(0, PlatformNone, std::string(), wmi.get());
    };
    switch (item != nullptr ? item->op : 0) {
        case 7:
            pack->AddJob(std::make_unique<CAPIJobWMIRead>(textRecord(), exchange));
            break;
        case 8:
            pack->AddJob(std::make_unique<CAPIJobWMIWrite>(textRecord(), exchange));
            break;
        case 11:
            // The SMBIOS job gets a default record plus the factory's reader, so it sees whatever
            // table a prior Scan parsed.
            pack->AddJob(std::make_unique<CAPIJobUefiSMBIOS>(std::make_unique<CAPICommandData>(),
                                                             exchange, smbios.get()));
            break;
        case 14:
            pack->AddJob(std::make_unique<CAPIJobWMIBattery>(BuildWMIBatteryCommand(func, item),
                                                             exchange));
            break;
        default:
            break;
    }
}

vornPlatform CAPIFactoryWMI::Scan() {
    // If the reader has already been released, the scan stops here.
    if (!smbios) return PlatformNone;
    if (!smbios->InitSMBIOS()) {
        LOGD << "SMBIOS initial failed.";
        return PlatformNone;
    }
    // The table is parsed only after a successful initialisation, and the product check runs on
    // the parsed table. The product text passed to CheckProduct is dropped when the method
    // returns.
    smbios->ParseTable();
    LOGD << "Finish Scan SMBIOS.";
    std::string product;
    return smbios->CheckProduct(product);
}

}  // namespace vornAPI
