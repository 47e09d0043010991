/*
 * Prepares a program call that runs as a desktop session's user and reaches that user's session
 * bus. identityOf reads the account entry and group list, unixBusAddress turns the bus socket path
 * into an escaped D-Bus address, and callInSession joins both into a ProgramCall whose environment
 * holds only that address.
 */
#include "linux/SessionCall.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornLinux {
namespace {

std::optional<RunIdentity> identityOf(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry{};
    struct passwd* found = nullptr;
    // Empty on a lookup error and also when no account has this uid.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    RunIdentity identity;
    identity.uid = entry.pw_uid;
    identity.gid = entry.pw_gid;
    // Starts with room for 32 groups; with more, getgrouplist fails and sets count to the number
    // needed, so the list grows and is read again, and if that fails too only the primary group is
    // kept.
    int count = 32;
    identity.groups.resize(static_cast<size_t>(count));
    if (getgrouplist(entry.pw_name, entry.pw_gid, identity.groups.data(), &count) < 0) {
        identity.groups.resize(static_cast<size_t>(count));
        if (getgrouplist(entry.pw_name, entry.pw_gid, identity.groups.data(), &count) < 0) {
            count = 1;
            identity.groups.assign(1, entry.pw_gid);
        }
    }
    // Trims the list to the groups actually read, e.g. 32 slots down to 5.
    identity.groups.resize(static_cast<size_t>(count));
    return identity;
}

}  // namespace

std::string unixBusAddress(const std::string& path) {
    std::string address = "unix:path=";
    for (unsigned char c : path) {
        // Bytes outside this set become % and two lowercase hex digits, e.g. "/tmp/a b" gives
        // "unix:path=/tmp/a%20b"; escaped holds those three characters and the terminator.
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        if (plain) {
            address += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02x", c);
            address += escaped;
        }
    }
    return address;
}

std::optional<ProgramCall> callInSession(const DesktopSession& session, std::vector<std::string> arguments) {
    std::optional<RunIdentity> identity = identityOf(session.uid);
    if (!identity) {
        LOGW << "Unknown user " << session.uid << " of session " << vornLog::oneLine(session.id);
        return std::nullopt;
    }
    const std::string bus = vornAPI::SystemPath("/run/user/" + std::to_string(session.uid) + "/bus");
    ProgramCall call;
    call.arguments = std::move(arguments);
    call.environment = std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + unixBusAddress(bus)};
    call.identity = std::move(identity);
    return call;
}

}  // namespace vornLinux
