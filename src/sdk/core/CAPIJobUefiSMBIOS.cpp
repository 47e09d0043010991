#include "sdk/core/CAPIJobUefiSMBIOS.h"

#include <string>

#include "sdk/core/APIFunction.h"
#include "sdk/smbios/CSMBIOSUefiUtility.h"

namespace vornAPI {

namespace {

struct SMBIOSText {
    std::uint32_t func;
    int type;
    int stringNumber;
};

// Where each identity text lives: structure type and string number.
constexpr SMBIOSText kSMBIOSTexts[] = {
    {GetBIOSBuildDate, 0, 3},
    {GetProductName, 1, 2},
    {GetManufacturer, 1, 1},
    {GetSerialNumber, 1, 4},
    {GetBIOSVendor, 0, 1},
    {GetSystemVersion, 1, 3},
    {GetBoardManufacturer, 2, 1},
    {GetBoardProduct, 2, 2},
    {GetBoardVersion, 2, 3},
    {GetBoardSerialNumber, 2, 4},
};

// Code names of products are exactly this long; they stand for the BIOS version.
constexpr std::size_t kCodeNameLength = 12;

}  // namespace

bool CAPIJobUefiSMBIOS::Run() {
    const bool open = exchange->hInst != 0;
    switch (exchange->func) {
        case GetBIOSVersion: {
            if (smbios == nullptr || !open) return false;
            std::string text = smbios->codeName.size() == kCodeNameLength ? smbios->codeName
                                                                          : smbios->GetString(0, 2, 0);
            StoreText(exchange, text);
            return true;
        }
        case GetPlatformName: {
            if (smbios == nullptr || !open) return false;
            std::string name;
            exchange->status = static_cast<std::uint32_t>(smbios->CheckProduct(name));
            StoreText(exchange, name);
            return true;
        }
        default: {
            if (!open) return false;
            std::string text;
            if (smbios != nullptr) {
                for (const SMBIOSText& source : kSMBIOSTexts) {
                    if (source.func == exchange->func) {
                        text = smbios->GetString(source.type, source.stringNumber, 0);
                        break;
                    }
                }
            }
            StoreText(exchange, text);
            return true;
        }
    }
}

}  // namespace vornAPI
