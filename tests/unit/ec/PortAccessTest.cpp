#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "sdk/ec/PortAccess.h"
#include "SimulatedPorts.h"

using PortAccessTest = SimulatedPorts;

TEST_F(PortAccessTest, OnlySingleBytesMove) {
    auto& controller = Open(R"({"aux": {"0x8A": "0x03"}})");
    for (uint8_t size : {0, 2, 4, 8}) {
        uint64_t value = 0x1234;
        EXPECT_EQ(vornAPI::WritePort(0x282, 0x8A, size), 1);
        EXPECT_EQ(vornAPI::ReadPort(0x283, &value, size), 1);
        EXPECT_EQ(value, 0x1234u) << int(size);
    }
    EXPECT_TRUE(controller.Events().empty());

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
    EXPECT_EQ(value, 0xFFu);
    EXPECT_TRUE(controller.Events().empty());
}

TEST_F(PortAccessTest, NoAccessAfterClose) {
    Open("{}");
    vornAPI::ClosePortAccess();
    EXPECT_EQ(vornSim::ActiveSimController(), nullptr);
    uint64_t value = 0;
    vornAPI::ReadPort(0x281, &value, 1);
    EXPECT_EQ(value, 0xFFu);
}

TEST_F(PortAccessTest, BadProfileRefusesAccessWithOneLine) {
    const std::string path = ::testing::TempDir() + "ec_missing_profile.json";
    std::remove(path.c_str());
    setenv("VORN_ULMAR_EC", path.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(vornAPI::OpenPortAccess(), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(vornSim::ActiveSimController(), nullptr);
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}
