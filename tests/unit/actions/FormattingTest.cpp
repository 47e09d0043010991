/*
 * Checks the static helpers of the battery and computer query actions on fixed inputs: turning raw
 * bit patterns into signed numbers and text, choosing a battery from the option text, and printing
 * volts.
 */
#include <gtest/gtest.h>

#include "actions/actQueryBattery.h"
#include "actions/actQueryComputer.h"

using namespace vornServer;

namespace {

TEST(BatteryFormatting, SignedCurrentFromSixteenBitPatterns) {
    // Only the low 16 bits count, read as two's complement: 0xFFF6 is 65526 - 65536 = -10, and
    // 0x1FFF6 drops bit 16 to give the same -10.
    const std::pair<std::uint64_t, int32_t> cases[] = {
        {0x0000, 0},     {0x0032, 50},   {0x7FFF, 32767}, {0x8000, -32768},
        {0xFFF6, -10},   {0xFF9C, -100}, {0xFFFF, -1},    {0x1FFF6, -10},
    };
    for (const auto& [pattern, expected] : cases) {
        EXPECT_EQ(actQueryBattery::signedCurrent(pattern), expected) << std::hex << pattern;
    }
}

TEST(BatteryFormatting, DecimalPrintsTheLowThirtyTwoBitsSigned) {
    // The low 32 bits are read as signed: 0xFFFFFFFF prints -1, and 0x100000005 loses bit 32 and
    // prints 5.
    EXPECT_EQ(actQueryBattery::decimal(87), "87");
    EXPECT_EQ(actQueryBattery::decimal(0xFFFFFFFFull), "-1");
    EXPECT_EQ(actQueryBattery::decimal(0x100000005ull), "5");
}

TEST(BatteryFormatting, OnlyTheOptionOneSelectsTheSecondBattery) {
    // Only the exact text "1" picks index 1; a leading zero, a space, another number or a word all
    // fall back to 0.
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"", 0}, {"0", 0}, {"1", 1}, {"01", 0}, {" 1", 0}, {"1 ", 0}, {"2", 0}, {"one", 0},
    };
    for (const auto& [option, index] : cases) {
        EXPECT_EQ(actQueryBattery::batteryIndex(option), index) << '"' << option << '"';
    }
}

TEST(ComputerFormatting, VoltsUseTheStreamDefaults) {
    // Default stream formatting prints six significant digits with no trailing zeros, so 19.50
    // prints 19.5 and 1234567 prints 1.23457e+06.
    const std::pair<float, std::string> cases[] = {
        {12.0f, "12"}, {19.5f, "19.5"}, {19.25f, "19.25"}, {0.0f, "0"}, {5.1f, "5.1"}, {1234567.0f, "1.23457e+06"},
    };
    for (const auto& [volts, text] : cases) {
        EXPECT_EQ(actQueryComputer::formatVolts(volts), text);
    }
}

}  // namespace
