// Reading a trace back and turning it into a simulated controller profile.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "sim/SimProfile.h"
#include "trace/TraceProfile.h"
#include "trace/TraceReader.h"

using namespace vornTrace;
using nlohmann::json;

namespace {

// The smbios line mixes strings with an empty string, numbers and an unknown key, so that the
// reader's filtering can be checked.
const std::string kHeader =
    "# vorn-ulmar ec-trace 1\n"
    "# platform 27\n"
    "# product BARV3S.V1.07\n"
    "# smbios {\"system\":{\"product\":\"VORN-A3S-156\",\"serial\":\"\",\"version\":7},"
    "\"oem\":[\"barv3s.v1.07\",\"\",3],\"extra\":{\"a\":\"b\"}}\n"
    "# open 0\n";

// Appends "# end" so the trace counts as ended. ParseSimProfile must accept the result with an
// empty error string. notes is filled only when a pointer is passed.
json Converted(const std::string& body, std::vector<std::string>* notes = nullptr) {
    const ConvertedProfile converted = ConvertTrace(ParseTrace(kHeader + body + "# end\n"));
    if (notes)
        *notes = converted.notes;
    vornSim::SimProfile loaded;
    EXPECT_EQ(vornSim::ParseSimProfile(converted.json, loaded), "");
    return json::parse(converted.json);
}

json Registers(const json& profile, const std::string& command, const std::string& sub) {
    // A missing page gives a null json, which equals no register object.
    for (const json& page : profile["pages"])
        if (page["command"] == command && page["sub"] == sub)
            return page["registers"];
    return json();
}

// Matches by substring, so a test can name just the telling part of a note.
bool HasNote(const std::vector<std::string>& notes, const std::string& text) {
    for (const std::string& note : notes)
        if (note.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(TraceReader, HeaderLinesAndWhatIsSkipped) {
    const TraceRecord record = ParseTrace(
        kHeader +
        "10 io 0x6C out 0x10\r\n"
        "11 io 0x6D in 0x00 *101\n"
        "20 ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x57 status=done polls=2 took=5us later=1\n"
        "# dropped 7 lines\n"
        "21 ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x100 status=done polls=0 took=1us\n"
        "22 ec write cmd=0xA2 sub=0x01 wrote=0x14:0x01, read=- status=done polls=0 took=1us\n"
        "23 ec aux select=0x8A value=0x03 took=2us\n"
        "24 ec read cmd=0xB1 sub=0x03 wrote=- read=- status=maybe polls=0 took=1us\n"
        "25 ec read cmd=0xB1\n");
    EXPECT_TRUE(record.formatSeen);
    EXPECT_EQ(record.platform, 27);
    EXPECT_EQ(record.product, "BARV3S.V1.07");
    // Only strings smbios-table can write are kept.
    EXPECT_EQ(json::parse(record.smbios),
              json::parse(R"({"system":{"product":"VORN-A3S-156"},"oem":["barv3s.v1.07"]})"));
    EXPECT_EQ(record.dropped, 7u);
    EXPECT_FALSE(record.ended);
    ASSERT_EQ(record.transactions.size(), 2u);
    EXPECT_EQ(record.transactions[0].read, (std::vector<std::pair<uint8_t, uint8_t>>{{0x13, 0x57}}));
    EXPECT_EQ(record.transactions[0].polls, 2);
    EXPECT_EQ(record.transactions[0].startUs, 15u);
    EXPECT_EQ(record.transactions[1].op, ECTransaction::Op::Aux);
    EXPECT_EQ(record.badLines, 4u);
    EXPECT_EQ(record.firstBadLine, 10u);
}

TEST(TraceProfile, FirstReadValuesAndNothingTheTraceDidNotRead) {
    // For 0xA2/0x01 the first read of 0x14 gives 14, and the 0x0F seen after the write is ignored.
    // For 0xB1/0x03, 0x13 keeps the first 0x57 (87), not the later 0x58. Only two pages appear and
    // no faults.
    const json profile = Converted(
        "1 ec read cmd=0xA2 sub=0x01 wrote=- read=0x14:0x0E status=done polls=0 took=1us\n"
        "2 ec write cmd=0xA2 sub=0x01 wrote=0x14:0x0F,0x16:0x80 read=- status=done polls=0 took=1us\n"
        "3 ec read cmd=0xA2 sub=0x01 wrote=- read=0x14:0x0F,0x16:0x80 status=done polls=0 took=1us\n"
        "4 ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x57,0x14:0x00 status=done polls=3 took=1us\n"
        "5 ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x58 status=done polls=0 took=1us\n");
    // 0x16 was written before it was read: its value before is unknown.
    EXPECT_EQ(Registers(profile, "0xA2", "0x01"), json::parse(R"({"0x14": 14})"));
    EXPECT_EQ(Registers(profile, "0xB1", "0x03"), json::parse(R"({"0x13": 87, "0x14": 0})"));
    EXPECT_EQ(profile["pages"].size(), 2u);
    EXPECT_TRUE(profile["faults"].empty());
    EXPECT_EQ(profile["smbios"]["system"]["product"], "VORN-A3S-156");
}

TEST(TraceProfile, FaultsOnlyWherePageNeverWorked) {
    std::vector<std::string> notes;
    // 0xA1/0x02 only timed out and 0xA1/0x03 only failed, so each becomes a fault of that mode.
    // 0xB1/0x03 timed out once but also completed, so it gets no fault, only a note.
    const json profile = Converted(
        "1 ec read cmd=0xA1 sub=0x02 wrote=- read=- status=timeout polls=100 took=1us\n"
        "2 ec write cmd=0xA1 sub=0x03 wrote=0x14:0x01 read=- status=fail polls=1 took=1us\n"
        "3 ec read cmd=0xB1 sub=0x03 wrote=- read=- status=timeout polls=100 took=1us\n"
        "4 ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x57 status=done polls=0 took=1us\n",
        &notes);
    EXPECT_EQ(profile["faults"], json::parse(R"([
        {"command": "0xA1", "sub": "0x02", "mode": "timeout"},
        {"command": "0xA1", "sub": "0x03", "mode": "fail"}])"));
    EXPECT_TRUE(HasNote(notes, "page 0xB1/0x03 both completed and timed out"));
}

TEST(TraceProfile, BusDevicesTheirDataAndTheAuxByte) {
    // Status 0x13:0x01 marks a device as present. 0x16 (read) and 0x0B (written) are listed, in
    // sorted order even though 0x0B comes later in the trace, while 0x50 with status 0x00 is left
    // out. Bus and aux traffic create no pages.
    const json profile = Converted(
        "1 ec bus cmd=0xF1 sub=0x01 wrote=0x14:0x16,0x15:0x0C,0x16:0x0D,0x17:0x00 "
        "read=0x13:0x01,0x18:0x57,0x19:0x00 status=done polls=0 took=1us\n"
        "2 ec bus cmd=0xF1 sub=0x01 wrote=0x14:0x50,0x15:0x0C,0x16:0x00,0x17:0x00 read=0x13:0x00 "
        "status=done polls=0 took=1us\n"
        "3 ec bus cmd=0xF1 sub=0x01 wrote=0x14:0x0B,0x15:0x88,0x16:0x02,0x17:0x00,0x18:0x2A "
        "read=0x13:0x01 status=done polls=0 took=1us\n"
        "4 ec bus cmd=0xF1 sub=0x01 wrote=0x14:0x0B,0x15:0x08,0x16:0x02,0x17:0x00 "
        "read=0x13:0x01,0x18:0x2A status=done polls=0 took=1us\n"
        "5 ec aux select=0x8A value=0x03 took=1us\n");
    EXPECT_EQ(profile["bus"]["devices"], json::parse(R"(["0x0B", "0x16"])"));
    // 0x0B/0x02 was written before it was read back.
    EXPECT_EQ(profile["bus"]["data"],
              json::parse(R"([{"first": "0x16", "second": "0x0D", "bytes": [87, 0]}])"));
    EXPECT_EQ(profile["aux"], json::parse(R"({"0x8A": "0x03"})"));
    EXPECT_TRUE(profile["pages"].empty());
}

std::vector<std::string> Uncovered(int platform, const std::string& body) {
    // The header's platform 27 is overridden; no "# end" is appended, and the function count is
    // discarded.
    TraceRecord record = ParseTrace(kHeader + body);
    record.platform = platform;
    size_t functions = 0;
    return UncoveredFunctions(record, functions);
}

bool Lists(const std::vector<std::string>& lines, const std::string& start) {
    // rfind with position 0 succeeds only when line starts with start.
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

TEST(TraceProfile, CoverageOfTheDetectedProduct) {
    // This read covers registers 0x13 and 0x14 of page 0xB1/0x03 only. It also serves as the
    // remain-percent source of the single battery on platform 26.
    const std::string remain =
        "1 ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x57,0x14:0x00 status=done polls=0 took=1us\n";
    // Arvel 3S: two batteries; a read covers a function only with its register.
    const auto arvel3s = Uncovered(27, remain);
    // On 27, register 0x13 covers battery 1's remain percent. Battery 2 uses page 0xB2/0x03, and
    // Call46 needs register 0x17 of the same page, so both stay listed.
    EXPECT_FALSE(Lists(arvel3s, "GetBatteryRemainPercent (39) battery 1"));
    EXPECT_TRUE(Lists(arvel3s, "GetBatteryRemainPercent (39) battery 2: page 0xB2/0x03 register 0x13"));
    EXPECT_TRUE(Lists(arvel3s, "Call46 (46) battery 1: page 0xB1/0x03 register 0x17"));
    EXPECT_TRUE(Lists(arvel3s, "GetECVersion (55): page 0xA1/0x02"));
    // Farsel 3N has one battery; PLM-1R refuses the reading light without traffic.
    EXPECT_FALSE(Lists(Uncovered(26, remain), "GetBatteryRemainPercent (39) battery 2"));
    EXPECT_TRUE(Lists(Uncovered(26, ""), "GetBatteryRemainPercent (39): page 0xB1/0x03"));
    // Platform 20 never lists GetReadingLight, even with no traffic, but does list
    // GetPowerSupplyModel.
    const auto plm1r = Uncovered(20, "");
    EXPECT_FALSE(Lists(plm1r, "GetReadingLight (50)"));
    EXPECT_TRUE(Lists(plm1r, "GetPowerSupplyModel (4004)"));
    // A page that failed is covered: the profile carries the fault.
    EXPECT_FALSE(Lists(Uncovered(27, "1 ec read cmd=0xA1 sub=0x02 wrote=- read=- status=fail polls=1 took=1us\n"),
                       "GetECVersion (55)"));
    // An aux read of 0x8A covers Call53 on platform 13; without it, Call53 is listed with that
    // status byte.
    EXPECT_FALSE(Lists(Uncovered(13, "1 ec aux select=0x8A value=0x01 took=1us\n"), "Call53 (53)"));
    EXPECT_TRUE(Lists(Uncovered(13, ""), "Call53 (53): status byte 0x8A"));
}

TEST(TraceProfile, NotesAboutAnIncompleteTrace) {
    // The trace lacks header, SMBIOS line and "# end", and its one transaction is unfinished. Each
    // gap gets its own note, yet the profile must still load.
    const ConvertedProfile converted = ConvertTrace(ParseTrace(
        "5 ec read cmd=0xB1 sub=0x03 wrote=- read=- status=unfinished polls=3 took=1us\n"));
    EXPECT_TRUE(HasNote(converted.notes, "no trace header"));
    EXPECT_TRUE(HasNote(converted.notes, "no SMBIOS identity"));
    EXPECT_TRUE(HasNote(converted.notes, "does not end cleanly"));
    EXPECT_TRUE(HasNote(converted.notes, "never started or never finished, left out: 1"));
    vornSim::SimProfile loaded;
    EXPECT_EQ(vornSim::ParseSimProfile(converted.json, loaded), "");
}

}  // namespace
