/*
 * Checks each listed simulator profile twice: LoadSimProfile must accept it with an empty error
 * and at least one page, and the same file, given to the SMBIOS table tool, must produce a DMI
 * table that CSMBIOSUefiUtility detects as the expected platform. One JSON file thus serves as
 * both the controller's pages and the SMBIOS description.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sdk/smbios/CSMBIOSUefiUtility.h"
#include "sim/SimProfile.h"

namespace {

struct Product {
    const char* file;
    vornAPI::vornPlatform platform;
};

class ProductProfileTest : public ::testing::TestWithParam<Product> {
protected:
    // Unsetting keeps the next case from reading this case's table; the temporary directory is
    // left in place.
    void TearDown() override { unsetenv("VORN_ULMAR_ROOT"); }
};

}  // namespace

// Each shipped product loads into the controller and its SMBIOS section, as
// the table tool writes it, is detected as the product it stands for.
TEST_P(ProductProfileTest, LoadsAndIsDetectedAsItsPlatform) {
    const Product& p = GetParam();
    const std::string profile = std::string(VORN_SOURCE_DIR) + "/sim/" + p.file;

    vornSim::SimProfile loaded;
    ASSERT_EQ(vornSim::LoadSimProfile(profile, loaded), "");
    EXPECT_FALSE(loaded.pages.empty());

    // Named by platform number, so the cases never share a table.
    const std::string root = ::testing::TempDir() + "sim_product_" + std::to_string(p.platform);
    const std::string dmiDir = root + "/sys/firmware/dmi/tables";
    std::filesystem::create_directories(dmiDir);
    const std::string command = "/usr/bin/python3 " + std::string(VORN_SOURCE_DIR) + "/tools/smbios-table " +
                                profile + " " + dmiDir + "/DMI";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    setenv("VORN_ULMAR_ROOT", root.c_str(), 1);

    vornAPI::CSMBIOSUefiUtility smbios;
    ASSERT_TRUE(smbios.InitSMBIOS());
    smbios.ParseTable();
    std::string name;
    EXPECT_EQ(smbios.CheckProduct(name), p.platform) << name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ProductProfileTest,
                         ::testing::Values(Product{"arvel3s.json", vornAPI::PlatformArvel3S},
                                           Product{"plm1r.json", vornAPI::PlatformPLM1R},
                                           Product{"farsel3n.json", vornAPI::PlatformFarsel3N},
                                           Product{"kx101.json", vornAPI::PlatformKX101},
                                           Product{"arvel.json", vornAPI::PlatformArvel}),
                         [](const auto& info) {
                             // Test names are the file name up to its first dot, so "plm1r.json"
                             // gives "plm1r".
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });
