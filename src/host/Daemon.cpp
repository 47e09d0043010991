#include "host/Daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vornHost {

namespace {

volatile int pidFd = -1;

void closeDescriptorsAbove0() {
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0) max = 1024;
    for (long fd = max; fd >= 1; --fd) ::close(static_cast<int>(fd));
}

}  // namespace

int pidFileDescriptor() { return pidFd; }

void daemonize(const std::optional<std::string>& pidFile) {
    pid_t pid = fork();
    if (pid < 0) std::exit(1);
    if (pid > 0) std::exit(0);
    if (setsid() < 0) std::exit(1);
    signal(SIGCHLD, SIG_IGN);
    pid = fork();
    if (pid < 0) std::exit(1);
    if (pid > 0) std::exit(0);
    umask(0);
    if (chdir("/") != 0) std::exit(1);
    closeDescriptorsAbove0();
    stdin = std::freopen("/dev/null", "r", stdin);
    stdout = std::freopen("/dev/null", "w+", stdout);
    stderr = std::freopen("/dev/null", "w+", stderr);

    if (!pidFile) return;
    int fd = ::open(pidFile->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) std::exit(1);
    if (lockf(fd, F_TLOCK, 0) < 0) std::exit(1);
    // Another instance's pid must never be left behind a shorter one.
    if (ftruncate(fd, 0) != 0) std::exit(1);
    char text[32];
    int length = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(getpid()));
    if (::write(fd, text, static_cast<size_t>(length)) != length) std::exit(1);
    pidFd = fd;
}

void releasePidFile(const char* path) {
    int fd = pidFd;
    if (fd != -1 && lockf(fd, F_ULOCK, 0) == 0) {
        ::close(fd);
        pidFd = -1;
    }
    if (path != nullptr) ::unlink(path);
}

}  // namespace vornHost
