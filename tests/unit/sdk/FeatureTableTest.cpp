// The feature registry against rows of the product tables, and the reading
// of the feature column.

#include <gtest/gtest.h>

#include <string>

#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPIPlatform.h"
#include "sdk/core/FeatureTable.h"

using namespace vornAPI;

namespace {

// One registry expectation: a function code, a platform and the operation kind the feature should
// carry.
struct FeatureCase {
    std::uint32_t func;
    std::uint32_t plat;
    // With 0, `Lookup` must return null for that function on that platform.
    std::uint32_t op;  // 0: no feature
};

class FeatureRows : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(FeatureRows, RegistryAnswersAsTabled) {
    const FeatureCase& c = GetParam();
    CAPIPlatform registry;
    // `Initial` fills the registry. Setting `platform` directly then stands in for a scan, so
    // `Lookup` answers for `c.plat`.
    registry.Initial();
    registry.platform = c.plat;
    const CAPIFeatureItem* item = registry.Lookup(c.func);
    if (c.op == 0) {
        EXPECT_EQ(item, nullptr);
    } else {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->op, c.op);
        // The returned item's own platform must be the queried one, not another platform sharing
        // the pack.
        EXPECT_EQ(item->plat, c.plat);
    }
}

// Test names are built as F<func>_P<plat>, so each function and platform pair may appear only once
// in this list.
INSTANTIATE_TEST_SUITE_P(
    Registry, FeatureRows,
    ::testing::Values(FeatureCase{1, 10, 2}, FeatureCase{3, 10, 0}, FeatureCase{2, 27, 0},
                      FeatureCase{2, 26, 2}, FeatureCase{2, 12, 2}, FeatureCase{12, 16, 7},
                      FeatureCase{12, 17, 3}, FeatureCase{12, 23, 0}, FeatureCase{13, 20, 0},
                      FeatureCase{13, 19, 5}, FeatureCase{21, 22, 0}, FeatureCase{20, 22, 4},
                      FeatureCase{32, 26, 0}, FeatureCase{33, 26, 5}, FeatureCase{39, 16, 14},
                      FeatureCase{42, 27, 5}, FeatureCase{45, 26, 0}, FeatureCase{51, 13, 4},
                      FeatureCase{51, 12, 17}, FeatureCase{51, 19, 0}, FeatureCase{52, 19, 0},
                      FeatureCase{56, 11, 13}, FeatureCase{57, 11, 0}, FeatureCase{65, 11, 10},
                      FeatureCase{65, 16, 0}, FeatureCase{2023, 17, 10}, FeatureCase{2027, 21, 4},
                      FeatureCase{3008, 16, 13}, FeatureCase{3012, 16, 12},
                      FeatureCase{3022, 26, 6}, FeatureCase{3022, 16, 8}, FeatureCase{4007, 20, 3},
                      FeatureCase{4012, 21, 15}, FeatureCase{4070, 14, 5}, FeatureCase{4070, 26, 0},
                      FeatureCase{4088, 22, 3}, FeatureCase{4091, 25, 4}, FeatureCase{4092, 27, 0}),
    [](const auto& info) {
        return "F" + std::to_string(info.param.func) + "_P" + std::to_string(info.param.plat);
    });

TEST(Registry, Platform23HasNoFeatureAtAll) {
    CAPIPlatform registry;
    registry.Initial();
    ASSERT_FALSE(registry.features.empty());
    // For every registered function, PLM2M is absent from its pack, not merely a different
    // operation kind.
    for (const auto& [code, pack] : registry.features) {
        EXPECT_EQ(pack->Find(PlatformPLM2M), nullptr) << "function " << code;
    }
}

TEST(Registry, SdkVersionOnEveryPlatformBut23) {
    CAPIPlatform registry;
    registry.Initial();
    // Walks platform values 10 through 27. SDK version is found on each one except PLM2M.
    for (std::uint32_t plat = 10; plat <= 27; ++plat) {
        registry.platform = plat;
        EXPECT_EQ(registry.Lookup(GetSDKVersion) != nullptr, plat != PlatformPLM2M) << plat;
    }
}

// With no platform set, `Lookup` finds only functions 1, 2 and 56. The expected order assumes the
// features are visited in ascending code order.
TEST(Registry, BeforeTheScanOnlyOpenCloseAndVersion) {
    CAPIPlatform registry;
    registry.Initial();
    std::vector<int> supported;
    for (const auto& [code, pack] : registry.features) {
        if (registry.Lookup(static_cast<std::uint32_t>(code)) != nullptr) supported.push_back(code);
    }
    EXPECT_EQ(supported, (std::vector<int>{1, 2, 56}));
}

TEST(Registry, UnknownFunctionCodeHasNoFeature) {
    CAPIPlatform registry;
    registry.Initial();
    registry.platform = PlatformArvel3S;
    // Codes 26 and 4071 have no pack at all, so `Lookup` gives null rather than a feature for
    // another platform.
    EXPECT_EQ(registry.Lookup(26), nullptr);
    EXPECT_EQ(registry.Lookup(4071), nullptr);
}

// Adding platform 13 a second time is ignored. It keeps kind 4, not 17, and the pack holds two
// items, not three.
TEST(FeaturePack, FirstRegistrationOfAPlatformWins) {
    CAPIFeaturePack pack(51);
    pack.Add(13, 4);
    pack.Add(13, 17);
    pack.Add(12, 17);
    ASSERT_EQ(pack.items.size(), 2u);
    EXPECT_EQ(pack.Find(13)->op, 4u);
    EXPECT_EQ(pack.Find(12)->op, 17u);
    EXPECT_EQ(pack.Find(14), nullptr);
}

struct ParseCase {
    const char* text;
    bool valid;
    int count;
};

// The column has the form "kind: platforms; kind: platforms". Ranges are inclusive and count is
// the total number of platforms. Worked example: "3: 12-15, 17-22, 24-27; 7: 16" gives 4+6+4+1 =
// 15.
TEST(FeatureColumn, ReadsOperationKindsAndRanges) {
    const ParseCase cases[] = {
        {"2: 10", true, 1},
        {"4: 13, 14, 24; 17: 12, 15-18, 21, 22, 27", true, 11},
        {"3: 12-15, 17-22, 24-27; 7: 16", true, 15},
        {"4: 12, 12", false, 0},        // a platform twice
        {"4: 12; 3: 12", false, 0},     // twice across kinds
        {"4: 15-12", false, 0},         // backward range
        {"4: 9", false, 0},             // not a platform value
        {"4: 12,", false, 0},
        {"4 12", false, 0},
        {"", false, 0},
    };
    for (const ParseCase& c : cases) {
        const FeatureList list = ParseFeatures(c.text);
        EXPECT_EQ(list.valid, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(list.count, c.count) << c.text;
        }
    }
    // Entries follow the text with ranges expanded. Index 2 is 24 under kind 4. Index 5 is the
    // second platform of 15-18, which is 16, under kind 17.
    const FeatureList brightness = ParseFeatures("4: 13, 14, 24; 17: 12, 15-18, 21, 22, 27");
    EXPECT_EQ(brightness.entries[2].op, 4u);
    EXPECT_EQ(brightness.entries[2].plat, 24u);
    EXPECT_EQ(brightness.entries[5].op, 17u);
    EXPECT_EQ(brightness.entries[5].plat, 16u);
}

}  // namespace
