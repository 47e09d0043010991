/*
 * Holds one row per function that the embedded controller serves, and turns a row into a command
 * record for a job. Rows carry fixed bytes and masks, while their rule fields say where the
 * command, the sub-command and the data values come from. Build resolves those rules from the
 * feature item's platform and the call's exchange. BuildECCommand and BuildBatteryCommand share
 * the lookup and differ only in which rows they accept, so each row is reachable through exactly
 * one of them.
 */
#include "sdk/core/ECCommandTable.h"

#include <algorithm>
#include <iterator>

#include "sdk/smbios/vornPlatform.h"

namespace vornAPI {

namespace {

// Row builders, so that each row reads like a line of the command table:
//   EC(code, command, subCommand, dataIndex) with .Test(readMask),
//   .Bits(setMask, clearMask) or .Value(rule); Battery(code, subCommand, dataIndex).
struct Row : ECCommandRow {
    // Each builder copies the row and changes only its own fields, so calls chain freely; Triple
    // and Value both set the value rule, and the later call wins.
    constexpr Row Test(std::uint8_t mask) const {
        Row row = *this;
        row.readMask = mask;
        return row;
    }
    constexpr Row Bits(std::uint8_t set, std::uint8_t clear) const {
        Row row = *this;
        row.setMask = set;
        row.clearMask = clear;
        return row;
    }
    constexpr Row Value(ValueRule rule) const {
        Row row = *this;
        row.value = rule;
        return row;
    }
    // Triple sets the SetBytes rule and the second and third data indexes: EC(2001, 0x81, 0x01,
    // 0x14).Triple(0x15, 0x16) yields indexes 0x14, 0x15 and 0x16, with setBytes[0..2] as the
    // three data values.
    constexpr Row Triple(std::uint8_t index2, std::uint8_t index3) const {
        Row row = Value(ValueRule::SetBytes);
        row.dataIndex2 = index2;
        row.dataIndex3 = index3;
        return row;
    }
    // Only the rule is set here; Build picks the byte per platform, overwriting the row's own
    // sub-command.
    constexpr Row LedSubCommand() const {
        Row row = *this;
        row.subRule = SubCommandRule::LedByPlatform;
        return row;
    }
    // The row stays with BuildECCommand but takes the battery command of index 0 whatever index
    // the call passes.
    constexpr Row AdaptorCommand() const {
        Row row = *this;
        row.commandRule = CommandRule::FirstBattery;
        return row;
    }
};

// Fields not passed keep ECCommandRow's defaults: no masks, value rule None, and Fixed command and
// sub-command rules.
constexpr Row EC(std::uint32_t func, std::uint8_t command, std::uint8_t subCommand,
                 std::uint8_t dataIndex) {
    Row row;
    row.func = func;
    row.command = command;
    row.subCommand = subCommand;
    row.dataIndex = dataIndex;
    return row;
}

// Build replaces the command byte with BatteryCommand for the call's platform and index, so only
// the sub-command and data index come from the row.
constexpr Row Battery(std::uint32_t func, std::uint8_t subCommand, std::uint8_t dataIndex) {
    Row row = EC(func, 0x00, subCommand, dataIndex);
    row.commandRule = CommandRule::Battery;
    return row;
}

// Each Row is sliced to its ECCommandRow base when stored. For example, EC(5, 0xA2, 0x01,
// 0x14).Test(0x40) carries readMask 0x40, while EC(4, 0xA2, 0x01, 0x14).Bits(0x40, 0xBF) carries
// setMask 0x40 and clearMask 0xBF.
constexpr ECCommandRow kECCommands[] = {
    EC(3, 0xE3, 0x01, 0x13),
    EC(4, 0xA2, 0x01, 0x14).Bits(0x40, 0xBF),
    EC(5, 0xA2, 0x01, 0x14).Test(0x40),
    EC(6, 0xA2, 0x01, 0x16).Bits(0x01, 0xFE),
    EC(7, 0xA2, 0x01, 0x16).Test(0x01),
    EC(8, 0xA2, 0x01, 0x14).Bits(0x01, 0xFE),
    EC(9, 0xA2, 0x01, 0x14).Test(0x01),
    EC(10, 0xA2, 0x01, 0x16).Bits(0x80, 0x7F),
    EC(11, 0xA2, 0x01, 0x16).Test(0x80),
    EC(12, 0x00, 0x00, 0x13).AdaptorCommand().Test(0x01),
    Battery(13, 0x00, 0x14).Test(0x01),
    EC(14, 0xA2, 0x01, 0x14).Bits(0x02, 0xFD),
    EC(15, 0xA2, 0x01, 0x14).Test(0x02),
    EC(16, 0xA2, 0x01, 0x14).Bits(0x10, 0xEF),
    EC(17, 0xA2, 0x01, 0x14).Test(0x10),
    EC(18, 0xA2, 0x01, 0x16).Bits(0x02, 0xFD),
    EC(19, 0xA2, 0x01, 0x16).Test(0x02),
    EC(20, 0xBF, 0x01, 0x14).Bits(0x01, 0xFE),
    EC(21, 0xBF, 0x01, 0x14).Test(0x01),
    EC(22, 0xBF, 0x02, 0x14).Bits(0x02, 0xFD),
    EC(23, 0xBF, 0x02, 0x14).Test(0x02),
    EC(24, 0xBF, 0x03, 0x14).Bits(0x02, 0xFD),
    EC(25, 0xBF, 0x03, 0x14).Test(0x02),
    Battery(30, 0x00, 0x15),
    Battery(31, 0x00, 0x17),
    Battery(32, 0x01, 0x17),
    Battery(33, 0x01, 0x19),
    Battery(34, 0x02, 0x13),
    Battery(35, 0x02, 0x15),
    Battery(36, 0x02, 0x17),
    Battery(37, 0x02, 0x19),
    Battery(38, 0x00, 0x00),
    Battery(39, 0x03, 0x13),
    Battery(40, 0x00, 0x19),
    Battery(41, 0x02, 0x1B),
    Battery(42, 0x06, 0x19),
    Battery(43, 0x06, 0x17),
    Battery(44, 0x06, 0x15),
    Battery(45, 0x06, 0x13),
    Battery(46, 0x03, 0x17),
    EC(47, 0xA2, 0x01, 0x14).Bits(0x04, 0xFB),
    EC(48, 0xA2, 0x01, 0x14).Test(0x04),
    EC(49, 0xA2, 0x01, 0x14).Bits(0x08, 0xF7),
    EC(50, 0xA2, 0x01, 0x14).Test(0x08),
    EC(51, 0xC0, 0x01, 0x14).Value(ValueRule::BrightnessLevel),
    EC(52, 0xC0, 0x01, 0x14),
    EC(53, 0x00, 0x00, 0x00),
    EC(54, 0x00, 0x00, 0x00),
    EC(55, 0xA1, 0x02, 0x00),
    EC(63, 0xA2, 0x01, 0x16).Bits(0x40, 0xBF),
    EC(64, 0xA2, 0x01, 0x16).Test(0x40),
    EC(2001, 0x81, 0x01, 0x14).Triple(0x15, 0x16),
    EC(2002, 0x81, 0x01, 0x00),
    EC(2003, 0x82, 0x01, 0x16),
    EC(2004, 0x83, 0x01, 0x14),
    EC(2005, 0x84, 0x01, 0x14).Value(ValueRule::Value),
    EC(2006, 0x84, 0x01, 0x14),
    EC(2007, 0x84, 0x02, 0x14).Value(ValueRule::Value),
    EC(2008, 0x84, 0x02, 0x14),
    EC(2009, 0xA2, 0x01, 0x16).Bits(0x04, 0xFB),
    EC(2010, 0xA2, 0x01, 0x16).Test(0x04),
    EC(2011, 0xA2, 0x01, 0x16).Bits(0x10, 0xEF),
    EC(2012, 0xA2, 0x01, 0x16).Test(0x10),
    EC(2013, 0xA2, 0x01, 0x16).Bits(0x08, 0xF7),
    EC(2014, 0xA2, 0x01, 0x16).Test(0x08),
    EC(2015, 0xA2, 0x01, 0x16).Bits(0x20, 0xDF),
    EC(2016, 0xA2, 0x01, 0x16).Test(0x20),
    EC(2017, 0xA2, 0x01, 0x16).Bits(0x01, 0xFE),
    EC(2018, 0xA2, 0x01, 0x16).Test(0x01),
    EC(2019, 0xC2, 0x00, 0x13).Test(0x80),
    EC(2020, 0xC2, 0x00, 0x13).Bits(0x80, 0x7F),
    EC(2021, 0xC2, 0x01, 0x13),
    EC(2022, 0xC2, 0x00, 0x14),
    EC(2024, 0xA2, 0x01, 0x14).Bits(0x80, 0x7F),
    EC(2025, 0xA2, 0x01, 0x14).Test(0x80),
    Battery(3022, 0x63, 0x14).Value(ValueRule::ShipModeWord),
    EC(4001, 0x82, 0x01, 0x14),
    EC(4002, 0x82, 0x02, 0x14),
    EC(4003, 0x82, 0x03, 0x14),
    EC(4004, 0xB3, 0x01, 0x00),
    EC(4005, 0xB3, 0x02, 0x13),
    EC(4006, 0xB3, 0x02, 0x14),
    EC(4007, 0xB3, 0x02, 0x15),
    EC(4008, 0xB3, 0x02, 0x17),
    EC(4009, 0xB3, 0x02, 0x1D),
    EC(4010, 0xB3, 0x02, 0x19),
    EC(4011, 0xB3, 0x02, 0x1B),
    Battery(4069, 0x09, 0x14),
    Battery(4070, 0x09, 0x15),
    EC(4072, 0xFA, 0x01, 0x14).Bits(0x01, 0xFE),
    EC(4073, 0xFA, 0x01, 0x14).Bits(0x02, 0xF9),
    EC(4074, 0xFA, 0x01, 0x14).Test(0x04),
    EC(4075, 0xFA, 0x01, 0x14).Bits(0x04, 0xF9),
    EC(4076, 0xFA, 0x01, 0x14).Test(0x04),
    EC(4077, 0xFA, 0x01, 0x14).Bits(0x08, 0xF7),
    EC(4078, 0xFA, 0x01, 0x14).Test(0x08),
    EC(4079, 0xFA, 0x01, 0x14).Bits(0x10, 0xEF),
    EC(4080, 0xFA, 0x01, 0x14).Test(0x10),
    EC(4081, 0xF1, 0x01, 0x14),
    EC(4082, 0xF1, 0x01, 0x14),
    EC(4083, 0xF1, 0x01, 0x14),
    EC(4084, 0xF1, 0x01, 0x14),
    EC(4085, 0xF1, 0x01, 0x14),
    EC(4086, 0xF1, 0x01, 0x14),
    EC(4087, 0xF1, 0x01, 0x14),
    EC(4088, 0xF1, 0x01, 0x14),
    EC(4089, 0xDF, 0x01, 0x14).Test(0x01),
    EC(4090, 0xDF, 0x02, 0x14).Test(0x01),
    EC(4091, 0xEA, 0x00, 0x14).LedSubCommand().Value(ValueRule::SecondByte),
    EC(4092, 0xEA, 0x00, 0x14).LedSubCommand(),
};

// A pairwise check run at compile time; FindECCommandRow returns the first match, so a duplicate
// row would be hidden behind the earlier one.
constexpr bool EachFunctionOnce() {
    for (auto a = std::begin(kECCommands); a != std::end(kECCommands); ++a) {
        for (auto b = a + 1; b != std::end(kECCommands); ++b) {
            if (a->func == b->func) return false;
        }
    }
    return true;
}
static_assert(EachFunctionOnce(), "a function has two rows in the EC command table");

std::unique_ptr<CAPIECCommandData> Build(const ECCommandRow& row, std::uint32_t func,
                                         const CAPIExchange* exchange,
                                         const CAPIFeatureItem* item) {
    // Without a feature item the record is built for PlatformNone, which then drives the LED and
    // battery rules below.
    const std::uint32_t plat = item != nullptr ? item->plat : static_cast<std::uint32_t>(PlatformNone);
    auto record = std::make_unique<CAPIECCommandData>();
    record->command = row.command;
    record->subCommand = row.subCommand;
    // Applied after the copy, so the platform's byte overrides the row's byte.
    if (row.subRule == SubCommandRule::LedByPlatform) {
        record->subCommand = plat == PlatformWS13H ? 0x01 : 0x02;
    }
    record->dataIndex = row.dataIndex;
    record->dataIndex2 = row.dataIndex2;
    record->dataIndex3 = row.dataIndex3;
    record->readMask = row.readMask;
    record->setMask = row.setMask;
    record->clearMask = row.clearMask;
    // With a null exchange, every rule that reads it leaves the record's data values untouched;
    // ShipModeWord needs no exchange.
    switch (row.value) {
        case ValueRule::None:
            break;
        // Level 10 gives 2 × 10 + 50 = 70; level −1 casts to 2^64 − 1 and wraps to 48.
        case ValueRule::BrightnessLevel:
            // Unsigned arithmetic: any requested level wraps instead of overflowing.
            if (exchange) record->dataValue = 2 * static_cast<std::uint64_t>(exchange->value) + 50;
            break;
        case ValueRule::Value:
            if (exchange) record->dataValue = static_cast<std::uint64_t>(exchange->value);
            break;
        case ValueRule::SetBytes:
            if (exchange) {
                record->dataValue = exchange->setBytes[0];
                record->dataValue2 = exchange->setBytes[1];
                record->dataValue3 = exchange->setBytes[2];
            }
            break;
        case ValueRule::SecondByte:
            if (exchange) record->dataValue = exchange->byteValue2;
            break;
        case ValueRule::ShipModeWord:
            record->dataValue = kShipModeConfirmationWord;
            break;
    }
    record->func = func;
    record->plat = plat;
    // A null exchange counts as index 0, so the battery rule then picks the first battery's
    // command.
    const std::uint32_t index = exchange != nullptr ? exchange->index : 0;
    // Done last, so the rule overrides the fixed command copied above.
    if (row.commandRule == CommandRule::Battery) record->command = BatteryCommand(plat, index);
    if (row.commandRule == CommandRule::FirstBattery) record->command = BatteryCommand(plat, 0);
    return record;
}

}  // namespace

// A linear scan; the uniqueness assertion makes the first match the only one.
const ECCommandRow* FindECCommandRow(std::uint32_t func) {
    auto found = std::find_if(std::begin(kECCommands), std::end(kECCommands),
                              [func](const ECCommandRow& row) { return row.func == func; });
    return found == std::end(kECCommands) ? nullptr : found;
}

std::uint8_t BatteryCommand(std::uint32_t plat, std::uint32_t index) {
    // Only indexes 0 and 1 have a command; index 2 or more gives 0x00 on every platform.
    if (index > 1) return 0x00;
    switch (plat) {
        // PlatformKX116 swaps the default pair: index 0 gives 0xB2 and index 1 gives 0xB1.
        case PlatformKX116: return index == 0 ? 0xB2 : 0xB1;
        // Index 0 gets 0xD1 here, while index 1 gives 0xB2 as on the default branch.
        case PlatformReserved19: return index == 0 ? 0xD1 : 0xB2;
        default: return index == 0 ? 0xB1 : 0xB2;
    }
}

std::unique_ptr<CAPIECCommandData> BuildECCommand(std::uint32_t func, const CAPIExchange* exchange,
                                                  const CAPIFeatureItem* item) {
    const ECCommandRow* row = FindECCommandRow(func);
    // Battery-rule rows are left to BuildBatteryCommand; a FirstBattery row such as function 12 is
    // built here.
    if (row == nullptr || row->commandRule == CommandRule::Battery) return nullptr;
    return Build(*row, func, exchange, item);
}

std::unique_ptr<CAPIECCommandData> BuildBatteryCommand(std::uint32_t func,
                                                       const CAPIExchange* exchange,
                                                       const CAPIFeatureItem* item) {
    const ECCommandRow* row = FindECCommandRow(func);
    // The mirror test: only battery-rule rows pass, so function 12's adaptor row returns null
    // here.
    if (row == nullptr || row->commandRule != CommandRule::Battery) return nullptr;
    return Build(*row, func, exchange, item);
}

}  // namespace vornAPI
