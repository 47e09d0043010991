#pragma once
// The embedded-controller command of every SDK function that the controller
// carries out, and the builders that turn a row into a job's command record.

#include <cstdint>
#include <memory>

#include "sdk/core/CAPICommandData.h"
#include "sdk/core/CAPIExchange.h"
#include "sdk/core/CAPIFeature.h"

namespace vornAPI {

// The 16-bit word the battery ship-mode command carries so that the
// controller firmware accepts it (it ignores the command with any other word).
inline constexpr std::uint16_t kShipModeConfirmationWord = 0x5AC3;

// Where a row's command byte comes from.
enum class CommandRule : std::uint8_t {
    Fixed,         // the row's byte
    Battery,       // the battery rule, from the platform and the exchange's index
    FirstBattery,  // the battery rule's command for index 0 (the adaptor state)
};

// Where a row's sub-command comes from.
enum class SubCommandRule : std::uint8_t {
    Fixed,          // the row's byte
    LedByPlatform,  // 0x01 on PlatformWS13H, 0x02 on every other
};

// Where dataValue (and the second and third data values) come from.
enum class ValueRule : std::uint8_t {
    None,
    BrightnessLevel,  // 2 x value + 50
    Value,            // the exchange's value
    SetBytes,         // setBytes[0..2] into dataValue, dataValue2, dataValue3
    SecondByte,       // the exchange's byteValue2
    ShipModeWord,     // kShipModeConfirmationWord
};

struct ECCommandRow {
    std::uint32_t func = 0;
    CommandRule commandRule = CommandRule::Fixed;
    std::uint8_t command = 0;
    SubCommandRule subRule = SubCommandRule::Fixed;
    std::uint8_t subCommand = 0;
    std::uint8_t dataIndex = 0;
    std::uint8_t readMask = 0;
    std::uint8_t setMask = 0;
    std::uint8_t clearMask = 0;
    ValueRule value = ValueRule::None;
    std::uint8_t dataIndex2 = 0;
    std::uint8_t dataIndex3 = 0;
};

// The row of func, or null.
const ECCommandRow* FindECCommandRow(std::uint32_t func);

// Command of the battery rule for a battery index on a platform.
std::uint8_t BatteryCommand(std::uint32_t plat, std::uint32_t index);

// Record of func for an EC read or write job (rows with a command byte);
// null when the table has no such row.
std::unique_ptr<CAPIECCommandData> BuildECCommand(std::uint32_t func, const CAPIExchange* exchange,
                                                  const CAPIFeatureItem* item);

// Record of func for a battery job (rows of the battery rule); null when the
// table has no such row.
std::unique_ptr<CAPIECCommandData> BuildBatteryCommand(std::uint32_t func,
                                                       const CAPIExchange* exchange,
                                                       const CAPIFeatureItem* item);

}  // namespace vornAPI
