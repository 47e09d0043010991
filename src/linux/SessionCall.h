#pragma once
#include <optional>
#include <string>
#include <vector>

#include "linux/DesktopSessions.h"
#include "linux/ProgramRunner.h"

namespace vornLinux {

// A program call that runs as the session's user and talks to that user's
// session bus: the environment holds only the bus address, nothing of the
// caller's. Empty when the user is unknown to the system.
std::optional<ProgramCall> callInSession(const DesktopSession& session, std::vector<std::string> arguments);

// "unix:path=" and the path, escaped as a D-Bus address value.
std::string unixBusAddress(const std::string& path);

}  // namespace vornLinux
