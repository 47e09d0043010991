// The public SDK functions on simulated products: opening and closing, the
// functions the requests use, and the wrappers' own checks.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SdkTestSupport.h"
#include "sdk/api/vornAPI.h"

using namespace vornAPI;
using sdktest::CodeNameSmbios;
using sdktest::SimulatedMachine;

namespace {

// Arvel3S (two batteries, four cells) with plausible controller pages.
const char* kArvel3SProfile = R"({
  "pages": [
    {"command": "0xB1", "sub": "0x00", "registers": {"0x13": 1, "0x14": 1, "0x15": "0x70", "0x16": "0x17"}},
    {"command": "0xB1", "sub": "0x02", "registers": {"0x19": "0xF6", "0x1A": "0xFF"}},
    {"command": "0xB1", "sub": "0x03", "registers": {"0x13": 87}},
    {"command": "0xB2", "sub": "0x03", "registers": {"0x13": 42}},
    {"command": "0xB1", "sub": "0x06", "registers": {"0x15": "0x0A", "0x16": "0x0F"}},
    {"command": "0xB1", "sub": "0x04", "registers": {"0x13": 65, "0x14": 66, "0x15": 67}},
    {"command": "0xB1", "sub": "0x05", "registers": {"0x13": 49, "0x14": 50}},
    {"command": "0xA2", "sub": "0x01", "registers": {"0x14": "0x04", "0x16": "0x81"}},
    {"command": "0xA1", "sub": "0x02", "registers": {"0x14": "0x20", "0x15": "0x21", "0x16": 3, "0x17": "0x15",
        "0x18": 86, "0x19": 79, "0x1A": 82, "0x1B": 78, "0x1C": 69, "0x1D": 67,
        "0x1E": 45, "0x1F": 65, "0x20": 82, "0x21": 86, "0x22": 51, "0x23": 83}}
  ]})";

// Declared ahead because CloseSDK uses it before its definition.
std::string LastMessage();

// Brings the SDK to the closed state: a close releases the gate whatever
// it answers, then an open and close that work clear the handle.
void CloseSDK() {
    // Its answer is ignored; only the open and close that follow must work.
    vornDriverClose();
    // BFAR3N is used because a close there returns Success, unlike on BARV3S; the machine lives
    // until the function returns, past the close.
    SimulatedMachine machine(CodeNameSmbios("BFAR3N"), "{}");
    ASSERT_EQ(vornDriverOpen(), Success) << LastMessage();
    ASSERT_EQ(vornDriverClose(), Success);
}

std::string LastMessage() {
    char text[255];
    // Filling with 'z' makes a result that is not NUL-terminated show up as stray text instead of
    // passing by luck.
    std::memset(text, 'z', sizeof text);
    vornGetLastMessage(text);
    return text;
}

class PublicApi : public ::testing::Test {
protected:
    // Closing both before and after keeps an open handle from one test out of the next.
    void SetUp() override { CloseSDK(); }
    void TearDown() override { CloseSDK(); }
};

// With the SDK closed, the request wrappers answer InvalidParameter and the bus wrappers Failed,
// and no output argument is written.
TEST_F(PublicApi, ClosedSdkRefusesEveryCallAndLeavesResults) {
    std::uint8_t byte = 9;
    std::uint64_t value = 9;
    float volts = 9.0f;
    char text[255] = "kept";
    std::uint8_t block[4] = {9, 9, 9, 9};
    EXPECT_EQ(vornGetTouch(&byte), InvalidParameter);
    EXPECT_EQ(vornSetTouch(1), InvalidParameter);
    EXPECT_EQ(vornGetBatteryRemainPercent(0, &value), InvalidParameter);
    EXPECT_EQ(vornGetBatteryCellVoltage(0, 1, &value), InvalidParameter);
    EXPECT_EQ(vornGetPowerSupplyVout(&volts), InvalidParameter);
    EXPECT_EQ(vornGetSerialNumber(text), InvalidParameter);
    EXPECT_EQ(vornSetBrightness(80), InvalidParameter);
    EXPECT_EQ(vornSMBusReadByte(0x16, 0, 0, &byte), Failed);
    EXPECT_EQ(vornSMBusWriteBlock(0x16, 0, 0, block, 17), Failed);
    EXPECT_EQ(vornSMBusReadBlock(0x16, 0, 0, block, 4), Failed);
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(volts, 9.0f);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(block[0], 9);
}

