#pragma once
// Conversions of raw controller values into the SDK's results.

#include <cstdint>

namespace vornAPI {

// Brightness level from the brightness register, by platform.
std::uint64_t BrightnessLevel(std::uint32_t plat, std::uint64_t registerValue);

// Whether the one-byte brightness register (2 x level + 50) holds a level:
// 0 to 102. Any other level would wrap to another brightness.
bool BrightnessLevelFits(std::int64_t level);

// Power-supply output from a 16-bit raw value and its mode byte (the upper
// nibble 0001 means a negative exponent in the low nibble; bit 4 clear a
// positive one; otherwise no scaling).
float LinearValue(std::uint16_t raw, std::uint8_t mode);

// Power-supply value from a 16-bit raw word holding a 5-bit exponent above an
// 11-bit mantissa.
float CompactValue(std::uint16_t raw);

}  // namespace vornAPI

namespace vornAPI {

// Transfer kind code of a bus-transfer function: the read kind, with bit 7
// set for the matching write function; 0 for any other function.
std::uint8_t TransferKind(std::uint32_t func);

}  // namespace vornAPI
