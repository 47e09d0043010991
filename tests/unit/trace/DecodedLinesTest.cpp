// The tracer between the port layer and the simulated controller: the
// decoded line of every kind of mailbox transaction as CECUtility makes it,
// and the port lines that show every access.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/ec/CECUtility.h"
#include "sdk/ec/PortAccess.h"
#include "sim/SimPortBackend.h"

using vornAPI::CECUtility;

namespace {

// A battery page, a switch page, the second pair's status byte, a failing,
// a timing-out and a slow page, and one bus device with data.
const char* const Profile = R"({
  "pages": [
    {"command": "0xB1", "sub": "0x03", "registers": {"0x13": 87, "0x14": 0}},
    {"command": "0xA2", "sub": "0x01", "registers": {"0x14": 14}}],
  "aux": {"0x8A": "0x03"},
  "faults": [
    {"command": "0xA1", "sub": "0x02", "mode": "timeout"},
    {"command": "0xA1", "sub": "0x03", "mode": "fail"},
    {"command": "0xA1", "sub": "0x04", "mode": "busy", "reads": 5}],
  "bus": {"devices": ["0x16"], "data": [{"first": "0x16", "second": "0x0D", "bytes": [87, 0]}]}})";

// Returns the whole file as text; an unopenable path gives "".
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on newlines. A last line without a newline is still kept, and no empty entry follows a
// final newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The decoded lines without their time and duration.
std::vector<std::string> Decoded(const std::string& text) {
    std::vector<std::string> decoded;
    for (const std::string& line : Lines(text)) {
        // Header lines (starting with '#') and port lines have no " ec ", so only decoded
        // transaction lines pass. "12 ec read ... polls=0 took=3us" becomes "ec read ... polls=0".
        const size_t ec = line.find(" ec ");
        if (line.empty() || line[0] == '#' || ec == std::string::npos)
            continue;
        std::string body = line.substr(ec + 1);
        // With no " took=" rfind gives npos, and substr(0, npos) keeps the whole body.
        body = body.substr(0, body.rfind(" took="));
        decoded.push_back(body);
    }
    return decoded;
}

class TracedPorts : public ::testing::Test {
protected:
    void SetUp() override {
        // Each SetUp gets file names from the process id and a rising counter. The loop test,
        // which calls SetUp once per case, therefore never reuses a profile or trace file.
        const std::string base = ::testing::TempDir() + "trace_" + std::to_string(getpid()) + "_" +
                                 std::to_string(++serial);
        profilePath = base + ".json";
        tracePath = base + ".trace";
        std::ofstream(profilePath) << Profile;
        // Both variables are set before OpenPortAccess, which is expected to open the simulated
        // controller with this profile and trace to this file.
        setenv("VORN_ULMAR_EC", profilePath.c_str(), 1);
        setenv("VORN_ULMAR_EC_TRACE", tracePath.c_str(), 1);
        ASSERT_EQ(vornAPI::OpenPortAccess(), 0);
        controller = vornSim::ActiveSimController();
        ASSERT_NE(controller, nullptr);
        // Recording keeps every port access so Events() can be compared with the trace's port
        // lines.
        controller->SetRecording(true);
    }
    void TearDown() override {
        vornAPI::ClosePortAccess();
        unsetenv("VORN_ULMAR_EC");
        unsetenv("VORN_ULMAR_EC_TRACE");
    }
    // Closes the ports (which completes the trace) and returns the file.
    std::string Finish() {
        // The recorded events are copied out before the ports are closed; controller is not used
        // after that.
        events = controller->Events();
        vornAPI::ClosePortAccess();
        return ReadFile(tracePath);
    }

    // A static inline counter shared by all fixture instances, increased on every SetUp.
    static inline int serial = 0;
    std::string profilePath;
    std::string tracePath;
    vornSim::SimController* controller = nullptr;
    std::vector<vornSim::PortEvent> events;
};

// platform is a plain number cast to vornPlatform when the case runs. lines holds the decoded
// lines the trace must contain, in order.
struct OperationCase {
    const char* name;
    int platform;
    std::function<void(CECUtility&)> run;
    std::vector<std::string> lines;
};

