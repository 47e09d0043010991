#pragma once

namespace vornHost {

// Installs the handler for SIGINT, SIGHUP and SIGTERM with SA_RESTART, so a
// signal never cuts a read or write of the request thread short (the wait
// for a request is woken through the server's self-pipe instead). Installed
// first thing in main: a stop that comes before the server exists is kept
// and applied as soon as the server is created.
void installSignalHandlers();

// True once SIGINT or SIGTERM has arrived.
bool stopRequested();

}  // namespace vornHost
