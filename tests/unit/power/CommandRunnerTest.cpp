// Running commands: the shell runner's output and the "last" account, and the
// argument-list runner that hands every argument over untouched.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "linux/ProgramRunner.h"
#include "linux/ShellCommand.h"
#include "TempRoot.h"

using vornLinux::ProgramCall;
using vornLinux::runProgram;
using vornLinux::ShellCommand;

namespace {

// The script prints 300 lines of 201 bytes each (200 zero-padded digits plus a newline), 60300
// bytes in total. That is far more than one read of the pipe returns.
TEST(ShellCommand, ReturnsAllOutputAcrossReads) {
    ShellCommand shell;
    // Long lines and many of them: more than one read of the pipe.
    const std::optional<std::string> output = shell.execute("i=0; while [ $i -lt 300 ]; do "
                                                            "printf '%0200d\\n' $i; i=$((i+1)); done");
    ASSERT_TRUE(output);
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        std::string number = std::to_string(i);
        // For i = 7 this gives 199 zeros, then "7", then a newline, matching printf's %0200d.
        expected += std::string(200 - number.size(), '0') + number + "\n";
    }
    EXPECT_EQ(*output, expected);
}

// The exit status 3 does not turn the result into an empty optional; the text printed before the
// exit still comes back.
TEST(ShellCommand, OutputOfAFailingCommandIsStillReturned) {
    ShellCommand shell;
    EXPECT_EQ(shell.execute("echo partial; exit 3"), std::optional<std::string>("partial\n"));
}

TEST(ShellCommand, HostNameIsTheKernels) {
    ShellCommand shell;
    std::string kernelName = powertest::readFile("/proc/sys/kernel/hostname");
    // The kernel file ends in a newline, which the host name does not carry.
    if (!kernelName.empty() && kernelName.back() == '\n') kernelName.pop_back();
    EXPECT_EQ(shell.hostName(), kernelName);
}

TEST(ShellCommand, FirstAccountOfLastOutput) {
    struct Row {
        const char* output;
        const char* account;
    };
    // Only the first line counts, and only when it begins with a word followed by a blank. An
    // empty text, a blank first line, a first line without a blank, or one starting with a blank
    // all give "-".
    const Row rows[] = {
        {"operator pts/0        10.0.0.7         Tue Mar  5 09:12   still logged in\n"
         "reboot   system boot  6.1.0-18-amd64   Tue Mar  5 09:10   still running\n\n"
         "wtmp begins Mon Mar  4 11:02:19 2024\n",
         "operator"},
        {"", "-"},
        {"\nwtmp begins Mon Mar  4 11:02:19 2024\n", "-"},
        {"nobody-without-blank\n", "-"},
        {"root\nsecond line\n", "-"},
        {" leading blank\n", "-"},
    };
    for (const Row& row : rows) EXPECT_EQ(vornLinux::firstAccount(row.output), row.account) << row.output;
}

// Prints each argument it gets, each followed by a NUL byte.
std::vector<std::string> echoedArguments(const std::vector<std::string>& arguments) {
    ProgramCall call;
    // "sh" fills $0, so the test arguments become $1 onward. "$@" then prints each one followed by
    // a NUL, which keeps blanks, newlines and empty arguments apart when split below.
    call.arguments = {"/bin/sh", "-c", "printf '%s\\0' \"$@\"", "sh"};
    call.arguments.insert(call.arguments.end(), arguments.begin(), arguments.end());
    const std::optional<std::string> output = runProgram(call);
    EXPECT_TRUE(output);
    std::vector<std::string> seen;
    std::string current;
    for (char c : output.value_or("")) {
        if (c == '\0') {
            seen.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return seen;
}

TEST(ProgramRunner, ArgumentsArriveUntouched) {
    // Any argument that went through a shell would create this file. Removing it first stops a
    // leftover from an earlier run failing the check.
    const std::string marker = std::filesystem::temp_directory_path() / "runner-marker";
    std::filesystem::remove(marker);
    const std::vector<std::string> arguments = {
        "say \"hi\" 'there'", "a; touch " + marker, "$(touch " + marker + ")", "`touch " + marker + "`",
        "$HOME", "-n", "--", "", "  blanks  ", "line\nbreak", "Grüße ✓", "a/b/c", "*",
    };
    EXPECT_EQ(echoedArguments(arguments), arguments);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProgramRunner, EnvironmentIsReplacedWhenGiven) {
    ProgramCall call;
    call.arguments = {"env"};
    // Replacing the environment means env prints just this single entry and nothing it would
    // otherwise inherit.
    call.environment = std::vector<std::string>{"ONLY=this"};
    EXPECT_EQ(runProgram(call), std::optional<std::string>("ONLY=this\n"));
}

TEST(ProgramRunner, InputIsTheNullDevice) {
    ProgramCall call;
    // An empty result shows that cat met end of file at once on its input.
    call.arguments = {"cat"};
    EXPECT_EQ(runProgram(call), std::optional<std::string>(""));
}

TEST(ProgramRunner, ProgramsThatCannotStart) {
    const std::string notExecutable = std::filesystem::temp_directory_path() / "runner-not-executable";
    powertest::writeFile(notExecutable, "#!/bin/sh\necho started\n");
    std::filesystem::permissions(notExecutable, std::filesystem::perms::owner_read);
    // The four calls are: no arguments, a name not found on the search path, a path that does not
    // exist, and a script lacking execute permission. Each must give no result rather than output.
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"no-such-program-anywhere"},
        {"/no/such/dir/program"},
        {notExecutable},
    };
    for (const auto& arguments : calls) {
        ProgramCall call;
        call.arguments = arguments;
        EXPECT_FALSE(runProgram(call)) << (arguments.empty() ? "(none)" : arguments.front());
    }
    std::filesystem::remove(notExecutable);
}

