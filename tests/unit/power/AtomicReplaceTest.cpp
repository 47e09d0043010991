// The UPower file is replaced as a whole or not at all: never truncated in
// place, never left half written, mode and owner kept.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <functional>

#include "linux/PowerConfig.h"
#include "TempRoot.h"

using powertest::readFile;
using powertest::TempRoot;
using powertest::writeFile;
using vornLinux::PowerConfig;
using vornLinux::PowerUpdate;

namespace {

const std::string kInput = "[UPower]\nPercentageLow=10\nPercentageCritical=5\nPercentageAction=2\n";
const std::string kLow20 = "[UPower]\nPercentageLow=20\nPercentageCritical=5\nPercentageAction=2\n";
constexpr uid_t kNobody = 65534;

struct stat statOf(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Files in the directory besides the UPower file (left-over temporaries).
std::vector<std::string> strayFiles(const TempRoot& root) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(root.upowerDir())) {
        if (entry.path().filename() != "UPower.conf") found.push_back(entry.path().string());
    }
    return found;
}

// Runs the update in a child process (so limits and a user switch stay
// there) and returns its result.
PowerUpdate updateInChild(const std::function<void()>& prepare) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        prepare();
        PowerConfig power;
        ::_exit(static_cast<int>(power.updateConfig(vornServer::cmdLowComputerPower, 20)));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    return static_cast<PowerUpdate>(WEXITSTATUS(status));
}

TEST(AtomicReplace, KeepsModeAndOwner) {
    TempRoot root;
    writeFile(root.configFile(), kInput);
    ASSERT_EQ(::chmod(root.configFile().c_str(), 0640), 0);
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        ASSERT_EQ(::chown(root.configFile().c_str(), 1234, 4321), 0);
    }
    const struct stat before = statOf(root.configFile());

    PowerConfig power;
    ASSERT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 20), PowerUpdate::Rewritten);

    const struct stat after = statOf(root.configFile());
    EXPECT_EQ(readFile(root.configFile()), kLow20);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(strayFiles(root).empty());
}

TEST(AtomicReplace, ALeftoverOfAKilledRewriteIsRemovedAndALinkNeverFollowed) {
    TempRoot root;
    writeFile(root.configFile(), kInput);
    const std::string leftover = root.configFile() + ".vorn-ulmar-new";
    writeFile(leftover, "half of an older rewr");
    PowerConfig power;
    ASSERT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 20), PowerUpdate::Rewritten);
    EXPECT_EQ(readFile(root.configFile()), kLow20);
    EXPECT_TRUE(strayFiles(root).empty());

    // A link planted at the temporary name is replaced, not written through.
    const std::string victim = root.upowerDir() + "/../victim";
    writeFile(victim, "untouched");
    ASSERT_EQ(::symlink(victim.c_str(), leftover.c_str()), 0);
    ASSERT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 30), PowerUpdate::Rewritten);
    EXPECT_EQ(readFile(victim), "untouched");
    EXPECT_TRUE(strayFiles(root).empty());
}

TEST(AtomicReplace, ReplacesTheFileInsteadOfTruncatingIt) {
    TempRoot root;
    writeFile(root.configFile(), kInput);
    const ino_t oldInode = statOf(root.configFile()).st_ino;
    // A reader that opened the old file keeps reading the old text.
    const int reader = ::open(root.configFile().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    PowerConfig power;
    ASSERT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 20), PowerUpdate::Rewritten);

    EXPECT_NE(statOf(root.configFile()).st_ino, oldInode);
    std::string seen(kInput.size() + 16, '\0');
    const ssize_t got = ::read(reader, seen.data(), seen.size());
    ::close(reader);
    ASSERT_GE(got, 0);
    seen.resize(static_cast<size_t>(got));
    EXPECT_EQ(seen, kInput);
    EXPECT_EQ(readFile(root.configFile()), kLow20);
}

TEST(AtomicReplace, FollowsASymbolicLink) {
    TempRoot root;
    const std::string real = root.root + "/UPower.real";
    writeFile(real, kInput);
    ASSERT_EQ(::symlink(real.c_str(), root.configFile().c_str()), 0);

    PowerConfig power;
    ASSERT_EQ(power.updateConfig(vornServer::cmdLowComputerPower, 20), PowerUpdate::Rewritten);

    EXPECT_TRUE(std::filesystem::is_symlink(root.configFile()));
    EXPECT_EQ(readFile(real), kLow20);
}

// Failures: a directory the daemon cannot write and a write cut short (as on
// a full disk). Either way the old file stays exactly as it was.
struct FailureCase {
    const char* name;
    std::function<void(const TempRoot&)> arrange;  // in the test process
    std::function<void()> inChild;                 // in the updating process
};

class AtomicReplaceFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AtomicReplaceFailure, LeavesTheOldFile) {
    TempRoot root;
    writeFile(root.configFile(), kInput);
    ASSERT_EQ(::chmod(root.configFile().c_str(), 0604), 0);
    GetParam().arrange(root);
    const struct stat before = statOf(root.configFile());

    EXPECT_EQ(updateInChild(GetParam().inChild), PowerUpdate::Failed);

    ::chmod(root.upowerDir().c_str(), 0700);
    const struct stat after = statOf(root.configFile());
    EXPECT_EQ(readFile(root.configFile()), kInput);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(strayFiles(root).empty());
}

// A read-only directory: as root permissions are not checked, so the child
// takes an unprivileged user that owns the tree.
void readOnlyDirectory(const TempRoot& root) {
    if (::geteuid() == 0) {
        for (const std::string& path : {root.root, root.root + "/etc", root.upowerDir(), root.configFile()}) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
    }
    ASSERT_EQ(::chmod(root.upowerDir().c_str(), 0555), 0);
}

void becomeUnprivileged() {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
}

void limitFileSize() {
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicReplaceFailure,
                         ::testing::Values(FailureCase{"ReadOnlyDirectory", readOnlyDirectory, becomeUnprivileged},
                                           FailureCase{"WriteCutShort", [](const TempRoot&) {}, limitFileSize}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
