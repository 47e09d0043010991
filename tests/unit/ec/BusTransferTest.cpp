/*
 * Checks bus block transfers through the embedded controller, against a simulated controller whose
 * profile holds one device with sixteen stored bytes. A transfer writes six header registers from
 * its four arguments, then writes 0x30 to register 0x12 as the trigger. It then reads status from
 * 0x13 and moves data through the registers from 0x18 onward, all through the platform's index and
 * data ports.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "sdk/ec/CECUtility.h"
#include "SimulatedPorts.h"

using vornAPI::CECUtility;

namespace {

// Device 0x16 holds 16 bytes 1..16 under second header byte 0x0D.
const char* const BusProfile = R"({
  "bus": {"devices": ["0x16"],
          "data": [{"first": "0x16", "second": "0x0D",
                    "bytes": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]}]}})";

// These are the header writes for TransferRead(0x16, 0x14, 0x0D, 0x00, ...): fixed values go into
// 0x10 and 0x11, then the four arguments in order into 0x14 to 0x17.
const std::vector<std::pair<int, int>> Header = {{0x10, 0xF1}, {0x11, 0x01}, {0x14, 0x16},
                                                 {0x15, 0x14}, {0x16, 0x0D}, {0x17, 0x00}};

}  // namespace

using BusTransferTest = SimulatedPorts;

// Lengths run from 0 to 16. Zero still performs the whole header, trigger and status exchange but
// reads no data, while 17 fails before any port is touched.
TEST_F(BusTransferTest, ReadLengths) {
    auto& controller = Open(BusProfile);
    CECUtility ec(vornAPI::PlatformArvel);
    struct Case {
        int length;
        uint32_t result;
        bool traffic;
    } const cases[] = {{0, CECUtility::ECSuccess, true},
                       {16, CECUtility::ECSuccess, true},
                       {17, CECUtility::ECFailure, false}};
    for (const auto& c : cases) {
        std::array<uint8_t, 17> data;
        data.fill(0xEE);
        controller.ClearEvents();
        EXPECT_EQ(ec.TransferRead(0x16, 0x14, 0x0D, 0x00, data.data(), c.length), c.result) << c.length;
        if (!c.traffic) {
            EXPECT_TRUE(controller.Events().empty()) << c.length;
            continue;
        }
        auto written = RegistersWritten(controller, 0x280, 0x281);
        auto expectedWrites = Header;
        expectedWrites.emplace_back(0x12, 0x30);
        EXPECT_EQ(written, expectedWrites) << c.length;
        std::vector<int> expectedReads = {0x13};
        for (int i = 0; i < c.length; ++i)
            expectedReads.push_back(0x18 + i);
        EXPECT_EQ(RegistersRead(controller, 0x280, 0x281), expectedReads) << c.length;
        // Bytes past the requested length keep the 0xEE fill, which shows the read never writes
        // beyond its length.
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(data[i], i < c.length ? i + 1 : 0xEE) << c.length << " byte " << i;
    }
}

TEST_F(BusTransferTest, WriteLengthAboveSixteenTouchesNoPort) {
    auto& controller = Open(BusProfile);
    CECUtility ec(vornAPI::PlatformArvel);
    std::array<uint8_t, 17> data{};
    EXPECT_EQ(ec.TransferWrite(0x16, 0x94, 0x0D, 0x00, data.data(), 17), CECUtility::ECFailure);
    EXPECT_TRUE(controller.Events().empty());
}

// On this platform the ports are 0x6C and 0x6D. The 23 writes are the 6 header writes, the 16 data
// bytes from 0x18 onward and the trigger. The block stored under second byte 0x20 then reads back
// unchanged.
TEST_F(BusTransferTest, WrittenBlockReadsBack) {
    auto& controller = Open(BusProfile);
    CECUtility ec(vornAPI::PlatformArvel3S);
    std::array<uint8_t, 16> block;
    std::iota(block.begin(), block.end(), uint8_t(0x40));
    ASSERT_EQ(ec.TransferWrite(0x16, 0x94, 0x20, 0x00, block.data(), 16), CECUtility::ECSuccess);
    auto written = RegistersWritten(controller, 0x6C, 0x6D);
    ASSERT_EQ(written.size(), 6u + 16u + 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(written[6 + i], std::make_pair(0x18 + i, 0x40 + i));

    std::array<uint8_t, 16> back{};
    ASSERT_EQ(ec.TransferRead(0x16, 0x14, 0x20, 0x00, back.data(), 16), CECUtility::ECSuccess);
    EXPECT_EQ(back, block);
}

// Device 0x17 is not in the profile, so the read stops after the status read at 0x13 and leaves
// the buffer as it was; the write fails too.
TEST_F(BusTransferTest, AbsentDeviceFailsAndReadsNoData) {
    auto& controller = Open(BusProfile);
    CECUtility ec(vornAPI::PlatformArvel);
    std::array<uint8_t, 2> data{0xEE, 0xEE};
    EXPECT_EQ(ec.TransferRead(0x17, 0x0C, 0x0D, 0x00, data.data(), 2), CECUtility::ECFailure);
    EXPECT_EQ(data, (std::array<uint8_t, 2>{0xEE, 0xEE}));
    EXPECT_EQ(RegistersRead(controller, 0x280, 0x281), std::vector<int>{0x13});
    EXPECT_EQ(ec.TransferWrite(0x17, 0x8C, 0x0D, 0x00, data.data(), 2), CECUtility::ECFailure);
}