// Worked values from the profile: the current 0xFFF6 comes from registers 0x19 and 0x1A of page
// B1/02, low byte first; the design capacity 0x1770 from 0x15 and 0x16 of page B1/00; battery 1
// reads page B2/03 where battery 0 reads B1/03.
TEST_F(PublicApi, RequestFunctionsOnArvel3S) {
    SimulatedMachine machine(CodeNameSmbios("BARV3S"), kArvel3SProfile);
    ASSERT_EQ(vornDriverOpen(), Success);

    std::uint64_t value = 0;
    EXPECT_EQ(vornGetBatteryRemainPercent(0, &value), Success);
    EXPECT_EQ(value, 87u);
    EXPECT_EQ(vornGetBatteryRemainPercent(1, &value), Success);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(vornGetBatteryCurrent(0, &value), Success);
    EXPECT_EQ(value, 0xFFF6u);
    EXPECT_EQ(vornGetBatteryDesignCapacity(0, &value), Success);
    EXPECT_EQ(value, 0x1770u);
    EXPECT_EQ(vornGetBatteryCellVoltage(0, 2, &value), Success);  // code 44, register 0x15
    EXPECT_EQ(value, 0x0F0Au);
    value = 5;
    // Cell index 4 lies past the four cells, so the call is refused and the value keeps its 5.
    EXPECT_EQ(vornGetBatteryCellVoltage(0, 4, &value), InvalidParameter);
    EXPECT_EQ(value, 5u);

    std::uint8_t byte = 0;
    EXPECT_EQ(vornGetBatteryPresent(0, &byte), Success);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(vornGetAdaptorStatus(&byte), Success);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(vornGetBackLight(&byte), Success);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(vornGetTouch(&byte), Success);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(vornSetTouch(0), Success);
    EXPECT_EQ(vornGetTouch(&byte), Success);
    EXPECT_EQ(byte, 0);
    // A nonzero touch setting other than 1 still reads back as 1.
    EXPECT_EQ(vornSetTouch(7), Success);
    EXPECT_EQ(vornGetTouch(&byte), Success);
    EXPECT_EQ(byte, 1);

    char text[255];
    // These texts come from the table CodeNameSmbios describes; the BIOS version is the OEM code
    // string, not the bios field "R1.07".
    EXPECT_EQ(vornGetSerialNumber(text), Success);
    EXPECT_STREQ(text, "SN0042");
    EXPECT_EQ(vornGetProductName(text), Success);
    EXPECT_STREQ(text, "Tablet");
    EXPECT_EQ(vornGetBIOSVersion(text), Success);
    EXPECT_STREQ(text, "BARV3S.V1.07");
    EXPECT_EQ(vornGetBIOSBuildDate(text), Success);
    EXPECT_STREQ(text, "03/15/2021");
    EXPECT_EQ(vornGetSDKVersion(text), Success);
    EXPECT_STREQ(text, "USDK_L_3.19");
    EXPECT_EQ(vornGetECVersion(text), Success);
    EXPECT_STREQ(text, "2021/3/15 VORNEC-ARV3S");
    EXPECT_EQ(vornGetBatterySerialNumber(0, text), Success);
    EXPECT_STREQ(text, "ABC12");
    // GetPlatformName returns the platform number itself, 27 for BARV3S, instead of a result code,
    // and writes the code string as text.
    EXPECT_EQ(vornGetPlatformName(text), 27);
    EXPECT_STREQ(text, "BARV3S.V1.07");

    // Brightness goes to the backlight file on this product.
    EXPECT_EQ(vornSetBrightness(80), Success);
    EXPECT_EQ(machine.ReadBacklight(), "80");

    // Not on this product.
    EXPECT_EQ(vornGetDeviceType(&byte), NotSupported);
    // The message reads as the SDK spells it, and reading it clears it, so a second read is empty.
    EXPECT_EQ(LastMessage(), "Funtion not supported!");
    EXPECT_EQ(LastMessage(), "");

    // Closing is not a feature of this product: the gate goes all the same.
    EXPECT_EQ(vornDriverClose(), InvalidParameter);
    // The failed close still closed the SDK, yet a call now gives NotInitialized, where a clean
    // close gives InvalidParameter.
    EXPECT_EQ(vornGetBatteryRemainPercent(0, &value), NotInitialized);
}

// BFAR3N has one battery: index 1 fails with a message and leaves the value, while index 0 and the
// device type, from page DF/01 register 0x14, succeed.
TEST_F(PublicApi, SingleBatteryProductRefusesTheSecond) {
    SimulatedMachine machine(CodeNameSmbios("BFAR3N"), R"({"pages": [
        {"command": "0xB1", "sub": "0x03", "registers": {"0x13": 64}},
        {"command": "0xDF", "sub": "0x01", "registers": {"0x14": 1}}]})");
    ASSERT_EQ(vornDriverOpen(), Success);
    std::uint64_t value = 3;
    EXPECT_EQ(vornGetBatteryRemainPercent(1, &value), Failed);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(LastMessage(), "Only support one battery");
    EXPECT_EQ(vornGetBatteryRemainPercent(0, &value), Success);
    EXPECT_EQ(value, 64u);
    std::uint8_t type = 0;
    EXPECT_EQ(vornGetDeviceType(&type), Success);
    EXPECT_EQ(type, 1);
}

