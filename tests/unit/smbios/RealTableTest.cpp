// Tables read from real machines' firmware, held against what dmidecode
// decodes from them (tests/fixtures/real-dmi/README.md).

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SmbiosTestSupport.h"
#include "sdk/smbios/SMBIOSField.h"

namespace {

using namespace smbiostest;
using vornAPI::SMBIOSField;

// Each machine has two fixtures in this directory, NAME.DMI with the raw table and
// NAME.dmidecode.json with dmidecode's decoding of it. The trailing slash matters because names
// are appended directly.
const std::string kRealDir = VORN_FIXTURE_DIR "/real-dmi/";

// Pairs a key of the dmidecode JSON with the reader field whose string must equal that key's
// value.
struct FieldKey {
    const char* dmidecodeKeyword;
    SMBIOSField field;
};

const FieldKey kFieldKeys[] = {
    {"bios-vendor", vornAPI::BiosVendorField},
    {"bios-version", vornAPI::BiosVersionField},
    {"bios-release-date", vornAPI::BiosDateField},
    {"system-manufacturer", vornAPI::SystemManufacturerField},
    {"system-product-name", vornAPI::SystemProductField},
    {"system-version", vornAPI::SystemVersionField},
    {"system-serial-number", vornAPI::SystemSerialField},
    {"baseboard-manufacturer", vornAPI::BoardManufacturerField},
    {"baseboard-product-name", vornAPI::BoardProductField},
    {"baseboard-version", vornAPI::BoardVersionField},
    {"baseboard-serial-number", vornAPI::BoardSerialField},
};

// A missing or malformed fixture makes nlohmann::json::parse throw, so the test fails in SetUp
// instead of comparing against nothing.
nlohmann::json decoded(const std::string& name) {
    std::ifstream in(kRealDir + name + ".dmidecode.json");
    return nlohmann::json::parse(in);
}

// dmidecode prints an unset string (number 0) as "Not Specified"; the reader
// answers it with the empty text.
std::string readerForm(const std::string& dmidecodeText) {
    // Only the exact text "Not Specified" is mapped: "Not Specified" gives "", while any other
    // text, an empty one included, passes through unchanged.
    return dmidecodeText == "Not Specified" ? std::string() : dmidecodeText;
}

// The parameter is a machine name, the shared base of both fixture files.
class RealTable : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        expected = decoded(GetParam());
        // A missing .DMI file reads as zero bytes, and indexedReader then records a failure rather
        // than throwing.
        reader = indexedReader(root, readFile(kRealDir + GetParam() + ".DMI"));
    }

    // root is declared before reader, so members are destroyed in reverse order and the reader
    // goes away before the scratch directory is removed and VORN_ULMAR_ROOT is unset.
    TableRoot root;
    nlohmann::json expected;
    std::unique_ptr<vornAPI::CSMBIOSUefiUtility> reader;
};

// Each keyword streamed after a failure names the field that differed; .at throws if the JSON
// lacks a key.
TEST_P(RealTable, IdentityStringsMatchDmidecode) {
    for (const auto& key : kFieldKeys) {
        EXPECT_EQ(reader->GetFieldString(key.field, 0),
                  readerForm(expected.at(key.dmidecodeKeyword).get<std::string>()))
            << key.dmidecodeKeyword;
    }
}

// Type 11 holds the OEM strings, numbered from 1. With three strings, numbers 1 to 3 must match in
// order, number 4 must give "", and GetFirstString must give string 1.
TEST_P(RealTable, OemStringsMatchDmidecodeInOrder) {
    const auto oem = expected.at("oem-strings").get<std::vector<std::string>>();
    ASSERT_FALSE(oem.empty());
    EXPECT_EQ(reader->GetFirstString(11, 0), oem.front());
    for (std::size_t i = 0; i < oem.size(); ++i) {
        EXPECT_EQ(reader->GetString(11, static_cast<int>(i) + 1, 0), oem[i]) << "string " << i + 1;
    }
    EXPECT_EQ(reader->GetString(11, static_cast<int>(oem.size()) + 1, 0), "");
}

// Product "VORN-PW" expects PlatformPW, any name containing "Arvel" expects PlatformArvel, and
// every other name, for example a server's model name, expects PlatformArvel3S. CheckProduct must
// also hand back the product name itself and leave codeName empty.
TEST_P(RealTable, DetectedByTheProductNameRule) {
    const std::string product = expected.at("system-product-name").get<std::string>();
    vornAPI::vornPlatform wanted = vornAPI::PlatformArvel3S;
    if (product == "VORN-PW") wanted = vornAPI::PlatformPW;
    else if (product.find("Arvel") != std::string::npos) wanted = vornAPI::PlatformArvel;

    std::string name;
    EXPECT_EQ(reader->CheckProduct(name), wanted);
    EXPECT_EQ(name, product);
    EXPECT_EQ(reader->codeName, "");
}

INSTANTIATE_TEST_SUITE_P(Machines, RealTable,
                         ::testing::Values("ASRock-Single-Ryzen", "Beelink-EQ12",
                                           "Dell-PowerEdge-R630-Dual-Xeon", "HyperV",
                                           "SuperMicro-Dual-Xeon", "SuperMicro-Quad-Opteron"),
                         [](const auto& info) {
                             // Google Test accepts only letters, digits and underscores in
                             // parameter names, so "Beelink-EQ12" becomes "Beelink_EQ12".
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
