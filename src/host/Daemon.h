#pragma once
#include <optional>
#include <string>

namespace vornHost {

// Detaches into the background (double fork, new session, descriptors on
// /dev/null) and, when a pid file is named, writes and locks it. Exits the
// process with status 1 on any failure; both parents exit with 0.
void daemonize(const std::optional<std::string>& pidFile);

// Descriptor of the locked pid file, -1 when none is open.
int pidFileDescriptor();

// Removes the pid file this process wrote and still holds locked, then
// closes it; does nothing when there is none (another instance's file is
// never touched). Async-signal-safe and safe to call more than once.
void releasePidFile();

}  // namespace vornHost
