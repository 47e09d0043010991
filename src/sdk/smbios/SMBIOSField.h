#pragma once
// Where the identity strings sit in the formatted areas of SMBIOS Types 0, 1
// and 2: the byte at `offset` holds the number of the string (0 = none).
// Firmware may leave a field at 0 and then omits its string, which shifts the
// positions of the strings after it; reading through the field stays right.

namespace vornAPI {

struct SMBIOSField {
    int type;
    int offset;
};

inline constexpr SMBIOSField BiosVendorField{0, 0x04};
inline constexpr SMBIOSField BiosVersionField{0, 0x05};
inline constexpr SMBIOSField BiosDateField{0, 0x08};
inline constexpr SMBIOSField SystemManufacturerField{1, 0x04};
inline constexpr SMBIOSField SystemProductField{1, 0x05};
inline constexpr SMBIOSField SystemVersionField{1, 0x06};
inline constexpr SMBIOSField SystemSerialField{1, 0x07};
inline constexpr SMBIOSField BoardManufacturerField{2, 0x04};
inline constexpr SMBIOSField BoardProductField{2, 0x05};
inline constexpr SMBIOSField BoardVersionField{2, 0x06};
inline constexpr SMBIOSField BoardSerialField{2, 0x07};

}  // namespace vornAPI
