/*
 * Answers identity-text queries from the SMBIOS reader the job is given, plus the BIOS version and
 * the platform name. Every case needs a nonzero handle. The version and the name also need a
 * reader, while the other queries fall back to empty text without one.
 */
#include "sdk/core/CAPIJobUefiSMBIOS.h"

#include <string>

#include "sdk/core/APIFunction.h"
#include "sdk/smbios/CSMBIOSUefiUtility.h"
#include "sdk/smbios/SMBIOSField.h"

namespace vornAPI {

namespace {

struct SMBIOSText {
    std::uint32_t func;
    SMBIOSField field;
};

// Where each identity text lives. Read through the structure's field, not
// by string position: firmware omits unset strings, which shifts the later
// ones.
constexpr SMBIOSText kSMBIOSTexts[] = {
    {GetBIOSBuildDate, BiosDateField},
    {GetProductName, SystemProductField},
    {GetManufacturer, SystemManufacturerField},
    {GetSerialNumber, SystemSerialField},
    {GetBIOSVendor, BiosVendorField},
    {GetSystemVersion, SystemVersionField},
    {GetBoardManufacturer, BoardManufacturerField},
    {GetBoardProduct, BoardProductField},
    {GetBoardVersion, BoardVersionField},
    {GetBoardSerialNumber, BoardSerialField},
};

// Code names of products are exactly this long; they stand for the BIOS version.
constexpr std::size_t kCodeNameLength = 12;

}  // namespace

bool CAPIJobUefiSMBIOS::Run() {
    // An hInst of 0 makes every case fail before any text is stored.
    const bool open = exchange->hInst != 0;
    switch (exchange->func) {
        case GetBIOSVersion: {
            if (smbios == nullptr || !open) return false;
            // Only a code name of exactly 12 characters replaces the BIOS version field; one of 11
            // or 13 characters is ignored.
            std::string text = smbios->codeName.size() == kCodeNameLength ? smbios->codeName
                                                                          : smbios->GetFieldString(BiosVersionField, 0);
            StoreText(exchange, text);
            return true;
        }
        case GetPlatformName: {
            if (smbios == nullptr || !open) return false;
            std::string name;
            // CheckProduct fills name and its return goes to status; the name is stored and the
            // job succeeds whatever that status is.
            exchange->status = static_cast<std::uint32_t>(smbios->CheckProduct(name));
            StoreText(exchange, name);
            return true;
        }
        default: {
            // A function missing from kSMBIOSTexts, or a null reader, still succeeds with an empty
            // text.
            if (!open) return false;
            std::string text;
            if (smbios != nullptr) {
                for (const SMBIOSText& source : kSMBIOSTexts) {
                    if (source.func == exchange->func) {
                        text = smbios->GetFieldString(source.field, 0);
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
