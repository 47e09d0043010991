#pragma once
#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

class CSMBIOSUefiUtility;

// Identity texts from the SMBIOS table and the platform name.
class CAPIJobUefiSMBIOS : public CAPIJobItem {
public:
    CAPIJobUefiSMBIOS(std::unique_ptr<CAPICommandData> data, CAPIExchange* callExchange,
                      CSMBIOSUefiUtility* reader)
        : CAPIJobItem(std::move(data), callExchange), smbios(reader) {}
    ~CAPIJobUefiSMBIOS() override = default;
    bool Run() override;

private:
    CSMBIOSUefiUtility* smbios = nullptr;  // the WMI factory's reader, not owned
};

}  // namespace vornAPI
