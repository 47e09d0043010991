// The controller jobs against the simulated controller: conversions,
// refused combinations, bit writes and the battery handlers.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "SdkTestSupport.h"
#include "sdk/core/APIFunction.h"
#include "sdk/core/ECCommandTable.h"
#include "sdk/ec/CAPIJobWinIOBattery.h"
#include "sdk/ec/CAPIJobWinIOConversions.h"
#include "sdk/ec/CAPIJobWinIOECRead.h"
#include "sdk/ec/CAPIJobWinIOECWrite.h"
#include "sdk/ec/CECUtility.h"
#include "sdk/ec/PortAccess.h"
#include "sim/SimPortBackend.h"

using namespace vornAPI;

namespace {

// Platforms 13, 20 and 18 follow the 2 x level + 50 register rule described below: 150 gives 50,
// 52 gives 1, 51 rounds down to 0, 40 (under 50) gives 0, 250 gives 100 and 255 gives 102.
// Platforms 27 and 17 give 0 for the same 150.
TEST(Conversions, BrightnessLevelByPlatform) {
    struct Case {
        std::uint32_t plat;
        std::uint64_t raw, level;
    };
    const Case cases[] = {{13, 150, 50}, {13, 40, 0},  {13, 51, 0},  {13, 52, 1}, {20, 250, 100},
                          {12, 40, 16},  {12, 30, 13}, {12, 33, 13}, {15, 34, 14}, {18, 255, 102},
                          {27, 150, 0},  {17, 150, 0}};
    for (const Case& c : cases) EXPECT_EQ(BrightnessLevel(c.plat, c.raw), c.level) << c.plat << "/" << c.raw;
}

// LinearValue pairs a raw count with a mode byte: 1024 with 0x17 gives 2, 3 with 0x02 gives 12 and
// 1000 with 0x1F gives 500, while modes 0x30, 0x10 and 0x00 leave the count as it is. CompactValue
// takes its mode from the top five bits and the count from the low eleven, as the shifts by 11
// show, and a plain 100 with zero top bits reads as 100.
TEST(Conversions, LinearAndCompactValues) {
    struct Linear {
        std::uint16_t raw;
        std::uint8_t mode;
        float value;
    };
    for (const Linear& c : {Linear{1024, 0x17, 2.0f}, Linear{3, 0x02, 12.0f}, Linear{77, 0x30, 77.0f},
                            Linear{77, 0x10, 77.0f}, Linear{1000, 0x1F, 500.0f}, Linear{5, 0x00, 5.0f}}) {
        EXPECT_FLOAT_EQ(LinearValue(c.raw, c.mode), c.value) << c.raw << "/" << int(c.mode);
    }
    struct Compact {
        std::uint16_t raw;
        float value;
    };
    for (const Compact& c : {Compact{static_cast<std::uint16_t>((30u << 11) | 100), 25.0f},
                             Compact{static_cast<std::uint16_t>((3u << 11) | 100), 800.0f},
                             Compact{static_cast<std::uint16_t>((16u << 11) | 100), 100.0f},
                             Compact{static_cast<std::uint16_t>((31u << 11) | 0x7FF), 1023.5f},
                             Compact{100, 100.0f}}) {
        EXPECT_FLOAT_EQ(CompactValue(c.raw), c.value) << c.raw;
    }
}

// Each transfer function number maps to its own kind byte, and 4080 has kind 0.
TEST(Conversions, TransferKinds) {
    const std::pair<std::uint32_t, std::uint8_t> kinds[] = {
        {4082, 0x04}, {4081, 0x84}, {4084, 0x08}, {4083, 0x88},
        {4086, 0x0C}, {4085, 0x8C}, {4088, 0x14}, {4087, 0x94}, {4080, 0x00}};
    for (auto [func, kind] : kinds) EXPECT_EQ(TransferKind(func), kind) << func;
}

// A simulated controller with the given pages, opened for the test.
class ECJobs : public ::testing::Test {
protected:
    // The old machine is reset first so its teardown clears the environment before the new
    // simulation is set up. An ASSERT failure here ends only Open and not the test that called it.
    void Open(const std::string& profile) {
        machine.reset();  // its end clears the environment
        machine = std::make_unique<sdktest::SimulatedMachine>(sdktest::CodeNameSmbios("BARV0C"), profile);
        ASSERT_EQ(OpenPortAccess(), 0);
        controller = vornSim::ActiveSimController();
        ASSERT_NE(controller, nullptr);
        // With recording on, Events() lists the port traffic, so a test can prove that a refused
        // job touched no port.
        controller->SetRecording(true);
    }
    void TearDown() override { ClosePortAccess(); }