// Mode 4 is taken while 5 and -1 are refused; with an empty profile the mode reads 0 until 4 is
// stored.
TEST_F(PublicApi, LedModeRange) {
    SimulatedMachine machine(CodeNameSmbios("BFAR3N"), "{}");
    ASSERT_EQ(vornDriverOpen(), Success);
    std::uint8_t mode = 9;
    EXPECT_EQ(vornSetFarselLedMode(5), InvalidParameter);
    EXPECT_EQ(vornSetFarselLedMode(-1), InvalidParameter);
    EXPECT_EQ(vornGetFarselLedMode(&mode), Success);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(vornSetFarselLedMode(4), Success);
    EXPECT_EQ(vornGetFarselLedMode(&mode), Success);
    EXPECT_EQ(mode, 4);
}

// BARV0C lists only bus device 0x16; a block write of 16 bytes is taken, 17 and -1 are refused.
TEST_F(PublicApi, BusTransfers) {
    SimulatedMachine machine(CodeNameSmbios("BARV0C"), R"({"bus": {"devices": ["0x16"]}})");
    ASSERT_EQ(vornDriverOpen(), Success);
    std::uint8_t block[17] = {};
    EXPECT_EQ(vornSMBusWriteBlock(0x16, 0x20, 0, block, 17), InvalidParameter);
    EXPECT_EQ(vornSMBusWriteBlock(0x16, 0x20, 0, block, 16), Success);
    EXPECT_EQ(vornSMBusWriteBlock(0x16, 0x20, 0, block, -1), InvalidParameter);

    EXPECT_EQ(vornSMBusWriteWord(0x16, 0x0D, 0, 0x1234), Success);
    std::uint8_t bytes[2] = {};
    // The word 0x1234 comes back low byte first as 0x34, 0x12 from a block read, and whole from a
    // word read.
    EXPECT_EQ(vornSMBusReadBlock(0x16, 0x0D, 0, bytes, 2), Success);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    std::uint16_t word = 0;
    EXPECT_EQ(vornSMBusReadWord(0x16, 0x0D, 0, &word), Success);
    EXPECT_EQ(word, 0x1234);

    EXPECT_EQ(vornSMBusSendByte(0x16, 0x0E, 0xA5), Success);
    std::uint8_t byte = 0;
    EXPECT_EQ(vornSMBusReceiveByte(0x16, 0x0E, &byte), Success);
    EXPECT_EQ(byte, 0xA5);

    // A device that does not answer: failure, and the byte read gives 0.
    byte = 7;
    EXPECT_EQ(vornSMBusReadByte(0x30, 0x0E, 0, &byte), Failed);
    // Unlike the closed-SDK case, a failed read on an open SDK zeroes the byte.
    EXPECT_EQ(byte, 0);
}

// Open fails with NotSupported and leaves the SDK closed, so even the version text is refused.
TEST_F(PublicApi, OpenOnUnknownProductIsNotSupportedAndStaysClosed) {
    SimulatedMachine machine(sdktest::UnknownProductSmbios(), "{}");
    EXPECT_EQ(vornDriverOpen(), NotSupported);
    std::uint8_t byte = 0;
    EXPECT_EQ(vornGetTouch(&byte), InvalidParameter);
    char text[255];
    EXPECT_EQ(vornGetSDKVersion(text), InvalidParameter);
}

// On a known product, a profile that does not parse makes open return Failed with the load
// message.
TEST_F(PublicApi, FailedDriverOnKnownProductIsFailed) {
    SimulatedMachine machine(CodeNameSmbios("BARV3S"), "{}");
    machine.BreakProfile();
    EXPECT_EQ(vornDriverOpen(), Failed);
    EXPECT_EQ(LastMessage(), "Load driver failed");
    std::uint8_t byte = 0;
    EXPECT_EQ(vornGetTouch(&byte), InvalidParameter);
}

// On an unknown product with a broken profile, open returns 1, not NotSupported.
TEST_F(PublicApi, FailedDriverOnUnknownProductAnswersTheDriverCode) {
    SimulatedMachine machine(sdktest::UnknownProductSmbios(), "{}");
    machine.BreakProfile();
    EXPECT_EQ(vornDriverOpen(), 1);
    std::uint8_t byte = 0;
    EXPECT_EQ(vornGetTouch(&byte), InvalidParameter);
}

TEST_F(PublicApi, ReopenAfterCloseRebuildsTheRegistry) {
    SimulatedMachine machine(CodeNameSmbios("BPLM1R"), R"({"pages": [
        {"command": "0x82", "sub": "0x01", "registers": {"0x14": 41}}]})");
    // Two rounds show a clean close leaves the SDK fit to reopen: the temperature reads 41 from
    // page 82/01 register 0x14 each time, and InvalidParameter after each close.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(vornDriverOpen(), Success) << round;
        std::uint64_t temperature = 0;
        EXPECT_EQ(vornGetTemperature1(&temperature), Success);
        EXPECT_EQ(temperature, 41u);
        ASSERT_EQ(vornDriverClose(), Success) << round;
        EXPECT_EQ(vornGetTemperature1(&temperature), InvalidParameter);
    }
}

}  // namespace
