// Product detection on tables written by tools/smbios-table: every code name,
// every model string and each product-name outcome, plus the order in which
// the rules win.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SmbiosTestSupport.h"

namespace {

using namespace smbiostest;
using namespace vornAPI;

// One generated table and the CheckProduct answer it must give. oem holds the Type 11 strings and
// product the Type 1 product. platform, name and codeName are the expected results. manufacturer
// defaults to "Vorn", and extra is passed to the generator as-is.
struct DetectionCase {
    std::string label;
    std::optional<std::vector<std::string>> oem;  // no Type 11 structure when absent
    std::optional<std::string> product;           // no Type 1 structure when absent
    vornPlatform platform;
    std::string name;
    std::string codeName;
    std::string manufacturer = "Vorn";
    nlohmann::json extra = nlohmann::json::array();
};

std::ostream& operator<<(std::ostream& out, const DetectionCase& c) { return out << c.label; }

struct KnownCode {
    const char* code;
    vornPlatform platform;
};

// Each code name becomes the 12-character Type 11 string "<code>.V1.07" (6 + 6 characters, with
// ".V" at offset 6) and must map to its platform.
const KnownCode kCodes[] = {
    {"BTOR0T", PlatformTork8},  {"BARV0C", PlatformArvel},    {"BARV2N", PlatformArvel},
    {"BARV1Q", PlatformArvel3}, {"BARV12", PlatformArvel3},   {"BQAL1B", PlatformKX101},
    {"BKX11D", PlatformKX101},  {"BKX118", PlatformKX116},    {"BTOR1K", PlatformTork8B},
    {"BPLM1R", PlatformPLM1R},  {"BKX121", PlatformKX121},    {"BKX12D", PlatformKX121},
    {"BARV22", PlatformArvel22}, {"BPLM2M", PlatformPLM2M},   {"BARV30", PlatformArvel30},
    {"BWS13H", PlatformWS13H},  {"BFAR3N", PlatformFarsel3N}, {"BARV3S", PlatformArvel3S},
};

// Model strings that are detected on their own, without any ".V" code name.
const KnownCode kModels[] = {
    {"VORN-Tork-8Series", PlatformTork8}, {"VORN-Arvel-3Series", PlatformArvel3},
    {"VORN-KX-101", PlatformKX101},       {"VORN-KX-116", PlatformKX116},
    {"VORN-Tork-8BSeries", PlatformTork8B},
};

// Lower-cases ASCII only, independent of locale. It is used to show that code names match whatever
// their case, while name and codeName still come back in upper case.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Builds two cases per code name, one per model, the edge rules, and two cases that need fields
// other than the defaults.
std::vector<DetectionCase> detectionCases() {
    std::vector<DetectionCase> cases;
    for (const auto& known : kCodes) {
        const std::string text = std::string(known.code) + ".V1.07";  // 12 characters
        // The second string "x" in the Type 11 structure must not change the result; name and
        // codeName are both the code string.
        cases.push_back({std::string("code ") + known.code, std::vector<std::string>{text, "x"},
                         "Some Machine", known.platform, text, text});
        cases.push_back({std::string("lower-case code ") + known.code,
                         std::vector<std::string>{lower(text)}, "Some Machine", known.platform, text, text});
    }
    // A model match reports the model as name and leaves codeName empty, even though the product
    // "VORN-PW" would also match.
    for (const auto& known : kModels) {
        cases.push_back({std::string("model ") + known.code, std::vector<std::string>{known.code},
                         "VORN-PW", known.platform, known.code, ""});
    }
    // Order of the rules: a 12-character Type 11 string containing ".V" sets codeName, and a
    // listed code wins outright. Next comes an exact, case-sensitive model string. Then the
    // product: "VORN-PW" exactly, anything containing "Arvel" (case-sensitive), or any other
    // non-empty text. An empty or missing product gives InvalidProduct with name "InvalidProduct".
    const std::vector<DetectionCase> edges = {
        {"model string compared with its case", std::vector<std::string>{"vorn-kx-116"}, "Box",
         PlatformArvel3S, "Box", ""},
        {"12 characters without .V", std::vector<std::string>{"BTOR0T-V1.07"}, "VORN-PW", PlatformPW,
         "VORN-PW", ""},
        {"13 characters with .V", std::vector<std::string>{"BTOR0T.V1.07X"}, "VORN-PW", PlatformPW,
         "VORN-PW", ""},
        {".V anywhere in the 12", std::vector<std::string>{"BARV3SX.V1.0"}, "Box", PlatformArvel3S,
         "BARV3SX.V1.0", "BARV3SX.V1.0"},
        {"unlisted code name falls through", std::vector<std::string>{"BXXX00.V1.00"}, "VORN-PW",
         PlatformPW, "VORN-PW", "BXXX00.V1.00"},
        {"code name wins over product", std::vector<std::string>{"BKX118.V0.01"}, "VORN-PW",
         PlatformKX116, "BKX118.V0.01", "BKX118.V0.01"},
        {"model wins over product", std::vector<std::string>{"VORN-Tork-8BSeries"}, "My Arvel",
         PlatformTork8B, "VORN-Tork-8BSeries", ""},
        {"product VORN-PW", std::nullopt, "VORN-PW", PlatformPW, "VORN-PW", ""},
        {"product containing Arvel", std::nullopt, "The Arvel 7", PlatformArvel, "The Arvel 7", ""},
        {"Arvel is case-sensitive", std::nullopt, "the arvel 7", PlatformArvel3S, "the arvel 7", ""},
        {"VORN-PW must match whole", std::nullopt, "VORN-PW2", PlatformArvel3S, "VORN-PW2", ""},
        {"any other product", std::nullopt, "Generic PC", PlatformArvel3S, "Generic PC", ""},
        {"empty product", std::nullopt, "", InvalidProduct, "InvalidProduct", ""},
        {"no Type 1 at all", std::nullopt, std::nullopt, InvalidProduct, "InvalidProduct", ""},
        {"Type 11 without strings", std::vector<std::string>{}, "VORN-PW", PlatformPW, "VORN-PW", ""},
        {"unmatched Type 11 then empty product", std::vector<std::string>{"Default string"}, "",
         InvalidProduct, "InvalidProduct", ""},
    };
    cases.insert(cases.end(), edges.begin(), edges.end());

    // Only the manufacturer differs from the default. With it empty, the product must still be
    // found and give PlatformPW.
    DetectionCase unsetMaker{"product read through its field when the maker is unset", std::nullopt,
                             "VORN-PW", PlatformPW, "VORN-PW", ""};
    unsetMaker.manufacturer = "";
    cases.push_back(unsetMaker);

    // The first Type 11 structure holds an unmatched string and a second one carries a valid code.
    // The result falls back to the product "Box", so only the first structure is read.
    DetectionCase secondOem{"only the first Type 11 structure counts",
                            std::vector<std::string>{"Default string"}, "Box", PlatformArvel3S, "Box", ""};
    secondOem.extra = nlohmann::json::array(
        {{{"type", 11}, {"formatted", "01"}, {"strings", {"BTOR0T.V1.07"}}}});
    cases.push_back(secondOem);
    return cases;
}

// Always adds a fixed BIOS structure. The system structure is added only when product is set, and
// Type 11 only when oem is set, so an empty vector yields a Type 11 structure with no strings.
nlohmann::json describe(const DetectionCase& c) {
    nlohmann::json description = {{"bios", {{"vendor", "Vorn"}, {"version", "1.0"}, {"date", "01/02/2024"}}},
                                  {"extra", c.extra}};
    if (c.product) {
        description["system"] = {{"manufacturer", c.manufacturer}, {"product", *c.product},
                                 {"version", "1"}, {"serial", "S1"}};
    }
    if (c.oem) description["oem"] = *c.oem;
    return description;
}

class ProductDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(ProductDetection, DecidesPlatformAndName) {
    const DetectionCase& c = GetParam();
    TableRoot root;
    auto reader = indexedReader(root, generateTable(describe(c)));