    // Builds the command record for the job type, using the battery builder for
    // CAPIJobWinIOBattery and the EC builder otherwise, on a CAPIFeatureItem for the given
    // platform. A nonzero recordFunc takes the record from another function while the exchange
    // keeps its own.
    template <class Job>
    bool Run(CAPIExchange& exchange, std::uint32_t plat, std::uint32_t recordFunc = 0) {
        CAPIFeatureItem item(plat, 3);
        const std::uint32_t func = recordFunc != 0 ? recordFunc : exchange.func;
        auto record = std::is_same_v<Job, CAPIJobWinIOBattery> ? BuildBatteryCommand(func, &exchange, &item)
                                                               : BuildECCommand(func, &exchange, &item);
        return Job(std::move(record), &exchange).Run();
    }

    std::uint64_t Register(std::uint8_t command, std::uint8_t sub, std::uint8_t reg) {
        CECUtility ec(PlatformArvel);
        // The starting value lies outside the byte range, so a read that writes nothing cannot
        // pass for a register value.
        std::uint64_t value = 0xFFFF;
        EXPECT_EQ(ec.ReadByte(command, sub, reg, &value), CECUtility::ECSuccess);
        return value;
    }

    std::unique_ptr<sdktest::SimulatedMachine> machine;
    vornSim::SimController* controller = nullptr;
};

// Each refused platform and function pair must fail with the message "Funtion not supported!"
// exactly, cause no port event and leave the output byte at 7. The closing call shows that
// GetReadingLight itself works on platform 13, where it reads 0 from the empty simulation.
TEST_F(ECJobs, RefusedCombinationsTouchNoPort) {
    Open("{}");
    struct Case {
        std::uint32_t plat, func;
        bool write;
    };
    const Case cases[] = {{22, Call5, false},          {22, GetReadingLight, false},
                          {20, GetReadingLight, false}, {20, Call53, false},
                          {20, Call54, false},          {22, Call4, true},
                          {22, SetReadingLight, true},  {20, SetReadingLight, true},
                          {24, SetSpeaker, true}};
    for (const Case& c : cases) {
        controller->ClearEvents();
        CAPIExchange exchange(c.func);
        std::uint8_t byte = 7;
        exchange.outByte = &byte;
        exchange.byteValue = 1;
        const bool ok = c.write ? Run<CAPIJobWinIOECWrite>(exchange, c.plat)
                                : Run<CAPIJobWinIOECRead>(exchange, c.plat);
        EXPECT_FALSE(ok) << c.plat << "/" << c.func;
        EXPECT_EQ(exchange.message, "Funtion not supported!");
        EXPECT_TRUE(controller->Events().empty()) << c.plat << "/" << c.func;
        EXPECT_EQ(byte, 7);
    }
    // The same functions run elsewhere.
    CAPIExchange exchange(GetReadingLight);
    std::uint8_t byte = 7;
    exchange.outByte = &byte;
    EXPECT_TRUE(Run<CAPIJobWinIOECRead>(exchange, 13));
    EXPECT_EQ(byte, 0);
}

// On platform 13, switching Call4 on sets bit 0x40 of register 0x14, turning 0x81 into 0xC1.
// Switching it off clears that bit and returns 0x81 with the other bits kept.
TEST_F(ECJobs, BitWritesSetAndClearTheirBits) {
    Open(R"({"pages": [{"command": "0xA2", "sub": "0x01", "registers": {"0x14": "0x81"}},
                      {"command": "0xE3", "sub": "0x01", "registers": {"0x13": "0x5A"}}]})");
    CAPIExchange on(Call4);
    on.byteValue = 1;
    EXPECT_TRUE(Run<CAPIJobWinIOECWrite>(on, 13));
    EXPECT_EQ(Register(0xA2, 0x01, 0x14), 0xC1u);
    CAPIExchange off(Call4);
    off.byteValue = 0;
    EXPECT_TRUE(Run<CAPIJobWinIOECWrite>(off, 13));
    EXPECT_EQ(Register(0xA2, 0x01, 0x14), 0x81u);

    // The extra write after the touch switch: function 3's record, no masks.
    CAPIExchange touchOn(SetTouch);
    touchOn.byteValue = 1;
    EXPECT_TRUE(Run<CAPIJobWinIOECWrite>(touchOn, 13, Call3));
    EXPECT_EQ(Register(0xE3, 0x01, 0x13), 0x5Au);
    CAPIExchange touchOff(SetTouch);
    touchOff.byteValue = 0;
    EXPECT_TRUE(Run<CAPIJobWinIOECWrite>(touchOff, 13, Call3));
    EXPECT_EQ(Register(0xE3, 0x01, 0x13), 0x00u);
}

