/*
 * Checks CECUtility's mailbox exchange with the embedded controller against simulated ports. A
 * read writes the command to register 0x10, the sub-command to 0x11 and 0x10 to 0x12, waits
 * through status reads for the controller to finish, then reads the result registers. A write puts
 * its data registers first and 0x30 into 0x12 last. The constructor's platform chooses the port
 * pair; IndexPort and DataPort are static and follow the latest construction. Profile faults keep
 * the controller busy, stop it from finishing or make it report failure, to test the wait and that
 * failed calls leave outputs alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "sdk/core/CAPICommandData.h"
#include "sdk/ec/CECUtility.h"
#include "server/log/Log.h"
#include "SimulatedPorts.h"

using vornAPI::CECUtility;

namespace {

// No profile register here holds this sentinel, so finding it afterwards shows an output was never
// written.
constexpr uint64_t Untouched = 0xDEADBEEF;

// Command 0xB1/0x03 holds 0x34 at 0x15 and 0x12 at 0x16; 0xA1/0x02 counts
// 0x13 upwards so that block reads show which register went where.
const char* const WordProfile = R"({
  "pages": [
    {"command": "0xB1", "sub": "0x03", "registers": {"0x15": "0x34", "0x16": "0x12"}},
    {"command": "0xA1", "sub": "0x02", "registers": {
      "0x13": 1, "0x14": 2, "0x15": 3, "0x16": 4, "0x17": 5, "0x18": 6, "0x19": 7, "0x1A": 8,
      "0x1B": 9, "0x1C": 10, "0x1D": 11, "0x1E": 12, "0x1F": 13, "0x20": 14, "0x21": 15,
      "0x22": 16, "0x23": 17, "0x24": 18}}
  ]})";

}  // namespace

// Parameters are the platform number, then the index port and data port it must select.
class PortPairTest : public SimulatedPorts,
                     public ::testing::WithParamInterface<std::tuple<int, uint16_t, uint16_t>> {};

TEST_P(PortPairTest, PlatformSelectsPortsUsedByTheTransaction) {
    const auto [platform, index, data] = GetParam();
    auto& controller = Open(WordProfile);
    // A construction for another platform first, so the pair must really change.
    CECUtility other(static_cast<vornAPI::vornPlatform>(index == 0x6C ? 12 : 27));
    CECUtility ec(static_cast<vornAPI::vornPlatform>(platform));
    EXPECT_EQ(CECUtility::IndexPort(), index);
    EXPECT_EQ(CECUtility::DataPort(), data);

    uint64_t value = Untouched;
    ASSERT_EQ(ec.ReadByte(0xB1, 0x03, 0x15, &value), CECUtility::ECSuccess);
    EXPECT_EQ(value, 0x34u);
    // Every port access during the read must go to the selected pair, not only the first ones.
    for (const auto& event : controller.Events())
        EXPECT_TRUE(event.port == index || event.port == data) << "port " << event.port;
}

INSTANTIATE_TEST_SUITE_P(Platforms, PortPairTest,
                         ::testing::Values(std::make_tuple(27, 0x6C, 0x6D), std::make_tuple(26, 0x280, 0x281),
                                           std::make_tuple(12, 0x280, 0x281), std::make_tuple(13, 0x280, 0x281),
                                           std::make_tuple(10, 0x280, 0x281)));

using MailboxReadTest = SimulatedPorts;

// Register 0x15 holds 0x34 and 0x16 holds 0x12. ReadWord takes 0x15 as the low byte, giving
// 0x1234; ReadWordBigEndian takes it as the high byte, giving 0x3412; ReadByte reads 0x15 alone.
TEST_F(MailboxReadTest, WordOrders) {
    Open(WordProfile);
    CECUtility ec(vornAPI::PlatformArvel);
    struct Case {
        const char* name;
        uint32_t (CECUtility::*read)(uint8_t, uint8_t, uint8_t, uint64_t*);
        uint64_t expected;
    } const cases[] = {
        {"byte", &CECUtility::ReadByte, 0x34},
        {"word, low byte first", &CECUtility::ReadWord, 0x1234},
        {"word, high byte first", &CECUtility::ReadWordBigEndian, 0x3412},
    };
    for (const auto& c : cases) {
        uint64_t value = Untouched;
        EXPECT_EQ((ec.*c.read)(0xB1, 0x03, 0x15, &value), CECUtility::ECSuccess) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST_F(MailboxReadTest, ReadStartsWithCommandSubCommandAndReadTrigger) {
    auto& controller = Open(WordProfile);
    CECUtility ec(vornAPI::PlatformArvel);
    uint64_t value = 0;
    ASSERT_EQ(ec.ReadWord(0xB1, 0x03, 0x15, &value), CECUtility::ECSuccess);
    // A read writes no register index; only the command, the sub-command and the 0x10 trigger go
    // out, and the word comes from 0x15 and then 0x16.
    const std::vector<std::pair<int, int>> expectedWrites = {{0x10, 0xB1}, {0x11, 0x03}, {0x12, 0x10}};
    EXPECT_EQ(RegistersWritten(controller, 0x280, 0x281), expectedWrites);
    EXPECT_EQ(RegistersRead(controller, 0x280, 0x281), (std::vector<int>{0x15, 0x16}));
}

// Each ReadResults form reads its count of registers upward from 0x13, which holds 1 in the
// profile, so element i gets i + 1; elements past the count keep the sentinel.
TEST_F(MailboxReadTest, BlockReadsFillElementsInRegisterOrder) {
    auto& controller = Open(WordProfile);
    CECUtility ec(vornAPI::PlatformArvel);
    struct Case {
        const char* name;
        int count;
        uint32_t (CECUtility::*read)(uint8_t, uint8_t, uint64_t*);
    } const cases[] = {
        {"7 results", 7, &CECUtility::ReadResults7},
        {"13 results", 13, &CECUtility::ReadResults13},
        {"17 results", 17, &CECUtility::ReadResults17},
    };
    for (const auto& c : cases) {
        std::array<uint64_t, 18> out;
        out.fill(Untouched);
        controller.ClearEvents();
        ASSERT_EQ((ec.*c.read)(0xA1, 0x02, out.data()), CECUtility::ECSuccess) << c.name;
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(out[i], i < c.count ? uint64_t(i + 1) : Untouched) << c.name << " element " << i;
        // The number of registers read must equal the count, so none is read twice or past the
        // block.
        EXPECT_EQ(RegistersRead(controller, 0x280, 0x281).size(), size_t(c.count)) << c.name;
    }
}

TEST_F(MailboxReadTest, ReadBlockFromAnyRegisterAndNothingBelowOne) {
    auto& controller = Open(WordProfile);
    CECUtility ec(vornAPI::PlatformArvel);
    std::array<uint64_t, 3> out{Untouched, Untouched, Untouched};
    // Starting at 0x15 with a count of 2 gives the stored values 3 and 4.
    ASSERT_EQ(ec.ReadBlock(0xA1, 0x02, 0x15, out.data(), 2), CECUtility::ECSuccess);
    EXPECT_EQ(out, (std::array<uint64_t, 3>{3, 4, Untouched}));

    // A count of zero or below returns success without reading any register.
    for (int count : {0, -1}) {
        controller.ClearEvents();
        EXPECT_EQ(ec.ReadBlock(0xA1, 0x02, 0x13, out.data(), count), CECUtility::ECSuccess);
        EXPECT_TRUE(RegistersRead(controller, 0x280, 0x281).empty()) << count;
    }
}

// The completion wait against controllers that finish late, fail or never
// finish. The first status read is not a poll; polls come after a 1 ms sleep.
struct WaitCase {
    const char* name;
    const char* fault;  // faults entry for 0xB1/0x03, empty for none
    bool succeeds;
    // This count includes the first status read, which is not a poll.
    uint32_t statusReads;
    // Whether the failure message must appear in the log.
    bool failLogged;
};

class CheckECFinishTest : public SimulatedPorts, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(CheckECFinishTest, OutcomeStatusReadsAndLog) {
    const WaitCase& c = GetParam();
    // Register 0x15 holds 7, and the case's fault for 0xB1/0x03 is added when there is one.
    std::string profile = R"({"pages": [{"command": "0xB1", "sub": "0x03", "registers": {"0x15": 7}}])";
    if (*c.fault)
        profile += std::string(R"(, "faults": [{"command": "0xB1", "sub": "0x03", )") + c.fault + "}]";
    profile += "}";
    auto& controller = Open(profile);

    // The file name carries the process id so concurrent test processes do not share it, and any
    // old file is removed so only this run's output is read.
    const std::string logPath = ::testing::TempDir() + "ec_wait_" + std::to_string(getpid()) + ".log";
    std::remove(logPath.c_str());
    vornLog::initLog(logPath, vornLog::debug);
    uint64_t value = Untouched;
    uint32_t result;
    {
        // The object lives only inside this block, so it is gone before the log is shut down and
        // read.
        CECUtility ec(vornAPI::PlatformArvel);
        result = ec.ReadByte(0xB1, 0x03, 0x15, &value);
    }
    vornLog::shutdownLog();
    std::stringstream log;
    log << std::ifstream(logPath).rdbuf();

    EXPECT_EQ(result, c.succeeds ? CECUtility::ECSuccess : CECUtility::ECFailure);
    // On failure the output must still hold the sentinel.
    EXPECT_EQ(value, c.succeeds ? 7u : Untouched);
    EXPECT_EQ(controller.StatusReads(), c.statusReads);
    EXPECT_EQ(log.str().find("EC return F8_Conf_Fail") != std::string::npos, c.failLogged) << log.str();
    if (!c.succeeds) {
        EXPECT_TRUE(RegistersRead(controller, 0x280, 0x281).empty()) << "no result register after a failed wait";
    }
}

// The wait allows at most 101 status reads: the first read plus 100 polls. A controller done at
// read 100 succeeds. One that first reports done at read 101 still fails, and so does one that
// never finishes. A reported failure stops after the second read and logs the failure message,
// which a plain timeout does not.
INSTANTIATE_TEST_SUITE_P(
    Controllers, CheckECFinishTest,
    ::testing::Values(WaitCase{"DoneOnFirstRead", "", true, 1, false},
                      WaitCase{"DoneOnSecondRead", R"("mode": "busy", "reads": 2)", true, 2, false},
                      WaitCase{"DoneOnPoll99", R"("mode": "busy", "reads": 100)", true, 100, false},
                      WaitCase{"DoneFirstOnPoll100", R"("mode": "busy", "reads": 101)", false, 101, false},
                      WaitCase{"NeverDone", R"("mode": "timeout")", false, 101, false},
                      WaitCase{"FailedBit", R"("mode": "fail")", false, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A timeout fault on 0xA1/0x02 must leave every element of a block read and the word of a word
// read untouched, here on the 0x6C/0x6D platform.
TEST_F(CheckECFinishTest, FailedWaitLeavesEveryOutputUntouched) {
    Open(R"({"faults": [{"command": "0xA1", "sub": "0x02", "mode": "timeout"}]})");
    CECUtility ec(vornAPI::PlatformArvel3S);
    std::array<uint64_t, 17> block;
    block.fill(Untouched);
    EXPECT_EQ(ec.ReadResults17(0xA1, 0x02, block.data()), CECUtility::ECFailure);
    for (uint64_t v : block)
        EXPECT_EQ(v, Untouched);
    uint64_t word = Untouched;
    EXPECT_EQ(ec.ReadWord(0xA1, 0x02, 0x13, &word), CECUtility::ECFailure);
    EXPECT_EQ(word, Untouched);
}

using MailboxWriteTest = SimulatedPorts;

TEST_F(MailboxWriteTest, RecordWritesPutValuesIntoNamedRegisters) {
    // An empty profile is enough, since writes need no stored pages.
    auto& controller = Open("{}");
    CECUtility ec(vornAPI::PlatformArvel);
    struct Case {
        const char* name;
        uint32_t (*write)(CECUtility&, const vornAPI::CAPIECCommandData&);
        uint64_t value;
        std::vector<std::pair<int, int>> expected;
    };
    // WriteByte sends only the low 8 bits, so 0x1F5 goes out as 0xF5. WriteWord puts the high byte
    // 0x12 into the first register and 0x34 into 0x15. WriteTriple writes all three index and
    // value pairs, with the third value cut to its low byte 0x0C. Every write ends with 0x30 in
    // register 0x12.
    const Case cases[] = {
        {"byte sends the low 8 bits",
         [](CECUtility& e, const vornAPI::CAPIECCommandData& r) { return e.WriteByte(r); }, 0x1F5,
         {{0x10, 0xC0}, {0x11, 0x01}, {0x14, 0xF5}, {0x12, 0x30}}},
        {"word sends the high byte first",
         [](CECUtility& e, const vornAPI::CAPIECCommandData& r) { return e.WriteWord(r); }, 0x1234,
         {{0x10, 0xC0}, {0x11, 0x01}, {0x14, 0x12}, {0x15, 0x34}, {0x12, 0x30}}},
        {"triple writes three registers",
         [](CECUtility& e, const vornAPI::CAPIECCommandData& r) { return e.WriteTriple(r); }, 0x0A,
         {{0x10, 0xC0}, {0x11, 0x01}, {0x14, 0x0A}, {0x15, 0x0B}, {0x16, 0x10C & 0xFF}, {0x12, 0x30}}},
    };
    for (const auto& c : cases) {
        // The second and third pairs are filled for every case, so WriteByte and WriteWord are
        // also checked not to send dataValue2 or dataValue3.
        vornAPI::CAPIECCommandData record;
        record.command = 0xC0;
        record.subCommand = 0x01;
        record.dataIndex = 0x14;
        record.dataValue = c.value;
        record.dataIndex2 = 0x15;
        record.dataValue2 = 0x0B;
        record.dataIndex3 = 0x16;
        record.dataValue3 = 0x10C;
        controller.ClearEvents();
        EXPECT_EQ(c.write(ec, record), CECUtility::ECSuccess) << c.name;
        EXPECT_EQ(RegistersWritten(controller, 0x280, 0x281), c.expected) << c.name;
    }
}

// The simulated controller keeps written registers, so a word written high byte first reads back
// as 0xA55A through ReadWordBigEndian.
TEST_F(MailboxWriteTest, WrittenWordReadsBack) {
    Open("{}");
    CECUtility ec(vornAPI::PlatformArvel3S);
    vornAPI::CAPIECCommandData record;
    record.command = 0xB1;
    record.subCommand = 0x63;
    record.dataIndex = 0x14;
    record.dataValue = 0xA55A;
    ASSERT_EQ(ec.WriteWord(record), CECUtility::ECSuccess);
    uint64_t value = 0;
    ASSERT_EQ(ec.ReadWordBigEndian(0xB1, 0x63, 0x14, &value), CECUtility::ECSuccess);
    EXPECT_EQ(value, 0xA55Au);
}

// A fail fault on this command makes every write form report failure.
TEST_F(MailboxWriteTest, FailedWriteReportsFailure) {
    Open(R"({"faults": [{"command": "0xA2", "sub": "0x01", "mode": "fail"}]})");
    CECUtility ec(vornAPI::PlatformArvel);
    vornAPI::CAPIECCommandData record;
    record.command = 0xA2;
    record.subCommand = 0x01;
    record.dataIndex = 0x16;
    record.dataValue = 0x80;
    EXPECT_EQ(ec.WriteByte(record), CECUtility::ECFailure);
    EXPECT_EQ(ec.WriteWord(record), CECUtility::ECFailure);
    EXPECT_EQ(ec.WriteTriple(record), CECUtility::ECFailure);
}
