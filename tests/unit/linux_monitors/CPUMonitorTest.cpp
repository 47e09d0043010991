#include "linux/CPUMonitor.h"

#include <gtest/gtest.h>

#include "TempRoot.h"

namespace {

using vornLinux::CPUMonitor;
using vornServer::cmdCpuUsage;

struct CpuWindow {
    const char* name;
    const char* before;  // "/proc/stat" at Prepare
    const char* after;   // "/proc/stat" at Capture
    const char* usage;   // answer after Capture
};

// Busy share of each window = 100 - idle share, truncated.
const CpuWindow kWindows[] = {
    // 300 user, 100 system, 580 idle, 20 iowait: iowait counts as busy.
    {"worked_example", "cpu  1000 0 1000 1000 1000 0 0 0 0 0\n", "cpu  1300 0 1100 1580 1020 0 0 0 0 0\n", "42"},
    {"nice_counts_as_user", "cpu  100 100 100 100 0 0 0\n", "cpu  100 150 100 150 0 0 0\n", "50"},
    // With all seven numbers irq and softirq are busy time: 30 of 100.
    {"irq_and_softirq_added", "cpu  0 0 0 0 0 0 0\n", "cpu  10 0 10 50 0 15 15\n", "50"},
    // Five numbers: irq and softirq are not read, total is 70.
    {"five_numbers_iowait_only", "cpu  0 0 0 0 0\n", "cpu  10 0 10 50 0\n", "28"},
    {"four_numbers_no_iowait", "cpu 100 0 100 800\n", "cpu 120 10 120 850\n", "50"},
    // Steal and guest after softirq are not read.
    {"steal_and_guest_ignored", "cpu  0 0 0 0 0 0 0 0 0 0\n", "cpu  25 0 25 50 0 0 0 900 900 0\n", "50"},
    {"per_processor_lines_first", "cpu0 0 0 0 0 0 0 0\ncpu1 0 0 0 0 0 0 0\ncpu  0 0 0 0 0 0 0\n",
     "cpu0 900 0 0 0 0 0 0\ncpu1 0 0 0 900 0 0 0\ncpu  80 0 0 20 0 0 0\n", "80"},
    {"busy_999_permille_truncates", "cpu  0 0 0 0 0 0 0\n", "cpu  999 0 0 1 0 0 0\n", "99"},
    // Exactly half idle in a window of 114 ticks.
    {"exact_half_not_rounded_down", "cpu  0 0 0 0 0 0 0\n", "cpu  57 0 0 57 0 0 0\n", "50"},
    {"fully_idle", "cpu  5 0 5 100 0 0 0\n", "cpu  5 0 5 700 0 0 0\n", "0"},
    {"never_idle", "cpu  5 0 5 100 0 0 0\n", "cpu  305 0 305 100 100 0 0\n", "100"},
    // Each counter fits 64 bits but their sums do not: a total that wrapped
    // fell below the idle share and answered a number far outside 0..100.
    {"sums_beyond_64_bits", "cpu  0 0 0 0 0 0 0\n",
     "cpu  18446744073709551615 0 18446744073709551615 10 0 0 0\n", "99"},
    {"user_plus_nice_beyond_64_bits", "cpu  0 0 0 0 0 0 0\n",
     "cpu  18446744073709551615 18446744073709551615 0 18446744073709551615 0 0 0\n", "66"},
    {"irq_sum_beyond_64_bits", "cpu  0 0 0 0 0 0 0\n",
     "cpu  0 0 1 18446744073709551615 0 18446744073709551615 18446744073709551615\n", "66"},
};

class CpuWindowTest : public ::testing::TestWithParam<CpuWindow> {};

TEST_P(CpuWindowTest, AnswersBusyShareOfTheWindow) {
    vornTest::TempRoot root;
    CPUMonitor cpu;
    EXPECT_EQ(cpu.GetValue(cmdCpuUsage), "0");
    root.Write("/proc/stat", GetParam().before);
    cpu.Prepare();
    root.Write("/proc/stat", GetParam().after);
    cpu.Capture();
    EXPECT_EQ(cpu.GetValue(cmdCpuUsage), GetParam().usage);
}

INSTANTIATE_TEST_SUITE_P(Windows, CpuWindowTest, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// A window after a measured one (42); the second window's samples decide.
struct FollowingWindow {
    const char* name;
    const char* before;  // nullptr: "/proc/stat" missing
    const char* after;
    const char* usage;
};

const char* const kFirst = "cpu  0 0 0 0 0 0 0\n";
const char* const kSecond = "cpu  300 0 100 580 20 0 0\n";  // 42 against kFirst

const FollowingWindow kFollowing[] = {
    {"counters_not_advancing_keep_usage", kSecond, kSecond, "42"},
    {"counters_going_backwards_keep_usage", kSecond, "cpu  100 0 100 580 20 0 0\n", "42"},
    {"idle_going_backwards_keeps_usage", kSecond, "cpu  500 0 100 570 20 0 0\n", "42"},
    // Iowait may step back; the window is measured on the sums: 100 user
    // and -5 iowait busy of 195 ticks.
    {"iowait_stepping_back_is_measured", kSecond, "cpu  400 0 100 680 15 0 0\n", "48"},
    {"iowait_stepping_back_while_idle", kSecond, "cpu  300 0 100 780 10 0 0\n", "0"},
    {"iowait_stepping_back_while_busy", kSecond, "cpu  500 0 100 580 0 0 0\n", "100"},
    // Busy stepped back further than idle advanced: 0, not a wrapped number.
    {"busy_stepping_back_more_than_idle_advanced", kSecond, "cpu  300 0 100 600 5 0 0\n", "0"},
    // An unusable line leaves the sample as it was (kSecond), so the
    // window is measured from there: 10 busy of 20.
    {"short_summary_line_keeps_sample", "cpu  1 2 3\n", "cpu  310 0 100 590 20 0 0\n", "50"},
    {"missing_file_keeps_sample", nullptr, "cpu  310 0 100 590 20 0 0\n", "50"},
    {"missing_at_capture_keeps_usage", kSecond, nullptr, "42"},
};

class FollowingWindowTest : public ::testing::TestWithParam<FollowingWindow> {};

TEST_P(FollowingWindowTest, KeepsWhatTheDataCannotReplace) {
    vornTest::TempRoot root;
    CPUMonitor cpu;
    root.Write("/proc/stat", kFirst);
    cpu.Prepare();
    root.Write("/proc/stat", kSecond);
    cpu.Capture();
    ASSERT_EQ(cpu.GetValue(cmdCpuUsage), "42");

    const auto put = [&](const char* text) {
        if (text) root.Write("/proc/stat", text);
        else root.Remove("/proc/stat");
    };
    put(GetParam().before);
    cpu.Prepare();
    put(GetParam().after);
    cpu.Capture();
    EXPECT_EQ(cpu.GetValue(cmdCpuUsage), GetParam().usage);
}

INSTANTIATE_TEST_SUITE_P(Windows, FollowingWindowTest, ::testing::ValuesIn(kFollowing),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CpuMonitor, AnswersOnlyCpuUsage) {
    CPUMonitor cpu;
    for (auto code : {vornServer::cmdDiskRead, vornServer::cmdIP, vornServer::cmdHostName, vornServer::cmdNone}) {
        EXPECT_EQ(cpu.GetValue(code), "") << code;
    }
}

}  // namespace
