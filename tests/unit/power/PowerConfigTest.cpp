// The UPower editor: which lines change, which stay, and when a pass is
// abandoned without touching the file.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "linux/PowerConfig.h"
#include "TempRoot.h"

using powertest::readFile;
using powertest::TempRoot;
using powertest::writeFile;
using vornLinux::PowerConfig;
using vornLinux::PowerUpdate;
using vornServer::mqCmdType;

namespace {

// Splits on '\n' with getline, so a final newline adds no empty last line, and a '\r' before a
// newline stays at the end of its line, as in the fixture's "PercentageLow=10\r".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The text the editor must produce: every input line in its place, ended by a
// newline, with the lines at the given indexes replaced.
std::string expectedText(const std::string& input, const std::map<size_t, std::string>& replaced) {
    std::string out;
    const std::vector<std::string> lines = splitLines(input);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto found = replaced.find(i);
        // Every line gets "\n" back, the last one included, so the expected text always ends in a
        // newline. A replaced line loses any '\r' it had: in LowOnUPowerLayout the old
        // "PercentageLow=10\r" is expected as "PercentageLow=20" with a bare newline.
        out += (found == replaced.end() ? lines[i] : found->second) + "\n";
    }
    return out;
}

// Returns the index of the first line equal to the given text, byte for byte. A line that is not
// there records a non-fatal failure and returns lines.size(). expectedText never reaches that
// index, so that replacement is left out.
size_t lineIndex(const std::string& input, const std::string& line) {
    const std::vector<std::string> lines = splitLines(input);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) return i;
    }
    ADD_FAILURE() << "no line " << line;
    return lines.size();
}

// Reads the UPower fixture from the directory named by the VORN_FIXTURE_DIR macro, and reads the
// file again on each call.
std::string fixtureText() { return readFile(std::string(VORN_FIXTURE_DIR) + "/upower/UPower.conf"); }

// One table row holds the starting file text, the command and value handed to updateConfig, and
// the PowerUpdate that must come back. Keys of replacements are exact old lines, '\r' included,
// and name becomes the gtest case name.
struct EditCase {
    const char* name;
    std::string input;
    mqCmdType cmd;
    int value;
    PowerUpdate result;
    // old line -> new line; empty when the file must stay byte for byte.
    std::map<std::string, std::string> replacements;
};

// Builds a short file with the four keys in a fixed order, after a commented-out PercentageLow
// line that no case expects to change. The arguments are pasted in verbatim, so rows can feed "
// 20", "abc" or an over-long number straight to the parser.
std::string small(const std::string& low, const std::string& critical, const std::string& action,
                  const std::string& what) {
    return "[UPower]\n# PercentageLow=1\nUsePercentageForPolicy=true\nPercentageLow=" + low +
           "\nPercentageCritical=" + critical + "\nPercentageAction=" + action +
           "\nCriticalPowerAction=" + what + "\n";
}

