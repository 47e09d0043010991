// The SMBIOS table reader on arbitrary table bytes: read, index, every
// string look-up of every type and CheckProduct. Look-ups return text
// without NUL bytes that fits the 1024-byte string-set buffer, and the
// product is one of the values the detection can give.

#include "FuzzSupport.h"
#include "sdk/smbios/CSMBIOSUefiUtility.h"

using namespace vornAPI;

namespace {

const SMBIOSField kFields[] = {
    BiosVendorField,         BiosVersionField,  BiosDateField,          SystemManufacturerField,
    SystemProductField,      SystemVersionField, SystemSerialField,     BoardManufacturerField,
    BoardProductField,       BoardVersionField,  BoardSerialField,      {11, 0x04},
    {-1, 0},                 {256, 4},           {1, 0x7FFFFFFF},       {1, -1},
};

void CheckText(const std::string& text, const char* what) {
    FUZZ_CHECK(text.size() < 1024, what);
    FUZZ_CHECK(text.find('\0') == std::string::npos, what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::ScratchRoot();
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vornFuzz::WriteRootFile("sys/firmware/dmi/tables/DMI", vornFuzz::AsText(data, size));
    CSMBIOSUefiUtility smbios;
    const bool read = smbios.InitSMBIOS();
    FUZZ_CHECK(read == (size >= 8), std::to_string(size));
    if (!read) return 0;
    smbios.ParseTable();

    for (int type : {-1, 0, 1, 2, 3, 4, 11, 17, 127, 255, 256}) {
        for (int index : {-1, 0, 1, 31, 32}) {
            CheckText(smbios.GetFirstString(type, index), "GetFirstString");
            for (int number : {-1, 0, 1, 2, 3, 4, 255})
                CheckText(smbios.GetString(type, number, index), "GetString");
        }
    }
    for (const SMBIOSField& field : kFields)
        for (int index : {0, 1, 40}) CheckText(smbios.GetFieldString(field, index), "GetFieldString");

    std::string name;
    const vornPlatform platform = smbios.CheckProduct(name);
    FUZZ_CHECK(platform >= InvalidProduct && platform <= PlatformArvel3S && platform != PlatformReserved19,
               std::to_string(platform));
    FUZZ_CHECK(!name.empty(), "the decision names its text");
    FUZZ_CHECK(smbios.codeName.empty() ||
                   (smbios.codeName.size() == 12 && smbios.codeName.find(".V") != std::string::npos),
               smbios.codeName);
    return 0;
}