// The brightness register is one byte holding 2 x level + 50: a level it
// cannot hold is refused with no port traffic, never wrapped to another.
TEST_F(ECJobs, BrightnessLevelsTheRegisterCannotHoldAreRefused) {
    Open(R"({"pages": [{"command": "0xC0", "sub": "0x01", "registers": {"0x14": 150}}]})");
    struct Case {
        std::int64_t level;
        bool ok;
        std::uint64_t reg;  // the register afterwards
    };
    const Case cases[] = {{0, true, 50},      {80, true, 210},  {102, true, 254},
                          {103, false, 254},  {105, false, 254}, {1000, false, 254},
                          {-1, false, 254},   {-25, false, 254}, {std::numeric_limits<std::int64_t>::min(), false, 254}};
    for (const Case& c : cases) {
        controller->ClearEvents();
        CAPIExchange exchange(SetBrightness);
        exchange.value = c.level;
        EXPECT_EQ(Run<CAPIJobWinIOECWrite>(exchange, 13), c.ok) << c.level;
        if (!c.ok) {
            EXPECT_TRUE(controller->Events().empty()) << c.level;
            EXPECT_EQ(exchange.message, "Brightness level out of range") << c.level;
        }
        EXPECT_EQ(Register(0xC0, 0x01, 0x14), c.reg) << c.level;
    }
}

TEST_F(ECJobs, ByteReadsByFunction) {
    struct Case {
        std::uint32_t func, plat;
        std::uint8_t command, sub, reg, raw;
        std::uint64_t result;
    };
    // Each result follows the raw byte: Call5 gives 1 for 0x41 and 0 for 0xBF, matching whether
    // bit 0x40 is set, and GetBrightness on platform 12 reads 40 as 16, as in the conversion
    // table.
    const Case cases[] = {
        {Call2004, 17, 0x83, 0x01, 0x14, 0x00, 1}, {Call2004, 17, 0x83, 0x01, 0x14, 0x05, 0},
        {Call5, 13, 0xA2, 0x01, 0x14, 0x41, 1},     {Call5, 13, 0xA2, 0x01, 0x14, 0xBF, 0},
        {GetBrightness, 13, 0xC0, 0x01, 0x14, 150, 50}, {GetBrightness, 12, 0xC0, 0x01, 0x14, 40, 16},
        {GetTemperature1, 20, 0x82, 0x01, 0x14, 45, 45}, {GetPowerSync, 26, 0xDF, 0x02, 0x14, 3, 3},
        {GetFarselLedMode, 25, 0xEA, 0x01, 0x14, 2, 2},
    };
    for (const Case& c : cases) {
        // Each case opens a fresh simulation that holds only its page, written with decimal
        // numbers, and closes port access at the end so the next Open starts clean.
        Open(R"({"pages": [{"command": ")" + std::to_string(c.command) + R"(", "sub": ")" +
             std::to_string(c.sub) + R"(", "registers": {")" + std::to_string(c.reg) + R"(": )" +
             std::to_string(c.raw) + "}}]}");
        CAPIExchange exchange(c.func);
        std::uint8_t byte = 0xEE;
        std::uint64_t data = 0xEE;
        exchange.outByte = &byte;
        exchange.outValue = &byte;
        exchange.outData = &data;
        EXPECT_TRUE(Run<CAPIJobWinIOECRead>(exchange, c.plat)) << c.func;
        // Brightness and temperature write the wide outData. The other functions write the byte
        // that both outByte and outValue point to.
        const bool wide = c.func == GetBrightness || c.func == GetTemperature1;
        EXPECT_EQ(wide ? data : byte, c.result) << c.func << " raw " << int(c.raw);
        ClosePortAccess();
    }
}

