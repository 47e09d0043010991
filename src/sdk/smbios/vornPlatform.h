#pragma once

namespace vornAPI {

// The product the SDK runs on, decided once from the SMBIOS table. It selects
// the feature tables and the embedded controller's ports. Values below
// PlatformTork8 mean "no supported product"; 0 to 9 are not used.
enum vornPlatform : int {
    PlatformNone = 10,        // no SMBIOS table could be read (also "not scanned yet")
    InvalidProduct = 11,      // a table was read but no rule matched
    PlatformTork8 = 12,
    PlatformArvel = 13,
    PlatformPW = 14,
    PlatformArvel3 = 15,
    PlatformKX101 = 16,
    PlatformKX116 = 17,
    PlatformTork8B = 18,
    PlatformReserved19 = 19,  // never detected; only the feature tables use it
    PlatformPLM1R = 20,
    PlatformKX121 = 21,
    PlatformArvel22 = 22,
    PlatformPLM2M = 23,
    PlatformArvel30 = 24,
    PlatformWS13H = 25,
    PlatformFarsel3N = 26,
    PlatformArvel3S = 27,
};

}  // namespace vornAPI
