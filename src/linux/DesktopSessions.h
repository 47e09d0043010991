#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace vornLinux {

// One login session with a desktop on it, as logind lists it.
struct DesktopSession {
    std::string id;
    uid_t uid = 0;
    std::string user;
    std::string type;  // "x11", "wayland" or "mir"
};

// The active graphical sessions logind knows of, asked over the system bus
// (DBUS_SYSTEM_BUS_ADDRESS when set). Empty when there is none or logind
// cannot be reached; the reason is logged.
std::vector<DesktopSession> graphicalSessions();

}  // namespace vornLinux