TEST_F(ECJobs, TextsOfTheController) {
    Open(R"({"pages": [
      {"command": "0xA1", "sub": "0x02", "registers": {"0x14": "0x20", "0x15": "0x21", "0x16": 3,
        "0x17": "0x15", "0x18": 65, "0x19": 0, "0x1A": 66}},
      {"command": "0xB3", "sub": "0x01", "registers": {"0x14": 76, "0x15": 67, "0x16": 77, "0x19": 54}},
      {"command": "0xB3", "sub": "0x02", "registers": {"0x13": "0xBE"}}]})");
    const std::pair<std::uint32_t, const char*> cases[] = {
        {GetECVersion, "2021/3/15 AB"}, {GetPowerSupplyModel, "LCM6"}, {Call4005, "LCM300"}};
    for (auto [func, expected] : cases) {
        // The buffer starts as "old", so a job that writes nothing fails the comparison.
        char text[255] = "old";
        CAPIExchange exchange(func);
        exchange.outText = text;
        EXPECT_TRUE(Run<CAPIJobWinIOECRead>(exchange, 20)) << func;
        EXPECT_STREQ(text, expected);
    }
}

TEST_F(ECJobs, PowerSupplyValues) {
    Open(R"({"pages": [{"command": "0xB3", "sub": "0x02", "registers": {
        "0x13": "0xB2", "0x14": "0x17", "0x15": 0, "0x16": 4, "0x17": 100, "0x18": "0xF0",
        "0x1B": 100, "0x1C": "0xF0"}}]})");
    float value = -1.0f;
    CAPIExchange vout(GetPowerSupplyVout);
    vout.outFloat = &value;
    EXPECT_TRUE(Run<CAPIJobWinIOECRead>(vout, 20));
    EXPECT_FLOAT_EQ(value, 2.0f);  // 1024 / 2^9

    // The page holds the word 0xF064, which is (30 << 11) | 100, the CompactValue case that gives
    // 25.
    CAPIExchange compact(Call4008);
    compact.outFloat = &value;
    EXPECT_TRUE(Run<CAPIJobWinIOECRead>(compact, 20));
    EXPECT_FLOAT_EQ(value, 25.0f);

    // 4011 is not read from the 600 W supply.
    value = -1.0f;
    CAPIExchange refused(Call4011);
    refused.outFloat = &value;
    // The refused read returns false and leaves the output untouched.
    EXPECT_FALSE(Run<CAPIJobWinIOECRead>(refused, 20));
    EXPECT_FLOAT_EQ(value, -1.0f);
}

TEST_F(ECJobs, SelectedWordAndStatusPair) {
    Open(R"({"pages": [{"command": "0xC2", "sub": "0x01", "registers": {"0x15": "0x34", "0x16": "0x12"}}],
            "aux": {"0x8A": "0x02"}})");
    // With byteValue2 set to 1, Call2021 reads registers 0x15 and 0x16, low byte first, into the
    // word that value2 points at, giving 0x1234. With byteValue2 set to 3 it is refused before any
    // port event.
    std::uint16_t word = 0;
    CAPIExchange exchange(Call2021);
    exchange.byteValue2 = 1;
    exchange.value2 = reinterpret_cast<std::uintptr_t>(&word);
    EXPECT_TRUE(Run<CAPIJobWinIOECRead>(exchange, 17));
    EXPECT_EQ(word, 0x1234);

    controller->ClearEvents();
    CAPIExchange bad(Call2021);
    bad.byteValue2 = 3;
    bad.value2 = reinterpret_cast<std::uintptr_t>(&word);
    EXPECT_FALSE(Run<CAPIJobWinIOECRead>(bad, 17));
    EXPECT_TRUE(controller->Events().empty());

    // Both status functions read the aux byte 0x02: Call53 takes bit 0 and gets 0, and Call54
    // takes bit 1 and gets 1.
    for (auto [func, bit] : {std::pair<std::uint32_t, int>{Call53, 0}, {Call54, 1}}) {
        std::uint8_t byte = 9;
        CAPIExchange status(func);
        status.outByte = &byte;
        EXPECT_TRUE(Run<CAPIJobWinIOECRead>(status, 13));
        EXPECT_EQ(byte, bit == 1 ? 1 : 0) << func;
    }
}

// A failing transaction returns false and keeps the output byte, and unlike a refusal it sets no
// message.
TEST_F(ECJobs, FailedTransactionLeavesTheResult) {
    Open(R"({"faults": [{"command": "0xA2", "sub": "0x01", "mode": "fail"}]})");
    std::uint8_t byte = 7;
    CAPIExchange exchange(GetTouch);
    exchange.outByte = &byte;
    EXPECT_FALSE(Run<CAPIJobWinIOECRead>(exchange, 13));
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(exchange.message, "");
}