// A critical request of N is expected to write PercentageCritical=N+1, PercentageAction=N and
// CriticalPowerAction=Hibernate, each only where the line differs. With PercentageLow=20, N=18
// gives 19 and 18 and passes, while N=19 gives a critical of 20, not below low, and fails.
// N=2147483647 fails because N+1 does not fit an int. Every Failed row expects the file unchanged,
// even when a key read earlier in the pass could have been written.
std::vector<EditCase> editCases() {
    const std::string fixture = fixtureText();
    // A key that already holds 0 keeps it: a low request then writes nothing and fails, while a
    // critical request still writes its other keys and reports PartlyRewritten, as a file missing
    // one critical key does. Only exact "PercentageLow=" lines count, so the lowercase, spaced,
    // commented and bracketed spellings are copied through. cmdPowerOff copies the file untouched
    // and reports NotRewritten.
    return {
        {"LowOnUPowerLayout", fixture, vornServer::cmdLowComputerPower, 20, PowerUpdate::Rewritten,
         {{"PercentageLow=10\r", "PercentageLow=20"}}},
        {"CriticalOnUPowerLayout", fixture, vornServer::cmdCriticalComputerPower, 5, PowerUpdate::Rewritten,
         {{"PercentageCritical=5", "PercentageCritical=6"},
          {"PercentageAction=2", "PercentageAction=5"},
          {"CriticalPowerAction=HybridSleep", "CriticalPowerAction=Hibernate"}}},
        {"LowUnchanged", small("20", "5", "2", "PowerOff"), vornServer::cmdLowComputerPower, 20,
         PowerUpdate::NotRewritten, {}},
        {"LowUnchangedAfterBlank", small(" 20", "5", "2", "PowerOff"), vornServer::cmdLowComputerPower, 20,
         PowerUpdate::NotRewritten, {}},
        // A threshold holding 0 stays 0, and the request is not carried out.
        {"LowZero", small("0", "5", "2", "PowerOff"), vornServer::cmdLowComputerPower, 20, PowerUpdate::Failed,
         {}},
        {"CriticalZeroActionKeptOthersWritten", small("20", "8", "0", "PowerOff"),
         vornServer::cmdCriticalComputerPower, 5, PowerUpdate::PartlyRewritten,
         {{"PercentageCritical=8", "PercentageCritical=6"},
          {"CriticalPowerAction=PowerOff", "CriticalPowerAction=Hibernate"}}},
        // A key already at its value stays; the others are still written.
        {"CriticalActionAlreadySet", small("20", "3", "5", "PowerOff"), vornServer::cmdCriticalComputerPower, 5,
         PowerUpdate::Rewritten,
         {{"PercentageCritical=3", "PercentageCritical=6"},
          {"CriticalPowerAction=PowerOff", "CriticalPowerAction=Hibernate"}}},
        {"CriticalPercentageAlreadySet", small("20", "6", "2", "PowerOff"), vornServer::cmdCriticalComputerPower,
         5, PowerUpdate::Rewritten,
         {{"PercentageAction=2", "PercentageAction=5"},
          {"CriticalPowerAction=PowerOff", "CriticalPowerAction=Hibernate"}}},
        {"CriticalAllAlreadySet", small("20", "6", "5", "Hibernate"), vornServer::cmdCriticalComputerPower, 5,
         PowerUpdate::NotRewritten, {}},
        {"CriticalMissingKeyOthersWritten",
         "[UPower]\nPercentageLow=20\nPercentageAction=2\nCriticalPowerAction=PowerOff\n",
         vornServer::cmdCriticalComputerPower, 5, PowerUpdate::PartlyRewritten,
         {{"PercentageAction=2", "PercentageAction=5"},
          {"CriticalPowerAction=PowerOff", "CriticalPowerAction=Hibernate"}}},
        // Percentages above 100, or out of UPower's descending order, are
        // refused: UPower would ignore them.
        {"LowAbove100", small("20", "5", "2", "PowerOff"), vornServer::cmdLowComputerPower, 101,
         PowerUpdate::Failed, {}},
        {"LowAt100", small("20", "5", "2", "PowerOff"), vornServer::cmdLowComputerPower, 100,
         PowerUpdate::Rewritten, {{"PercentageLow=20", "PercentageLow=100"}}},
        {"CriticalPercentageWouldExceed100", small("100", "5", "2", "PowerOff"),
         vornServer::cmdCriticalComputerPower, 99, PowerUpdate::Failed, {}},
        {"LowNotAboveCritical", small("20", "5", "2", "PowerOff"), vornServer::cmdLowComputerPower, 5,
         PowerUpdate::Failed, {}},
        {"CriticalNotBelowLow", small("20", "5", "2", "PowerOff"), vornServer::cmdCriticalComputerPower, 19,
         PowerUpdate::Failed, {}},
        {"CriticalJustBelowLow", small("20", "5", "2", "PowerOff"), vornServer::cmdCriticalComputerPower, 18,
         PowerUpdate::Rewritten,
         {{"PercentageCritical=5", "PercentageCritical=19"},
          {"PercentageAction=2", "PercentageAction=18"},
          {"CriticalPowerAction=PowerOff", "CriticalPowerAction=Hibernate"}}},
        {"CriticalLeavesLowAlone", small("20", "9", "7", "Hibernate"), vornServer::cmdCriticalComputerPower, 5,
         PowerUpdate::Rewritten,
         {{"PercentageCritical=9", "PercentageCritical=6"}, {"PercentageAction=7", "PercentageAction=5"}}},
        {"LowNotANumber", small("abc", "5", "2", "PowerOff"), vornServer::cmdLowComputerPower, 20,
         PowerUpdate::Failed, {}},
        {"LowOutOfRange", small("99999999999", "5", "2", "PowerOff"), vornServer::cmdLowComputerPower, 20,
         PowerUpdate::Failed, {}},
        {"CriticalNotANumberAfterChange", small("20", "9", "x7", "PowerOff"),
         vornServer::cmdCriticalComputerPower, 5, PowerUpdate::Failed, {}},
        {"CriticalRequestTooLarge", small("20", "9", "7", "PowerOff"), vornServer::cmdCriticalComputerPower,
         2147483647, PowerUpdate::Failed, {}},
        {"OtherCommandCopiesAll", fixture, vornServer::cmdPowerOff, 20, PowerUpdate::NotRewritten, {}},
        {"UnknownSpellingsCopied",
         "percentagelow=10\nPercentageLow =10\n#PercentageLow=10\n[PercentageLow=10]\nPercentageLow=10\n",
         vornServer::cmdLowComputerPower, 30, PowerUpdate::Rewritten, {{"PercentageLow=10", "PercentageLow=30"}}},
    };
}

