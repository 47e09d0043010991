#include "linux/ProgramRunner.h"

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "server/log/Log.h"

extern char** environ;

namespace vornLinux {
namespace {

// Closes a descriptor once, on every path out of runProgram.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool isExecutableFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (const std::string& text : texts) result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The program starts with every signal at its default action and none
// blocked, whatever the daemon ignores (SIGCHLD in daemon mode) or blocks.
// Runs in the child, where every signal is still blocked from before the fork.
void resetSignals() {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int number = 1; number < NSIG; ++number) {
        // SIGKILL, SIGSTOP and the C library's own signals refuse; that is fine.
        ::sigaction(number, &byDefault, nullptr);
    }
}

void unblockSignals() {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Blocks every signal on the calling thread for the life of the scope: no
// handler of the daemon may run in a child before it has reset them.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void startChild(const ProgramCall& call, const char* path, char** argv,
                             char** envp, int input, int output, int errorReport) {
    resetSignals();
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0) {
        int error = errno;
        (void)!::write(errorReport, &error, sizeof error);
        ::_exit(127);
    }
    // dup2 onto itself keeps close-on-exec set; the program needs these two.
    ::fcntl(STDIN_FILENO, F_SETFD, 0);
    ::fcntl(STDOUT_FILENO, F_SETFD, 0);
    // Nothing else of the daemon (sockets, files) reaches the program.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (call.identity) {
        const RunIdentity& who = *call.identity;
        if (::setgroups(who.groups.size(), who.groups.data()) != 0 || ::setgid(who.gid) != 0 ||
            ::setuid(who.uid) != 0) {
            int error = errno;
            (void)!::write(errorReport, &error, sizeof error);
            ::_exit(127);
        }
    }
    unblockSignals();
    ::execve(path, argv, envp);
    int error = errno;
    (void)!::write(errorReport, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

std::optional<std::string> findProgram(const std::string& program) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) {
        if (isExecutableFile(program)) return program;
        return std::nullopt;
    }
    const char* pathVariable = std::getenv("PATH");
    const std::string searchPath = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    std::string::size_type start = 0;
    while (start <= searchPath.size()) {
        std::string::size_type end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        std::string candidate = end > start ? searchPath.substr(start, end - start) : std::string(".");
        candidate.append(1, '/').append(program);
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::string describeCall(const ProgramCall& call) {
    std::string line;
    for (const std::string& argument : call.arguments) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return line;
}

std::optional<std::string> runProgram(const ProgramCall& call) {
    if (call.arguments.empty()) return std::nullopt;
    const std::optional<std::string> path = findProgram(call.arguments.front());
    if (!path) {
        LOGE << "Program not found: " << call.arguments.front();
        return std::nullopt;
    }
    // Everything the child needs is prepared before fork: between fork and
    // exec a threaded process may not allocate.
    std::vector<char*> argv = pointers(call.arguments);
    std::vector<char*> envp;
    if (call.environment) envp = pointers(*call.environment);

    int outputPipe[2];
    int reportPipe[2];
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
        LOGE << "Cannot start " << *path << ": " << std::strerror(errno);
        return std::nullopt;
    }
    Descriptor outputRead(outputPipe[0]);
    Descriptor outputWrite(outputPipe[1]);
    if (::pipe2(reportPipe, O_CLOEXEC) != 0) {
        LOGE << "Cannot start " << *path << ": " << std::strerror(errno);
        return std::nullopt;
    }
    Descriptor reportRead(reportPipe[0]);
    Descriptor reportWrite(reportPipe[1]);
    Descriptor nullInput(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (nullInput.get() < 0) {
        LOGE << "Cannot start " << *path << ": " << std::strerror(errno);
        return std::nullopt;
    }

    pid_t pid = -1;
    int forkError = 0;
    {
        AllSignalsBlocked blocked;
        pid = ::fork();
        if (pid == 0) {
            startChild(call, path->c_str(), argv.data(), call.environment ? envp.data() : environ,
                       nullInput.get(), outputWrite.get(), reportWrite.get());
        }
        forkError = errno;
    }
    if (pid < 0) {
        LOGE << "Cannot start " << *path << ": " << std::strerror(forkError);
        return std::nullopt;
    }
    outputWrite.reset();
    reportWrite.reset();
    nullInput.reset();

    // The report pipe closes on a successful exec; before that the child
    // writes the error number of whatever failed.
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(reportRead.get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        waitFor(pid);
        LOGE << "Cannot start " << *path << ": " << std::strerror(childError);
        return std::nullopt;
    }

    std::string output;
    char buffer[4096];
    for (;;) {
        got = ::read(outputRead.get(), buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    outputRead.reset();
    waitFor(pid);
    return output;
}

}  // namespace vornLinux