// The serial text is assembled from registers of the 0x04 and 0x05 pages. Call46 on platform 27
// reads 0x17 then 0x18, high byte first, into 0x1234. A protection register holding 4 reads as
// flag 1.
TEST_F(ECJobs, BatteryHandlers) {
    Open(R"({"pages": [
      {"command": "0xB1", "sub": "0x04", "registers": {"0x13": 65, "0x14": 66, "0x1D": 67, "0x1E": 68}},
      {"command": "0xB1", "sub": "0x05", "registers": {"0x13": 49, "0x1A": 50, "0x1B": 51}},
      {"command": "0xB1", "sub": "0x03", "registers": {"0x17": "0x12", "0x18": "0x34"}},
      {"command": "0xB1", "sub": "0x09", "registers": {"0x15": 4}}]})");
    char text[255];
    CAPIExchange serial(GetBatterySerialNumber);
    serial.outText = text;
    EXPECT_TRUE(Run<CAPIJobWinIOBattery>(serial, 13));
    EXPECT_STREQ(text, "ABC12");

    std::uint64_t value = 0;
    CAPIExchange bigEndian(Call46);
    bigEndian.outData = &value;
    EXPECT_TRUE(Run<CAPIJobWinIOBattery>(bigEndian, 27));
    EXPECT_EQ(value, 0x1234u);

    std::uint8_t flag = 0;
    CAPIExchange protection(GetBatteryProtection);
    protection.outByte = &flag;
    EXPECT_TRUE(Run<CAPIJobWinIOBattery>(protection, 13));
    EXPECT_EQ(flag, 1);

    // Switching protection on stores 1 in register 0x14 of page 0x09, and switching it off stores
    // 2.
    for (auto [on, stored] : {std::pair<int, std::uint64_t>{1, 1}, {0, 2}}) {
        CAPIExchange write(SetBatteryProtection);
        write.byteValue = static_cast<std::uint8_t>(on);
        EXPECT_TRUE(Run<CAPIJobWinIOBattery>(write, 13));
        EXPECT_EQ(Register(0xB1, 0x09, 0x14), stored);
    }

    // Ship mode on writes kShipModeConfirmationWord to sub 0x62 and ship mode off to sub 0x63,
    // with the high byte at 0x14 and the low byte at 0x15.
    for (auto [on, sub] : {std::pair<int, std::uint8_t>{1, 0x62}, {0, 0x63}}) {
        CAPIExchange ship(SetBatteryShipMode);
        ship.byteValue = static_cast<std::uint8_t>(on);
        EXPECT_TRUE(Run<CAPIJobWinIOBattery>(ship, 26));
        EXPECT_EQ(Register(0xB1, sub, 0x14), kShipModeConfirmationWord >> 8u);
        EXPECT_EQ(Register(0xB1, sub, 0x15), kShipModeConfirmationWord & 0xFFu);
    }
}

// Asking platforms 12, 18, 19 and 26 for battery index 1 fails with "Only support one battery",
// causes no port traffic and keeps the output at 7. Platform 13 reads 55 from page 0xB2/0x03.
TEST_F(ECJobs, SecondBatteryOnlyWhereThereIsOne) {
    Open(R"({"pages": [{"command": "0xB2", "sub": "0x03", "registers": {"0x13": 55}}]})");
    for (std::uint32_t plat : {12u, 18u, 19u, 26u}) {
        controller->ClearEvents();
        std::uint64_t value = 7;
        CAPIExchange exchange(GetBatteryRemainPercent);
        exchange.index = 1;
        exchange.outData = &value;
        EXPECT_FALSE(Run<CAPIJobWinIOBattery>(exchange, plat)) << plat;
        EXPECT_EQ(exchange.message, "Only support one battery");
        EXPECT_TRUE(controller->Events().empty());
        EXPECT_EQ(value, 7u);
    }
    std::uint64_t value = 7;
    CAPIExchange exchange(GetBatteryRemainPercent);
    exchange.index = 1;
    exchange.outData = &value;
    EXPECT_TRUE(Run<CAPIJobWinIOBattery>(exchange, 13));
    EXPECT_EQ(value, 55u);
}

}  // namespace
