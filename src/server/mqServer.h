#pragma once
#include <atomic>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

#include "dispatch/mqControl.h"

namespace zmq {
class socket_t;
class message_t;
}

namespace vornServer {

// Settings read from the configuration file.
struct ServerSettings {
    int32_t port = 5650;
    // IPv4 address to bind, or "*" for every interface. Local only by default:
    // the requests include shutting the machine down.
    std::string address = "127.0.0.1";
    // Largest request the socket accepts; larger ones are refused by libzmq.
    int64_t maxRequest = 65536;
    // Only root, the service's user and this group's members may change the
    // machine; "*" lets everyone.
    std::string controlGroup = vornAccess::kDefaultControlGroup;
    // Path of a Unix-domain socket served beside the TCP port; none when empty.
    std::string ipcPath;
    // Port of the event (PUB) socket on the same address; 0: no events.
    int32_t eventPort = 5651;
    // Milliseconds between two readings of the event sampler.
    int32_t eventIntervalMs = 2000;
};

// Owns the request endpoint: opens the SDK, binds the REP socket and answers
// requests one at a time on the calling thread.
class mqServer {
public:
    mqServer();
    ~mqServer();
    mqServer(const mqServer&) = delete;
    mqServer& operator=(const mqServer&) = delete;

    int32_t startServer();
    void runServer();
    // Ends serving and releases the SDK and the dispatcher (main thread).
    void stopServer();
    // Async-signal-safe part of the stop: only flags are written.
    void requestStop() noexcept {
        running.store(0);
        sdkResult.store(-1);
    }
    // Async-signal-safe: asks the serving loop to re-read the configuration.
    void requestReload() noexcept { reloadPending.store(1); }

    bool readConfig(const std::string& path);
    void initLogger(const std::string& path, bool test);

    // Called on the main thread before the next request when a reload was asked.
    void setReloadHandler(void (*handler)()) { reloadHandler = handler; }

    int32_t port() const { return settings.port; }
    const ServerSettings& currentSettings() const { return settings; }
    bool hasServed() const { return bound; }
    std::string endpoint() const;

private:
    void serveLoop(zmq::socket_t& socket);
    // Waits for the next request; false when the wait ended without one (a
    // signal or the receive timeout). A stop ends serving through the
    // exception path.
    bool waitForRequest(zmq::socket_t& socket, zmq::message_t& request);
    void runPendingReload();

    std::atomic<int32_t> running{1};
    ServerSettings settings;
    std::atomic<int32_t> sdkResult{-1};
    std::unique_ptr<mqControl> control;

    std::atomic<int32_t> reloadPending{0};
    void (*reloadHandler)() = nullptr;
    // Longest wait for a request between two looks at the stop and reload
    // flags: the bound on how late a signal that arrives just before the
    // receive blocks is seen (one that arrives while it blocks interrupts it).
    // With the reply linger this keeps such a stop under half a second; the
    // idle wake-ups it costs are a few microseconds each.
    static constexpr int stopCheckMs = 250;
    bool bound = false;
    bool sdkOpen = false;
};

}  // namespace vornServer