    // Pre-filled so the test shows that CheckProduct overwrites name instead of leaving the old
    // value when it has nothing to write.
    std::string name = "left over";
    EXPECT_EQ(reader->CheckProduct(name), c.platform);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(reader->codeName, c.codeName);

    // The check can run again on the same index with the same answer.
    std::string again;
    EXPECT_EQ(reader->CheckProduct(again), c.platform);
    EXPECT_EQ(again, c.name);
}

// The index prefix keeps ids unique even if two labels reduce to the same text. Every other
// character becomes '_', so the first case becomes "0_code_BTOR0T".
INSTANTIATE_TEST_SUITE_P(Rules, ProductDetection, ::testing::ValuesIn(detectionCases()),
                         [](const auto& info) {
                             std::string id = std::to_string(info.index) + "_";
                             for (char c : info.param.label) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return id;
                         });

// The table must exist and hold at least 8 bytes: sizes 0, 1 and 7 are refused and 8 is accepted,
// whatever the content.
TEST(ProductDetectionScan, MissingOrShortTableIsRefused) {
    TableRoot root;
    vornAPI::CSMBIOSUefiUtility reader;
    EXPECT_FALSE(reader.InitSMBIOS()) << "no table file";

    for (std::size_t size : {0u, 1u, 7u}) {
        root.writeTable(Bytes(size, 0x7f));
        EXPECT_FALSE(reader.InitSMBIOS()) << size << " bytes";
    }
    root.writeTable(Bytes(8, 0x7f));
    EXPECT_TRUE(reader.InitSMBIOS()) << "8 bytes";
}

// After a successful index, a failed re-read of a 3-byte file keeps the earlier table, so parsing
// again still yields PlatformPW.
TEST(ProductDetectionScan, RefusedReReadKeepsTheTableRead) {
    TableRoot root;
    auto reader = indexedReader(root, generateTable({{"system", {{"product", "VORN-PW"}}}}));
    root.writeTable(Bytes(3, 0));
    EXPECT_FALSE(reader->InitSMBIOS());
    reader->ParseTable();
    std::string name;
    EXPECT_EQ(reader->CheckProduct(name), PlatformPW);
}

}  // namespace
