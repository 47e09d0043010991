/*
 * Checks that ParseSimProfile and LoadSimProfile turn JSON profile text into a SimProfile's page,
 * aux, fault and bus maps, with an empty returned string meaning success. A rejected profile must
 * return one line that names the path of the bad value, and must leave the target profile as it
 * was. A parameterised table covers the rejected inputs. Separate tests cover reading files, the
 * accepted spellings of numbers, a full profile with keys the parser skips, and every .json
 * profile in the source tree's sim directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/SimProfile.h"

using vornSim::FaultMode;
using vornSim::SimProfile;

namespace {

// One rejected profile. The name becomes the gtest case suffix, text is passed to ParseSimProfile,
// and problem only has to appear somewhere in the returned error.
struct BadProfile {
    const char* name;
    const char* text;
    const char* problem;  // expected in the error line
};

// Because messages are matched as substrings, some cases give only a prefix. The cases cover
// broken JSON, wrong types at each level, integer ranges (command 0..255, registers 0x13..0x27, at
// most 16 bus bytes), bad number strings and control characters. A float is rejected even when it
// is whole: 87.0 and 1e2 (reported as 100.0) both fail.
const BadProfile badProfiles[] = {
    {"NotJson", R"({"pages": [)", "not valid JSON"},
    {"Empty", "", "not valid JSON"},
    {"TopLevelArray", "[]", "profile: expected an object, found array"},
    {"PagesNotArray", R"({"pages": {}})", "pages: expected array, found object"},
    {"PageNotObject", R"({"pages": [3]})", "pages[0]: expected object"},
    {"PageWithoutCommand", R"({"pages": [{"sub": 1}]})", "pages[0]: missing \"command\""},
    {"CommandOutOfRange", R"({"pages": [{"command": 256, "sub": 1}]})", "pages[0].command: value 256 out of range 0..255"},
    {"NegativeCommand", R"({"pages": [{"command": -1, "sub": 1}]})", "pages[0].command: value -1 out of range"},
    {"CommandAsFloat", R"({"pages": [{"command": 1.5, "sub": 1}]})", "pages[0].command: expected an integer, found 1.5"},
    {"RegisterValueWholeFloat", R"({"pages": [{"command": 1, "sub": 1, "registers": {"0x13": 87.0}}]})", "pages[0].registers.0x13: expected an integer, found 87.0"},
    {"BusyReadsAsFloat", R"({"faults": [{"command": 1, "sub": 1, "mode": "busy", "reads": 2.5}]})", "faults[0].reads: expected an integer, found 2.5"},
    {"BusByteAsExponent", R"({"bus": {"data": [{"first": 1, "second": 2, "bytes": [1e2]}]}})", "bus.data[0].bytes[0]: expected an integer, found 100.0"},
    {"CommandAsBool", R"({"pages": [{"command": true, "sub": 1}]})", "expected a number, found boolean"},
    {"CommandBadHex", R"({"pages": [{"command": "0xZZ", "sub": 1}]})", "\"0xZZ\" is not a decimal or 0x hexadecimal number"},
    {"CommandBareHexPrefix", R"({"pages": [{"command": "0x", "sub": 1}]})", "is not a decimal"},
    {"CommandHugeHex", R"({"pages": [{"command": "0x10000000000000000", "sub": 1}]})", "is not a decimal"},
    {"RegistersNotObject", R"({"pages": [{"command": 1, "sub": 1, "registers": [1]}]})", "pages[0].registers: expected object"},
    {"RegisterBelowPage", R"({"pages": [{"command": 1, "sub": 1, "registers": {"0x12": 1}}]})", "pages[0].registers.0x12: register out of range 0x13..0x27"},
    {"RegisterAbovePage", R"({"pages": [{"command": 1, "sub": 1, "registers": {"40": 1}}]})", "register out of range"},
    {"RegisterValueTooBig", R"({"pages": [{"command": 1, "sub": 1, "registers": {"0x13": "0x100"}}]})", "pages[0].registers.0x13: value 256 out of range"},
    {"AuxNotObject", R"({"aux": [1]})", "aux: expected object"},
    {"AuxValueOutOfRange", R"({"aux": {"0x8A": 300}})", "aux.0x8A: value 300 out of range"},
    {"FaultWithoutMode", R"({"faults": [{"command": 1, "sub": 1}]})", "faults[0]: missing \"mode\""},
    {"FaultUnknownMode", R"({"faults": [{"command": 1, "sub": 1, "mode": "slow"}]})", "\"slow\" is not one of timeout, fail, busy"},
    {"BusyWithoutReads", R"({"faults": [{"command": 1, "sub": 1, "mode": "busy"}]})", "faults[0]: missing \"reads\""},
    {"BusyZeroReads", R"({"faults": [{"command": 1, "sub": 1, "mode": "busy", "reads": 0}]})", "faults[0].reads: value 0 out of range"},
    {"BusNotObject", R"({"bus": 5})", "bus: expected object, found number"},
    {"BusDeviceOutOfRange", R"({"bus": {"devices": ["0x1FF"]}})", "bus.devices[0]: value 511 out of range"},
    {"BusBytesTooMany", R"({"bus": {"data": [{"first": 1, "second": 2, "bytes": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}]}})", "bus.data[0].bytes: more than 16 bytes"},
    // Strings from the profile itself are shown escaped, so the error stays one line.
    {"ValueWithNewline", R"({"bus": {"data": [{"first": 1, "second": "0x0\n9"}]}})", "bus.data[0].second: \"0x0\\n9\" is not a decimal"},
    {"KeyWithControlCharacters", R"({"aux": {"0x8A\r\u0001\t": 1}})", "aux.0x8A\\r\\u0001\\t: \"0x8A"},
    {"ModeWithNewline", R"({"faults": [{"command": 1, "sub": 1, "mode": "slow\nfaults[1]: ok"}]})", "\"slow\\nfaults[1]: ok\" is not one of"},
    {"BusByteWrongType", R"({"bus": {"data": [{"first": 1, "second": 2, "bytes": [null]}]}})", "bus.data[0].bytes[0]: expected a number, found null"},
};

// Fixture with no setup of its own; each instance receives one BadProfile row.
class BadProfileTest : public ::testing::TestWithParam<BadProfile> {};

}  // namespace

// Every failing parse must name its problem, stay on one line and load nothing into the profile it
// was given.
TEST_P(BadProfileTest, NamesTheProblemAndLoadsNothing) {
    const BadProfile& c = GetParam();
    SimProfile profile;
    // This entry is seeded first, so a parser that cleared the profile or wrote part of it before
    // failing would leave aux with a size other than 1.
    profile.aux[1] = 2;  // what was there before must survive
    const std::string error = vornSim::ParseSimProfile(c.text, profile);
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    // The escaping rows depend on this check: echoing "slow\nfaults[1]: ok" raw would turn one
    // error into what looks like two lines.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    EXPECT_EQ(profile.aux.size(), 1u);
    EXPECT_TRUE(profile.pages.empty());
}

// Uses each row's name as the test suffix, so names must be unique and consist only of letters,
// digits and underscores, as every row's name does.
INSTANTIATE_TEST_SUITE_P(Cases, BadProfileTest, ::testing::ValuesIn(badProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Both a path removed beforehand and the temp directory itself must fail. The rfind(..., 0) == 0
// test checks that the error starts with "cannot be read: ".
TEST(SimProfileFile, UnreadableFiles) {
    const std::string missing = ::testing::TempDir() + "sim_no_such_profile.json";
    std::filesystem::remove(missing);
    const std::string directory = ::testing::TempDir();
    for (const std::string& path : {missing, directory}) {
        SimProfile profile;
        const std::string error = vornSim::LoadSimProfile(path, profile);
        EXPECT_EQ(error.rfind("cannot be read: ", 0), 0u) << path << ": " << error;
    }
}

TEST(SimProfileFile, LoadsFromFile) {
    const std::string path = ::testing::TempDir() + "sim_profile_ok.json";
    // The temporary ofstream is flushed and closed at the end of this statement, before
    // LoadSimProfile opens the file.
    std::ofstream(path) << R"({"aux": {"0x8A": 3}})";
    SimProfile profile;
    EXPECT_EQ(vornSim::LoadSimProfile(path, profile), "");
    EXPECT_EQ(profile.aux, (std::map<uint8_t, uint8_t>{{0x8A, 3}}));
}

// Values may be JSON integers or strings in decimal or 0x/0X hex, with leading zeros allowed. All
// five forms spell 87 (0x57 = 5*16 + 7), and the key "1" is itself a decimal string.
TEST(SimProfileParse, NumberForms) {
    for (const char* form : {"87", R"("87")", R"("0x57")", R"("0X57")", R"("0x057")"}) {
        SimProfile profile;
        const std::string text = std::string(R"({"aux": {"1": )") + form + "}}";
        ASSERT_EQ(vornSim::ParseSimProfile(text, profile), "") << form;
        EXPECT_EQ(profile.aux.at(1), 87) << form;
    }
}

// Top-level keys such as name, description and smbios are skipped, not rejected. A page without
// registers still gets an empty register map, and a busy fault's "0x10" reads becomes 16.
TEST(SimProfileParse, WholeProfileWithIgnoredKeys) {
    SimProfile profile;
    const std::string error = vornSim::ParseSimProfile(R"({
      "name": "test", "description": "x", "smbios": {"bios": {"vendor": "v"}},
      "pages": [{"command": "0xB1", "sub": "0x03", "registers": {"0x13": 87, "0x14": 0}},
                {"command": 2, "sub": 0}],
      "aux": {"0x8A": "0x03"},
      "faults": [{"command": "0xA2", "sub": "0x01", "mode": "timeout"},
                 {"command": "0xA2", "sub": "0x02", "mode": "fail"},
                 {"command": "0xA2", "sub": "0x03", "mode": "busy", "reads": "0x10"}],
      "bus": {"devices": ["0x16"], "data": [{"first": "0x16", "second": "0x0D", "bytes": [87, 0]}]}})",
                                                       profile);
    // ASSERT stops the test here, because the at() calls below would throw on a missing key after
    // a failed parse.
    ASSERT_EQ(error, "");
    // Pages and faults are keyed by the (command, sub) pair; bus data is keyed by its (first,
    // second) pair.
    EXPECT_EQ(profile.pages.at({0xB1, 0x03}), (std::map<uint8_t, uint8_t>{{0x13, 87}, {0x14, 0}}));
    EXPECT_TRUE(profile.pages.at({0x02, 0x00}).empty());
    EXPECT_EQ(profile.aux.at(0x8A), 3);
    EXPECT_EQ(profile.faults.at({0xA2, 0x01}).mode, FaultMode::Timeout);
    EXPECT_EQ(profile.faults.at({0xA2, 0x02}).mode, FaultMode::Fail);
    EXPECT_EQ(profile.faults.at({0xA2, 0x03}).mode, FaultMode::Busy);
    EXPECT_EQ(profile.faults.at({0xA2, 0x03}).reads, 16u);
    EXPECT_EQ(profile.busDevices, (std::set<uint8_t>{0x16}));
    EXPECT_EQ(profile.busData.at({0x16, 0x0D}), (std::vector<uint8_t>{87, 0}));
}

// Every profile in sim/, listed in the product table or not, must load.
TEST(SimProfileFile, EveryShippedProfileLoads) {
    // Counts the .json files found, so a missing or near-empty sim directory fails the final check
    // instead of passing with no profiles loaded.
    int found = 0;
    // VORN_SOURCE_DIR must expand to a string naming the source tree. directory_iterator throws if
    // the sim directory does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VORN_SOURCE_DIR) + "/sim")) {
        if (entry.path().extension() != ".json")
            continue;
        ++found;
        SimProfile profile;
        EXPECT_EQ(vornSim::LoadSimProfile(entry.path(), profile), "") << entry.path();
        // Loading is not enough: each shipped profile must also define at least one page.
        EXPECT_FALSE(profile.pages.empty()) << entry.path();
    }
    // Guards against the loop silently running over too few files.
    EXPECT_GE(found, 5);
}