// The expected values come from Profile. Register 0x13 of page 0xB1/0x03 is 87, printed 0x57, and
// 0x14 of 0xA2/0x01 is 14, printed 0x0E. Word 0x5AC3 puts 0x5A in 0x14 and 0xC3 in 0x15. A present
// bus device reads status 0x01 with data 87, 0, while absent 0x50 reads status 0x00. The faulted
// pages give a timeout after 100 polls, a fail after 1 poll, and a busy page of 5 reads that
// finishes after 4 polls.
const OperationCase kOperations[] = {
    {"read word", 27,
     [](CECUtility& ec) { uint64_t v; ec.ReadWord(0xB1, 0x03, 0x13, &v); },
     {"ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x57,0x14:0x00 status=done polls=0"}},
    {"read on the other port pair", 26,
     [](CECUtility& ec) { uint64_t v; ec.ReadByte(0xA2, 0x01, 0x14, &v); },
     {"ec read cmd=0xA2 sub=0x01 wrote=- read=0x14:0x0E status=done polls=0"}},
    {"write byte", 27,
     [](CECUtility& ec) { ec.WriteByte(0xA2, 0x01, 0x16, 0x80); },
     {"ec write cmd=0xA2 sub=0x01 wrote=0x16:0x80 read=- status=done polls=0"}},
    {"write word, high byte first", 26,
     [](CECUtility& ec) { ec.WriteWord(0xB1, 0x63, 0x14, 0x5AC3); },
     {"ec write cmd=0xB1 sub=0x63 wrote=0x14:0x5A,0x15:0xC3 read=- status=done polls=0"}},
    {"write triple", 27,
     [](CECUtility& ec) { ec.WriteTriple(0x81, 0x01, 0x14, 1, 0x15, 2, 0x16, 3); },
     {"ec write cmd=0x81 sub=0x01 wrote=0x14:0x01,0x15:0x02,0x16:0x03 read=- status=done polls=0"}},
    {"bus read", 27,
     [](CECUtility& ec) { uint8_t d[2]; ec.TransferRead(0x16, 0x0C, 0x0D, 0x00, d, 2); },
     {"ec bus cmd=0xF1 sub=0x01 wrote=0x14:0x16,0x15:0x0C,0x16:0x0D,0x17:0x00 "
      "read=0x13:0x01,0x18:0x57,0x19:0x00 status=done polls=0"}},
    {"bus write", 26,
     [](CECUtility& ec) { const uint8_t d[1] = {0x2A}; ec.TransferWrite(0x16, 0x88, 0x0D, 0x00, d, 1); },
     {"ec bus cmd=0xF1 sub=0x01 wrote=0x14:0x16,0x15:0x88,0x16:0x0D,0x17:0x00,0x18:0x2A "
      "read=0x13:0x01 status=done polls=0"}},
    {"bus device absent", 27,
     [](CECUtility& ec) { uint8_t d[2]; ec.TransferRead(0x50, 0x0C, 0x00, 0x00, d, 2); },
     {"ec bus cmd=0xF1 sub=0x01 wrote=0x14:0x50,0x15:0x0C,0x16:0x00,0x17:0x00 read=0x13:0x00 "
      "status=done polls=0"}},
    {"aux", 27,
     [](CECUtility&) {
         uint64_t v;
         // Selects the aux status byte 0x8A through the index port, then reads it from the data
         // port. Profile gives 0x03, and the trace shows the pair as one aux line.
         vornAPI::WritePort(CECUtility::AuxIndexPort, CECUtility::AuxStatusSelect, 1);
         vornAPI::ReadPort(CECUtility::AuxDataPort, &v, 1);
     },
     {"ec aux select=0x8A value=0x03"}},
    {"time-out", 27,
     [](CECUtility& ec) { uint64_t v; ec.ReadByte(0xA1, 0x02, 0x13, &v); },
     {"ec read cmd=0xA1 sub=0x02 wrote=- read=- status=timeout polls=100"}},
    {"fail bit", 26,
     [](CECUtility& ec) { ec.WriteByte(0xA1, 0x03, 0x14, 1); },
     {"ec write cmd=0xA1 sub=0x03 wrote=0x14:0x01 read=- status=fail polls=1"}},
    {"slow controller", 27,
     [](CECUtility& ec) { uint64_t v; ec.ReadByte(0xA1, 0x04, 0x13, &v); },
     {"ec read cmd=0xA1 sub=0x04 wrote=- read=0x13:0x00 status=done polls=4"}},
    {"one line per transaction, in order", 27,
     [](CECUtility& ec) {
         // A read-modify-write: 0x0E | 0x01 gives 0x0F, and the second read shows the controller
         // kept the written value. Each transaction makes exactly one decoded line.
         uint64_t v;
         ec.ReadByte(0xA2, 0x01, 0x14, &v);
         ec.WriteByte(0xA2, 0x01, 0x14, v | 0x01);
         ec.ReadByte(0xA2, 0x01, 0x14, &v);
     },
     {"ec read cmd=0xA2 sub=0x01 wrote=- read=0x14:0x0E status=done polls=0",
      "ec write cmd=0xA2 sub=0x01 wrote=0x14:0x0F read=- status=done polls=0",
      "ec read cmd=0xA2 sub=0x01 wrote=- read=0x14:0x0F status=done polls=0"}},
};

