// A threshold request answers what the UPower file holds: after a rewrite,
// a restart of upower that cannot even be started does not make it fail.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "actions/actControlLinux.h"
#include "linux/ShellCommand.h"
#include "protocol/ClientItem.h"
#include "TempRoot.h"

using powertest::readFile;
using powertest::TempRoot;
using powertest::writeFile;

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCouldStartProcesses = 77;

TEST(ThresholdControl, RestartThatCannotBeStartedStillAnswersOk) {
    TempRoot root;
    writeFile(root.configFile(), "[UPower]\nPercentageLow=10\nPercentageCritical=5\nPercentageAction=2\n");
    if (::geteuid() == 0) {
        // As root the process limit is not enforced: the child takes an
        // unprivileged user that owns the tree.
        for (const std::string& path : {root.root, root.root + "/etc", root.upowerDir(), root.configFile()}) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
        const struct rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(98);
        if (vornLinux::ShellCommand().execute("true")) ::_exit(kCouldStartProcesses);
        vornServer::actControlLinux action;
        vornServer::ClientItem item;
        item.action = vornServer::actionControlLinux;
        item.cmd = vornServer::cmdLowComputerPower;
        item.opt = "20";
        ::_exit(action.Run(&item) == "ok" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), kCouldStartProcesses) << "the child could still start processes";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the reply was not \"ok\"";
    EXPECT_EQ(readFile(root.configFile()),
              "[UPower]\nPercentageLow=20\nPercentageCritical=5\nPercentageAction=2\n");
}

}  // namespace
