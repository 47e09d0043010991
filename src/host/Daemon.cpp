#include "host/Daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vornHost {

namespace {

// Read by the signal handler, possibly after main has returned: static
// storage only. The path is valid whenever pidFd is not -1.
std::atomic<int> pidFd{-1};
char pidPath[PATH_MAX];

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
    if (pidFile->size() >= sizeof pidPath) std::exit(1);
    std::memcpy(pidPath, pidFile->c_str(), pidFile->size() + 1);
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

void releasePidFile() {
    const int fd = pidFd.exchange(-1);
    if (fd == -1) return;
    // Removed while the lock is still held: a new instance may create and
    // lock a file of the same name as soon as the lock goes, and that one
    // must stay.
    ::unlink(pidPath);
    ::close(fd);
}

}  // namespace vornHost
