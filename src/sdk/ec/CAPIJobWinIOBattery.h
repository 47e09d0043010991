#pragma once
#include "sdk/ec/CAPIJobWinIOECRead.h"

namespace vornAPI {

// Smart-battery values, serial number, protection flag and ship mode.
class CAPIJobWinIOBattery : public CAPIJobWinIOECRead {
public:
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