TEST_F(TracedPorts, DecodedLinesFollowTheMailboxProtocol) {
    for (const OperationCase& c : kOperations) {
        SCOPED_TRACE(c.name);
        // Restarts the port layer for every case so each trace holds only that case's lines.
        // Google Test still runs the usual SetUp before and TearDown after the whole test.
        TearDown();
        SetUp();
        {
            // ec is destroyed at the end of the block, before Finish closes the ports and reads
            // the trace.
            CECUtility ec(static_cast<vornAPI::vornPlatform>(c.platform));
            c.run(ec);
        }
        EXPECT_EQ(Decoded(Finish()), c.lines);
    }
}

// Expands the port lines ("*N" repeats) back into the accesses.
std::vector<vornSim::PortEvent> PortLines(const std::string& text) {
    // A port line reads "time io port direction value [*N]". For example "11 io 0x6D in 0x00 *101"
    // expands to 101 reads of 0x00 from port 0x6D. "out" maps to the first member, and port and
    // value are parsed as hex, "0x" prefix included.
    std::vector<vornSim::PortEvent> accesses;
    for (const std::string& line : Lines(text)) {
        std::istringstream in(line);
        std::string time, tag, port, direction, value, repeat;
        // Lines with fewer than five tokens, or whose tag is not "io", are skipped; these are the
        // header and decoded lines.
        if (!(in >> time >> tag >> port >> direction >> value) || tag != "io")
            continue;
        int count = 1;
        // The sixth token is optional; without one, the count stays 1.
        if (in >> repeat && repeat[0] == '*')
            count = std::stoi(repeat.substr(1));
        for (int i = 0; i < count; ++i)
            accesses.push_back({direction == "out", static_cast<uint16_t>(std::stoul(port, nullptr, 16)),
                                static_cast<uint8_t>(std::stoul(value, nullptr, 16))});
    }
    return accesses;
}

TEST_F(TracedPorts, PortLinesShowEveryAccessAndATimeOutStaysShort) {
    {
        CECUtility ec(vornAPI::PlatformArvel3S);
        uint64_t v;
        ec.ReadWord(0xB1, 0x03, 0x13, &v);
        ec.ReadByte(0xA1, 0x02, 0x13, &v);  // 101 status reads
        ec.ReadByte(0xA1, 0x04, 0x13, &v);
    }
    const std::string text = Finish();
    // The time-out alone makes 101 status reads, so there are more than 101 accesses. Yet the
    // trace must stay under 80 lines, which only holds if repeated accesses are folded into "*N".
    ASSERT_GT(events.size(), 101u);
    EXPECT_EQ(PortLines(text), events);
    EXPECT_LT(Lines(text).size(), 80u);
    const auto lines = Lines(text);
    // The format line comes first, and "# end" appears only once Finish has closed the ports.
    EXPECT_EQ(lines.front(), "# vorn-ulmar ec-trace 1");
    EXPECT_EQ(lines.back(), "# end");
}

TEST_F(TracedPorts, RepliesAreThoseOfTheWrappedController) {
    CECUtility ec(vornAPI::PlatformArvel3S);
    uint64_t value = 0;
    // 87 is the profile's value for register 0x13 with 0x14 at 0, read back as a word.
    EXPECT_EQ(ec.ReadWord(0xB1, 0x03, 0x13, &value), CECUtility::ECSuccess);
    EXPECT_EQ(value, 87u);
    // Page 0xA1/0x02 times out, so the call reports ECFailure and value keeps the 87 from the
    // previous read.
    EXPECT_EQ(ec.ReadByte(0xA1, 0x02, 0x13, &value), CECUtility::ECFailure);
    EXPECT_EQ(value, 87u);
}

TEST(TraceFile, OneThatCannotBeOpenedLeavesThePortsUntraced) {
    const std::string profile = ::testing::TempDir() + "untraced_" + std::to_string(getpid()) + ".json";
    std::ofstream(profile) << Profile;
    setenv("VORN_ULMAR_EC", profile.c_str(), 1);
    setenv("VORN_ULMAR_EC_TRACE", "/nonexistent-directory/trace.txt", 1);
    ::testing::internal::CaptureStderr();
    // An unopenable trace file does not stop the ports from opening; it costs one line on stderr
    // carrying the system's error text.
    EXPECT_EQ(vornAPI::OpenPortAccess(), 0);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "EC trace file /nonexistent-directory/trace.txt cannot be opened (No such file or "
                     "directory); serving without a trace\n");
    EXPECT_NE(vornSim::ActiveSimController(), nullptr);
    // Underlying() of the current backend being the backend itself shows that no tracer was put in
    // front of it.
    EXPECT_EQ(&vornAPI::CurrentPortBackend()->Underlying(), vornAPI::CurrentPortBackend());
    vornAPI::ClosePortAccess();
    unsetenv("VORN_ULMAR_EC");
    unsetenv("VORN_ULMAR_EC_TRACE");
}

}  // namespace
