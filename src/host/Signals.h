#pragma once

namespace vornHost {

// Installs the handler for SIGINT, SIGHUP and SIGTERM with SA_RESTART, so a
// signal never cuts a read or write of the request thread short. The wait
// for a request is not restarted: libzmq's poll returns on the signal and
// the server looks at the stop flag. Installed
// first thing in main: a stop that comes before the server exists is kept
// and applied as soon as the server is created.
void installSignalHandlers();

// True once SIGINT or SIGTERM has arrived.
bool stopRequested();

}  // namespace vornHost