class PowerConfigEdit : public ::testing::TestWithParam<EditCase> {};

// Writes the row's input under a fresh TempRoot before PowerConfig is made and updateConfig runs,
// so each row starts from its own file. The file is checked afterwards whether the call succeeded
// or not.
TEST_P(PowerConfigEdit, ChangesOnlyTheNamedLines) {
    const EditCase& c = GetParam();
    TempRoot root;
    writeFile(root.configFile(), c.input);
    PowerConfig power;

    EXPECT_EQ(power.updateConfig(c.cmd, c.value), c.result);

    // Every Failed and NotRewritten row takes this branch: the file must equal the input exactly.
    if (c.replacements.empty()) {
        EXPECT_EQ(readFile(root.configFile()), c.input);
        return;
    }
    std::map<size_t, std::string> byIndex;
    // Old lines become indexes in the input so expectedText can swap them in place. Old lines in
    // one row must differ, because the map keeps only one entry per key.
    for (const auto& [oldLine, newLine] : c.replacements) byIndex[lineIndex(c.input, oldLine)] = newLine;
    EXPECT_EQ(readFile(root.configFile()), expectedText(c.input, byIndex));
}

// The fourth argument names each generated test after its row, so a failing row shows up as
// Cases/PowerConfigEdit.ChangesOnlyTheNamedLines/LowZero.
INSTANTIATE_TEST_SUITE_P(Cases, PowerConfigEdit, ::testing::ValuesIn(editCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first call moves the fixture's PercentageLow from 10 to 20. The second call finds 20 already
// in place, reports NotRewritten and leaves the file as the first call wrote it.
TEST(PowerConfig, SameRequestTwiceRewritesOnce) {
    TempRoot root;
    writeFile(root.configFile(), fixtureText());
    PowerConfig power;
    ASSERT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 20), PowerUpdate::Rewritten);
    const std::string afterFirst = readFile(root.configFile());
    EXPECT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 20), PowerUpdate::NotRewritten);
    EXPECT_EQ(readFile(root.configFile()), afterFirst);
}

// checkConfig returns false when the value is already present. The later updateConfig with 25 must
// still change only PercentageLow, so nothing gathered by the first pass may reach the second
// file.
TEST(PowerConfig, AbandonedPassLeavesNothingForTheNext) {
    TempRoot root;
    const std::string input = small("20", "5", "2", "PowerOff");
    writeFile(root.configFile(), input);
    PowerConfig power;
    EXPECT_FALSE(power.checkConfig(vornServer::cmdLowComputerPower, 20));
    ASSERT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 25), PowerUpdate::Rewritten);
    EXPECT_EQ(readFile(root.configFile()),
              expectedText(input, {{lineIndex(input, "PercentageLow=20"), "PercentageLow=25"}}));
}

// Without a config file under the root the request fails, and the editor does not create a file.
TEST(PowerConfig, MissingFileIsNotCreated) {
    TempRoot root;
    PowerConfig power;
    EXPECT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 20), PowerUpdate::Failed);
    EXPECT_FALSE(std::filesystem::exists(root.configFile()));
}

// checkCapacity judges one parsed item against the request, and text() shows what that step added.
// A differing value writes the key line, and an equal value or a 0 adds nothing. An empty or "-"
// value is PowerConfigInvalid, while "20%" is accepted and replaced by 30.
TEST(PowerConfig, CheckCapacityStatuses) {
    struct Row {
        const char* value;
        int requested;
        vornLinux::PowerConfigStatus status;
        const char* written;
    };
    const Row rows[] = {
        {"10", 20, vornLinux::PowerConfigSaved, "PercentageLow=20\n"},
        {"20", 20, vornLinux::PowerConfigNotChanged, ""},
        {"0", 20, vornLinux::PowerConfigZero, ""},
        {"20%", 30, vornLinux::PowerConfigSaved, "PercentageLow=30\n"},
        {"", 20, vornLinux::PowerConfigInvalid, ""},
        {"-", 20, vornLinux::PowerConfigInvalid, ""},
    };
    for (const Row& row : rows) {
        PowerConfig power;
        TempRoot root;  // an empty pass first, so content starts empty
        power.checkConfig(vornServer::cmdLowComputerPower, 1);
        vornServer::KeyValueItem item;
        item.id = vornServer::keyPercentageLow;
        item.key = "PercentageLow";
        item.value = row.value;
        EXPECT_EQ(power.checkCapacity(&item, row.requested), row.status) << row.value;
        EXPECT_EQ(power.text(), row.written) << row.value;
    }
}

}  // namespace
