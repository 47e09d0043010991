#pragma once

namespace vornHost {

// Installs the handler for SIGINT, SIGHUP and SIGTERM. `pidFilePath` (may be
// null) is removed on SIGINT and SIGTERM; it must stay valid for the life of
// the process.
void installSignalHandlers(const char* pidFilePath);

}  // namespace vornHost
