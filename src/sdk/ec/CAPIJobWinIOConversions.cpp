/*
 * Pure conversions between controller register values and SDK results: platform-dependent
 * brightness scaling, two power-supply number formats expanded by repeated halving or doubling,
 * and the mapping from bus-transfer functions to transfer kind codes.
 */
#include "sdk/ec/CAPIJobWinIOConversions.h"

#include "sdk/smbios/vornPlatform.h"

namespace vornAPI {

namespace {

// Scales by repeated halving; times 0 returns the value unchanged.
float Halve(float value, unsigned times) {
    for (unsigned i = 0; i < times; ++i) value /= 2.0f;
    return value;
}

float Double(float value, unsigned times) {
    for (unsigned i = 0; i < times; ++i) value *= 2.0f;
    return value;
}

}  // namespace

std::uint64_t BrightnessLevel(std::uint32_t plat, std::uint64_t v) {
    switch (plat) {
        // Example: register 150 gives (150 - 50) / 2 = 50; any register at or below 50 gives 0.
        case PlatformArvel:
        case PlatformPW:
        case PlatformPLM1R:
        case PlatformArvel30:
            // The register holds 2 x level + 50.
            return v > 50 ? (v - 50) / 2 : 0;
        // Example: register 100 gives (400 + 5) / 10 = 40; registers up to 33 give 13.
        case PlatformTork8:
        case PlatformArvel3:
        case PlatformTork8B:
            // 0.4 x register, rounded half up; 13 is the floor of the scale.
            return v > 33 ? (v * 4 + 5) / 10 : 13;
        default:
            return 0;
    }
}

// (255 - 50) / 2 is 102, the highest level whose register value 2 x 102 + 50 = 254 still fits a
// byte.
bool BrightnessLevelFits(std::int64_t level) { return level >= 0 && level <= (0xFF - 50) / 2; }

float LinearValue(std::uint16_t raw, std::uint8_t mode) {
    const float value = static_cast<float>(raw);
    // Example: mode 0x1D halves (16 - 13) & 15 = 3 times, so raw 80 gives 10.
    if ((mode >> 4) == 0x1) return Halve(value, (16u - (mode & 0x0Fu)) & 0x0Fu);
    // Example: mode 0x02 doubles twice, so raw 5 gives 20; other modes with bit 4 set fall through
    // unscaled.
    if ((mode & 0x10) == 0) return Double(value, mode & 0x0Fu);
    return value;
}

float CompactValue(std::uint16_t raw) {
    const float mantissa = static_cast<float>(raw & 0x7FFu);
    const unsigned exponent = raw >> 11;
    // A set top bit makes the exponent negative: raw 0xF864 has exponent 31 and mantissa 100,
    // halved (32 - 31) & 15 = 1 time, giving 50.
    if ((raw & 0x8000u) != 0) return Halve(mantissa, (32u - exponent) & 0x0Fu);
    return Double(mantissa, exponent & 0x0Fu);
}

}  // namespace vornAPI

namespace vornAPI {

std::uint8_t TransferKind(std::uint32_t func) {
    switch (func) {
        case 4082: return 0x04;  // receive byte
        case 4081: return 0x84;  // send byte
        case 4084: return 0x08;  // read byte
        case 4083: return 0x88;  // write byte
        case 4086: return 0x0C;  // read word
        case 4085: return 0x8C;  // write word
        case 4088: return 0x14;  // read block
        case 4087: return 0x94;  // write block
        default: return 0x00;
    }
}

}  // namespace vornAPI
