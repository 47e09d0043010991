#include "host/Signals.h"

#include <signal.h>

#include "host/Daemon.h"
#include "host/ServerInstance.h"

namespace vornHost {

namespace {

const char* pidPath = nullptr;

void setAction(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the blocking receive must see the interruption.
    action.sa_flags = 0;
    sigaction(signalNumber, &action, nullptr);
}

// Runs on the main thread's stack: only async-signal-safe work here. The
// reload and the stop proper happen on the main thread.
void onSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGINT:
        case SIGTERM:
            releasePidFile(pidPath);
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
}

}  // namespace

void installSignalHandlers(const char* pidFilePath) {
    pidPath = pidFilePath;
    setAction(SIGINT, onSignal);
    setAction(SIGHUP, onSignal);
    setAction(SIGTERM, onSignal);
}

}  // namespace vornHost
