#pragma once
// Jobs for facilities this system does not offer: each fails in a fixed way.

#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

// Logs its start line, sets "function not supported" and fails.
class CAPIJobNotSupported : public CAPIJobItem {
public:
    CAPIJobNotSupported(std::unique_ptr<CAPICommandData> data, CAPIExchange* callExchange,
                        const char* startLine)
        : CAPIJobItem(std::move(data), callExchange), startLine_(startLine) {}
    bool Run() override;

private:
    const char* startLine_;
};

#define VORN_NOT_SUPPORTED_JOB(Class, line)                                           \
    class Class : public CAPIJobNotSupported {                                        \
    public:                                                                           \
        Class(std::unique_ptr<CAPICommandData> data, CAPIExchange* callExchange)      \
            : CAPIJobNotSupported(std::move(data), callExchange, line) {}             \
        ~Class() override = default;                                                  \
    };

VORN_NOT_SUPPORTED_JOB(CAPIJobLinuxRead, "Start run Linux read job.")
VORN_NOT_SUPPORTED_JOB(CAPIJobPowerConsumption, "Start run PowerConsumption job.")
VORN_NOT_SUPPORTED_JOB(CAPIJobWMIBattery, "Start run WMI Battery read job.")
VORN_NOT_SUPPORTED_JOB(CAPIJobWMIRead, "Start run WMI read job.")
VORN_NOT_SUPPORTED_JOB(CAPIJobWMIWrite, "Start run WMI write job.")
VORN_NOT_SUPPORTED_JOB(CAPIJobWin32, "Start run Win32 job.")
#undef VORN_NOT_SUPPORTED_JOB

// Fails silently, leaving the message empty.
class CAPIJobPowerSetting : public CAPIJobItem {
public:
    using CAPIJobItem::CAPIJobItem;
    ~CAPIJobPowerSetting() override = default;
    bool Run() override { return false; }
};

}  // namespace vornAPI
