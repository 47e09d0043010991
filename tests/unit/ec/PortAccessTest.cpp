/*
 * Opens the port layer on a simulated controller through the SimulatedPorts fixture, whose
 * TearDown closes access after each test. The tests check which accesses reach the controller and
 * what reads return once access is refused or closed. WritePort and ReadPort return 1 for a
 * refused access.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "sdk/core/CAPICommandData.h"
#include "sdk/ec/CECUtility.h"
#include "sdk/ec/PortAccess.h"
#include "SimulatedPorts.h"

using PortAccessTest = SimulatedPorts;

// Sizes 0, 2, 4 and 8 are all refused: value stays 0x1234 and the controller records no traffic.
TEST_F(PortAccessTest, OnlySingleBytesMove) {
    auto& controller = Open(R"({"aux": {"0x8A": "0x03"}})");
    for (uint8_t size : {0, 2, 4, 8}) {
        uint64_t value = 0x1234;
        EXPECT_EQ(vornAPI::WritePort(0x282, 0x8A, size), 1);
        EXPECT_EQ(vornAPI::ReadPort(0x283, &value, size), 1);
        EXPECT_EQ(value, 0x1234u) << int(size);
    }
    EXPECT_TRUE(controller.Events().empty());

    // Writing 0x18A at size 1 passes on only 0x8A, so the read returns the profile's 0x03 and
    // clears every upper byte set here.
    uint64_t value = 0xFFFFFFFF00;
    EXPECT_EQ(vornAPI::WritePort(0x282, 0x18A, 1), 1);  // low byte only
    EXPECT_EQ(vornAPI::ReadPort(0x283, &value, 1), 1);
    EXPECT_EQ(value, 0x03u) << "zero-extended";
}

TEST_F(PortAccessTest, PortsOutsideTheGrantedRangesAreNotPassedOn) {
    auto& controller = Open("{}");
    uint64_t value = 0;
    vornAPI::WritePort(0x80, 1, 1);
    vornAPI::ReadPort(0x70, &value, 1);
    EXPECT_EQ(value, vornAPI::kNoAnswer);
    EXPECT_TRUE(controller.Events().empty());
}

TEST_F(PortAccessTest, NoAccessAfterClose) {
    Open("{}");
    vornAPI::ClosePortAccess();
    EXPECT_EQ(vornSim::ActiveSimController(), nullptr);
    uint64_t value = 0;
    vornAPI::ReadPort(0x281, &value, 1);
    EXPECT_EQ(value, vornAPI::kNoAnswer);
}

// Without port access no transaction may look finished: every read and
// write of the mailbox fails and leaves the caller's value as it was.
TEST_F(PortAccessTest, TransactionsWithoutAccessFail) {
    // The profile holds 87 at register 0x13, so a ReadByte that reached it would change value.
    Open(R"({"pages": [{"command": "0xB1", "sub": "0x03", "registers": {"0x13": 87}}]})");
    vornAPI::ClosePortAccess();
    uint64_t status = 0x1234;
    vornAPI::ReadPort(0x281, &status, 1);
    EXPECT_EQ(status & 0x01, 0u) << "a done bit";
    // Both platforms' EC access must fail the same way and leave value at 0xDEAD.
    for (vornAPI::vornPlatform platform : {vornAPI::PlatformArvel3S, vornAPI::PlatformArvel}) {
        vornAPI::CECUtility ec(platform);
        uint64_t value = 0xDEAD;
        EXPECT_NE(ec.ReadByte(0xB1, 0x03, 0x13, &value), vornAPI::CECUtility::ECSuccess);
        EXPECT_EQ(value, 0xDEADu);
        vornAPI::CAPIECCommandData record;
        record.command = 0xB1;
        record.subCommand = 0x03;
        record.dataIndex = 0x13;
        record.dataValue = 5;
        EXPECT_NE(ec.WriteByte(record), vornAPI::CECUtility::ECSuccess);
    }
}

TEST_F(PortAccessTest, BadProfileRefusesAccessWithOneLine) {
    const std::string path = ::testing::TempDir() + "ec_missing_profile.json";
    std::remove(path.c_str());
    // Removing the file first makes sure the profile is absent.
    setenv("VORN_ULMAR_EC", path.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(vornAPI::OpenPortAccess(), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(vornSim::ActiveSimController(), nullptr);
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}
