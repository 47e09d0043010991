#pragma once
// Gives a test the port layer with a simulated controller loaded from a
// profile written into a temporary file, and the traffic it sees.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <string>
#include <vector>

#include "sdk/ec/PortAccess.h"
#include "sim/SimPortBackend.h"

class SimulatedPorts : public ::testing::Test {
protected:
    void TearDown() override {
        vornAPI::ClosePortAccess();
        unsetenv("VORN_ULMAR_EC");
    }

    // Opens the port layer on `profile`; the controller records every access.
    vornSim::SimController& Open(const std::string& profile) {
        static int serial = 0;
        const std::string path = ::testing::TempDir() + "ec_profile_" + std::to_string(getpid()) + "_" +
                                 std::to_string(++serial) + ".json";
        std::ofstream(path) << profile;
        setenv("VORN_ULMAR_EC", path.c_str(), 1);
        EXPECT_EQ(vornAPI::OpenPortAccess(), 0);
        vornSim::SimController* controller = vornSim::ActiveSimController();
        if (controller == nullptr)
            throw std::runtime_error("simulated controller not active");
        controller->SetRecording(true);
        return *controller;
    }

    // The registers the traffic selected before each data-port read, in order.
    static std::vector<int> RegistersRead(const vornSim::SimController& controller, uint16_t index,
                                          uint16_t data) {
        std::vector<int> read;
        int selected = -1;
        for (const auto& event : controller.Events()) {
            if (event.write && event.port == index)
                selected = event.value;
            else if (!event.write && event.port == data && selected != 0x12)
                read.push_back(selected);
        }
        return read;
    }

    // (register, value) of every data-port write, in order.
    static std::vector<std::pair<int, int>> RegistersWritten(const vornSim::SimController& controller,
                                                             uint16_t index, uint16_t data) {
        std::vector<std::pair<int, int>> written;
        int selected = -1;
        for (const auto& event : controller.Events()) {
            if (event.write && event.port == index)
                selected = event.value;
            else if (event.write && event.port == data)
                written.emplace_back(selected, event.value);
        }
        return written;
    }
};
