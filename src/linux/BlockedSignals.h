#pragma once
#include <signal.h>

namespace vornLinux {

// Blocks SIGINT, SIGHUP and SIGTERM on the calling thread for the life of the
// scope. Threads created inside the scope inherit the mask and keep it, so
// the stop and reload signals always reach the main thread, where they
// interrupt the blocking receive.
class BlockedSignals {
public:
    BlockedSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGHUP);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, &previous);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t previous;
};

}  // namespace vornLinux
