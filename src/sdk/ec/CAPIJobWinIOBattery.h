#pragma once
#include "sdk/ec/CAPIJobWinIOECRead.h"

namespace vornAPI {

// Products with a single battery: a call for the second is refused without
// touching the controller.
bool IsSingleBattery(std::uint32_t plat);

// Smart-battery values, serial number, protection flag and ship mode.
class CAPIJobWinIOBattery : public CAPIJobWinIOECRead {
public:
    // The serial number's two pages (sub-commands) of the battery command.
    static constexpr std::uint8_t SerialFirstPage = 4;
    static constexpr std::uint8_t SerialSecondPage = 5;

    using CAPIJobWinIOECRead::CAPIJobWinIOECRead;
    ~CAPIJobWinIOBattery() override = default;
    bool Run() override;
    bool ReadSN();
    bool SetBatShipMode();

private:
    bool ReadProtection();
    bool WriteProtection();
    bool ReadBatteryWord();
};

}  // namespace vornAPI
