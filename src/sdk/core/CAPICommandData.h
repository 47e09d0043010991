#pragma once
#include <cstdint>
#include <string>

#include "sdk/smbios/vornPlatform.h"

namespace vornAPI {

// The command record a factory gives a job (the job owns it). The default
// record (func 0, plat PlatformNone) goes to jobs that need no command.
class CAPICommandData {
public:
    CAPICommandData() = default;
    CAPICommandData(std::uint32_t function, std::uint32_t platform) : func(function), plat(platform) {}
    virtual ~CAPICommandData();
    CAPICommandData(const CAPICommandData&) = delete;
    CAPICommandData& operator=(const CAPICommandData&) = delete;

    std::uint32_t func = 0;
    std::uint32_t plat = PlatformNone;
};

// Embedded-controller mailbox command of one function on one platform.
class CAPIECCommandData : public CAPICommandData {
public:
    CAPIECCommandData() = default;

    std::uint8_t command = 0;
    std::uint8_t subCommand = 0;
    std::uint8_t dataIndex = 0;     // first data register
    std::uint64_t dataValue = 0;
    std::uint8_t dataIndex2 = 0;
    std::uint64_t dataValue2 = 0;
    std::uint8_t dataIndex3 = 0;
    std::uint64_t dataValue3 = 0;
    std::uint8_t readMask = 0;      // bit tested by a read
    std::uint8_t setMask = 0;       // bits set by a write
    std::uint8_t clearMask = 0;     // mask applied by a write that switches off
};

class WMIWrapper;

// Record of the WMI-family jobs: a method name and the factory's WMI object.
class CAPITextCommandData : public CAPICommandData {
public:
    CAPITextCommandData(std::uint32_t function, std::uint32_t platform, std::string methodName,
                        WMIWrapper* wrapper)
        : CAPICommandData(function, platform), text(std::move(methodName)), wmi(wrapper) {}

    std::string text;
    std::uint64_t reserved = 0;
    WMIWrapper* wmi = nullptr;  // not owned
};

// The WMI facility does not exist on this system; the object only stands in
// the WMI factory's place so the record layout stays the same.
class WMIWrapper {
public:
    WMIWrapper() = default;
    ~WMIWrapper();
    WMIWrapper(const WMIWrapper&) = delete;
    WMIWrapper& operator=(const WMIWrapper&) = delete;
};

}  // namespace vornAPI