TEST(ProgramRunner, RunsAsTheGivenUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
    ProgramCall call;
    call.arguments = {"id"};
    // User, group and the only supplementary group are all 65534, which the id output below must
    // show.
    call.identity = vornLinux::RunIdentity{65534, 65534, {65534}};
    EXPECT_EQ(runProgram(call), std::optional<std::string>("uid=65534(nobody) gid=65534(nogroup) groups=65534(nogroup)\n"));
}

void ignoreSignal(int) {}

// A daemon ignores SIGCHLD and may block or catch signals; whatever it starts
// begins with every signal at its default and none blocked.
TEST(ProgramRunner, ChildrenStartWithTheDefaultSignalState) {
    // This sets up a daemon-like state: SIGCHLD and SIGPIPE are ignored, SIGUSR2 has a handler,
    // and SIGUSR1 and SIGHUP are blocked. exec resets only caught signals, while ignored ones and
    // the blocked mask carry over unless the runner clears them.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction caught {};
    caught.sa_handler = ignoreSignal;
    struct sigaction oldChild {}, oldPipe {}, oldUser2 {};
    ::sigaction(SIGCHLD, &ignore, &oldChild);
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    ::sigaction(SIGUSR2, &caught, &oldUser2);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);

    // exec makes grep replace the shell, so /proc/self is grep's own status, where SigBlk comes
    // before SigIgn.
    const std::string report = "grep -E '^Sig(Blk|Ign)' /proc/self/status";
    ProgramCall direct;
    direct.arguments = {"/bin/sh", "-c", "exec " + report};
    // Both runs happen before the old state is restored, so each child starts from the altered
    // one.
    const std::pair<const char*, std::optional<std::string>> starts[] = {
        {"shell command", ShellCommand().execute("exec " + report)},
        {"program", runProgram(direct)},
    };

    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::sigaction(SIGCHLD, &oldChild, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ::sigaction(SIGUSR2, &oldUser2, nullptr);
    // The C library's own signals (32 up to SIGRTMIN) are beyond any
    // program's reach and are left as the test runner set them.
    std::uint64_t reserved = 0;
    // In these masks, bit n-1 stands for signal n; signal 32, for example, sets bit 31.
    for (int number = 32; number < SIGRTMIN; ++number) reserved |= 1ULL << (number - 1);
    for (const auto& [how, output] : starts) {
        ASSERT_TRUE(output) << how;
        // Both masks start with every bit set, so a field that failed to parse could never look
        // clean.
        unsigned long long blockedMask = ~0ULL, ignoredMask = ~0ULL;
        ASSERT_EQ(std::sscanf(output->c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blockedMask, &ignoredMask), 2)
            << *output;
        // Once the reserved bits are removed, any bit left means the child inherited a blocked or
        // ignored signal.
        EXPECT_EQ(blockedMask & ~reserved, 0u) << how << ": " << *output;
        EXPECT_EQ(ignoredMask & ~reserved, 0u) << how << ": " << *output;
    }
}

}  // namespace
