#pragma once
// Reader of the firmware's SMBIOS structure table and the product detection
// built on it. Calling order: InitSMBIOS, then (only when it returned true)
// ParseTable, then any number of look-ups and CheckProduct.

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/smbios/SMBIOSField.h"
#include "sdk/smbios/vornPlatform.h"

namespace vornAPI {

// Index of the recorded string sets, one entry per structure type.
struct SMBIOS {
    static constexpr int kTypes = 256;
    static constexpr int kPerType = 32;  // later structures of a type are not recorded

    struct TypeEntry {
        std::uint32_t present = 0;
        std::uint8_t structType = 0;
        std::int32_t count = 0;
        std::int32_t setLength[kPerType] = {};             // both final NUL bytes included
        const std::uint8_t* setStart[kPerType] = {};       // points into the raw table
        const std::uint8_t* structStart[kPerType] = {};    // the structure's type byte
    };

    TypeEntry types[kTypes];
};

class CSMBIOSUefiUtility : private SMBIOS {
public:
    static constexpr int kTableCapacity = 65535;

    CSMBIOSUefiUtility();
    virtual ~CSMBIOSUefiUtility();
    // The index points into the owned table: copying would leave it dangling.
    CSMBIOSUefiUtility(const CSMBIOSUefiUtility&) = delete;
    CSMBIOSUefiUtility& operator=(const CSMBIOSUefiUtility&) = delete;

    // Reads "/sys/firmware/dmi/tables/DMI" (at most 65535 bytes). False, with
    // the table left as it was, when fewer than 8 bytes could be read.
    bool InitSMBIOS();

    // Indexes the table that InitSMBIOS read into the per-type string sets.
    void ParseTable();

    // First string of the index-th structure (from 0) of the type.
    std::string GetFirstString(int type, int index);

    // The stringNumber-th string (from 1) of the index-th structure of the type.
    std::string GetString(int type, int stringNumber, int index);

    // The string that the formatted-area byte at field.offset refers to, in the
    // index-th structure of field.type; empty when that byte is 0 or lies
    // outside the structure's formatted area.
    std::string GetFieldString(SMBIOSField field, int index);

    // Decides the product; name receives the text the decision was based on.
    vornPlatform CheckProduct(std::string& name);

    // The upper-cased Type 11 text when detection took the code-name rule,
    // empty otherwise. Serves as the BIOS version text of those products.
    std::string codeName;

private:
    // Copies the recorded string set into a zero-filled buffer; false when the
    // look-up is outside the recorded data.
    bool CopySet(int type, int index, char (&buffer)[1024]) const;
    const TypeEntry* Recorded(int type, int index) const;
    void ClearIndex();

    std::unique_ptr<std::uint8_t[]> table;
    std::int32_t tableLength = 0;
    std::int32_t typeCount = 0;
};

}  // namespace vornAPI
