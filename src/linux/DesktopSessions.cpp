/*
 * Lists the active graphical login sessions that logind knows of, over the system bus, with
 * libsystemd loaded at run time through dlopen instead of linked. sdBus resolves the needed sd-bus
 * functions once into a static table, and every later call goes through that table, including the
 * release calls in the Bus, Message and BusError wrappers. Those wrappers use sdBus() without a
 * null check, so they are only created after sdBus has returned non-null. graphicalSessions opens
 * the bus and calls ListSessions, then readSession fetches Type and Active for each entry. A
 * failure is logged at debug level and gives a shorter or empty list.
 */
#include "linux/DesktopSessions.h"

#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornLinux {
namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
// Five seconds in microseconds, the unit sd_bus_set_method_call_timeout takes; it covers the
// ListSessions call and every property read on that bus.
constexpr uint64_t kCallTimeoutUsec = 5 * 1000 * 1000;

// libsystemd and the six libraries it pulls in are loaded when the first
// notification needs the bus, not at every start of the daemon.
struct SdBus {
    decltype(&::sd_bus_open_system) open_system = nullptr;
    decltype(&::sd_bus_set_method_call_timeout) set_method_call_timeout = nullptr;
    decltype(&::sd_bus_call_method) call_method = nullptr;
    decltype(&::sd_bus_get_property_string) get_property_string = nullptr;
    decltype(&::sd_bus_get_property_trivial) get_property_trivial = nullptr;
    decltype(&::sd_bus_message_enter_container) message_enter_container = nullptr;
    decltype(&::sd_bus_message_read) message_read = nullptr;
    decltype(&::sd_bus_message_unref) message_unref = nullptr;
    decltype(&::sd_bus_flush_close_unref) flush_close_unref = nullptr;
    decltype(&::sd_bus_error_free) error_free = nullptr;
    // True only when the library loaded and every symbol in the chain below was found; sdBus hands
    // out the table only then.
    bool loaded = false;
};

// Stores the symbol's address cast to the member's exact pointer type; false when dlsym finds no
// such name.
template <typename Function>
bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// The library, loaded once and kept for the life of the process; null when
// it cannot be loaded.
const SdBus* sdBus() {
    // A function-local static, so the lambda runs once, on the first call, with thread-safe
    // initialisation; a failed load is not retried and the handle is never closed.
    static const SdBus table = [] {
        SdBus bus;
        void* library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            LOGD << "Cannot load libsystemd: " << ::dlerror();
            return bus;
        }
        // The && chain stops at the first missing symbol, which leaves loaded false and the
        // remaining pointers null.
        bus.loaded = bind(library, "sd_bus_open_system", bus.open_system) &&
                     bind(library, "sd_bus_set_method_call_timeout", bus.set_method_call_timeout) &&
                     bind(library, "sd_bus_call_method", bus.call_method) &&
                     bind(library, "sd_bus_get_property_string", bus.get_property_string) &&
                     bind(library, "sd_bus_get_property_trivial", bus.get_property_trivial) &&
                     bind(library, "sd_bus_message_enter_container", bus.message_enter_container) &&
                     bind(library, "sd_bus_message_read", bus.message_read) &&
                     bind(library, "sd_bus_message_unref", bus.message_unref) &&
                     bind(library, "sd_bus_flush_close_unref", bus.flush_close_unref) &&
                     bind(library, "sd_bus_error_free", bus.error_free);
        if (!bus.loaded) LOGD << "libsystemd lacks an sd-bus function";
        return bus;
    }();
    return table.loaded ? &table : nullptr;
}

struct BusUnref {
    void operator()(sd_bus* bus) const { sdBus()->flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sdBus()->message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// Frees an sd_bus_error on every path.
class BusError {
public:
    ~BusError() { sdBus()->error_free(&error_); }
    sd_bus_error* get() { return &error_; }
    // Prefers the bus's own message; otherwise result is a negative errno, so -result selects the
    // text, e.g. -ENOENT gives the text for ENOENT.
    std::string text(int result) const {
        return error_.message ? error_.message : std::strerror(-result);
    }

private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// Only these three types count as graphical; "tty" or any other type is skipped.
bool isGraphical(const std::string& type) { return type == "x11" || type == "wayland" || type == "mir"; }

// Type and activity of one session; false when they cannot be read.
bool readSession(sd_bus* bus, const std::string& path, std::string& type, bool& active) {
    BusError error;
    char* text = nullptr;
    int result = sdBus()->get_property_string(bus, kLogin, path.c_str(), kSessionInterface, "Type", error.get(), &text);
    if (result < 0) {
        LOGD << "Cannot read the type of session " << vornLog::oneLine(path) << ": " << vornLog::oneLine(error.text(result));
        return false;
    }
    // Copy, then free: the property string is allocated for the caller, who must free it.
    type = text;
    std::free(text);
    int flag = 0;
    BusError activeError;
    // 'b' reads a D-Bus boolean, which sd-bus stores in an int, hence flag is an int.
    result = sdBus()->get_property_trivial(bus, kLogin, path.c_str(), kSessionInterface, "Active",
                                         activeError.get(), 'b', &flag);
    if (result < 0) {
        LOGD << "Cannot read the state of session " << vornLog::oneLine(path) << ": " << vornLog::oneLine(activeError.text(result));
        return false;
    }
    active = flag != 0;
    return true;
}

}  // namespace

std::vector<DesktopSession> graphicalSessions() {
    std::vector<DesktopSession> sessions;
    const SdBus* sd = sdBus();
    if (sd == nullptr) return sessions;
    sd_bus* opened = nullptr;
    int result = sd->open_system(&opened);
    if (result < 0) {
        LOGD << "Cannot reach the system bus: " << std::strerror(-result);
        return sessions;
    }
    // Wrapped only after success, because a failed open leaves nothing to close; every return from
    // here on closes the bus through flush_close_unref.
    Bus bus(opened);
    // The result is not checked; if the timeout cannot be set, the calls keep the library's
    // default.
    sd->set_method_call_timeout(bus.get(), kCallTimeoutUsec);

    BusError error;
    sd_bus_message* replied = nullptr;
    // The empty signature sends ListSessions with no arguments; the reply is an array of structs
    // holding id, uid, user name, seat and object path.
    result = sd->call_method(bus.get(), kLogin, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                "ListSessions", error.get(), &replied, "");
    if (result < 0) {
        LOGD << "Cannot list the login sessions: " << vornLog::oneLine(error.text(result));
        return sessions;
    }
    Message reply(replied);
    if (sd->message_enter_container(reply.get(), SD_BUS_TYPE_ARRAY, "(susso)") < 0) return sessions;
    for (;;) {
        const char* id = nullptr;
        uint32_t uid = 0;
        const char* user = nullptr;
        const char* seat = nullptr;
        const char* path = nullptr;
        // Returns 0 at the end of the array, a positive value for each struct read and a negative
        // errno on error; the strings point into the reply and are copied into std::string before
        // it is released.
        result = sd->message_read(reply.get(), "(susso)", &id, &uid, &user, &seat, &path);
        if (result <= 0) {
            if (result < 0) LOGD << "Cannot read the login sessions: " << std::strerror(-result);
            break;
        }
        std::string type;
        bool active = false;
        // A session whose properties cannot be read is skipped; the others are still listed.
        if (!readSession(bus.get(), path, type, active)) continue;
        if (!active || !isGraphical(type)) continue;
        sessions.push_back(DesktopSession{id, static_cast<uid_t>(uid), user, type});
    }
    return sessions;
}

}  // namespace vornLinux
