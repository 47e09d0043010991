#include "host/Signals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "host/Daemon.h"
#include "host/ServerInstance.h"

namespace vornHost {

namespace {

// Static storage only: a handler may still run after main has returned.
std::atomic<bool> stopSeen{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void setAction(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

// Runs on the main thread's stack: only async-signal-safe work here. The
// reload and the stop proper happen on the main thread.
void onSignal(int signalNumber) {
    const int savedErrno = errno;
    switch (signalNumber) {
        case SIGINT:
        case SIGTERM:
            // Set before the server is looked up: main applies a stop that
            // came while the server was being created (see server_create).
            stopSeen.store(true);
            releasePidFile();
            server_stop();
            // A second SIGINT or SIGTERM ends the process at once.
            setAction(signalNumber, SIG_DFL);
            break;
        case SIGHUP:
            server_request_reload();
            break;
        default:
            break;
    }
    errno = savedErrno;
}

}  // namespace

void installSignalHandlers() {
    setAction(SIGINT, onSignal);
    setAction(SIGHUP, onSignal);
    setAction(SIGTERM, onSignal);
}

bool stopRequested() { return stopSeen.load(); }

}  // namespace vornHost
