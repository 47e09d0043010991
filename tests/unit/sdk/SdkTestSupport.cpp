/*
 * Builds a throwaway machine per object: a directory unique to the process and the object under
 * the gtest temporary directory, a backlight file seeded with "50", a DMI table made by running
 * the Python table tool on the SMBIOS description, and the controller profile file.
 * VORN_ULMAR_ROOT and VORN_ULMAR_EC then point at the directory and the profile. The destructor
 * unsets both variables and deletes the tree. Because the variables are process-wide, destroying
 * one machine while another is alive leaves the survivor without its environment.
 */
#include "SdkTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sdktest {

namespace fs = std::filesystem;

std::string CodeNameSmbios(const std::string& codeName) {
    // Only the OEM string varies, "<codeName>.V1.07", which is what product detection matches.
    return R"({"bios": {"vendor": "Vorn BIOS", "version": "R1.07", "date": "03/15/2021"},
               "system": {"manufacturer": "Vorn", "product": "Tablet", "version": "A1",
                          "serial": "SN0042"},
               "board": {"manufacturer": "Vorn Board", "product": "MB-1", "version": "B2",
                         "serial": "BSN7"},
               "oem": [")" + codeName + R"(.V1.07"]})";
}

std::string UnknownProductSmbios() {
    return R"({"bios": {"vendor": "Other", "version": "X", "date": "01/01/2020"},
               "oem": ["no product here"]})";
}

SimulatedMachine::SimulatedMachine(const std::string& smbiosJson, const std::string& profileJson) {
    // The counter and the process id keep roots distinct across machines and across test
    // processes; remove_all clears any leftover of the same name.
    static int serial = 0;
    root_ = ::testing::TempDir() + "sdk_root_" + std::to_string(getpid()) + "_" +
            std::to_string(++serial);
    fs::remove_all(root_);
    fs::create_directories(root_ + "/sys/firmware/dmi/tables");
    fs::create_directories(root_ + "/sys/class/backlight/acpi_video0");
    std::ofstream(BacklightPath()) << "50";

    const std::string description = root_ + "/smbios.json";
    std::ofstream(description) << smbiosJson;
    const std::string command = "/usr/bin/python3 " VORN_SOURCE_DIR "/tools/smbios-table " +
                                description + " " + root_ + "/sys/firmware/dmi/tables/DMI";
    // Throwing stops the test before it can run without its table.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("smbios-table failed");

    profile_ = root_ + "/profile.json";
    std::ofstream(profile_) << profileJson;
    setenv("VORN_ULMAR_ROOT", root_.c_str(), 1);
    setenv("VORN_ULMAR_EC", profile_.c_str(), 1);
}

SimulatedMachine::~SimulatedMachine() {
    unsetenv("VORN_ULMAR_ROOT");
    unsetenv("VORN_ULMAR_EC");
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string SimulatedMachine::BacklightPath() const {
    return root_ + "/sys/class/backlight/acpi_video0/brightness";
}

std::string SimulatedMachine::ReadBacklight() const {
    std::ifstream in(BacklightPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void SimulatedMachine::RemoveBacklight() const {
    fs::remove(BacklightPath());
}

void SimulatedMachine::BreakProfile() const {
    std::ofstream(profile_) << "{ this is not json";
}

}  // namespace sdktest
