/*
 * Holds the single server in an atomic pointer. It is created once and reached through functions
 * that check for null first. loadConfig reads the configuration file, with a default path resolved
 * on first use, and reports a usable port to the system log.
 */
#include "host/ServerInstance.h"

#include <syslog.h>

#include <atomic>
#include <memory>
#include <optional>

#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"
#include "server/mqServer.h"

namespace vornHost {

namespace {

// Never destroyed before the process ends. Atomic: the signal handler reads
// it, also while it is being created.
std::atomic<vornServer::mqServer*> server{nullptr};
std::optional<std::string> configPath;

// Installed as the server's reload handler. It rereads the configuration as a reload, then reopens
// the log.
void reloadFromServingThread() {
    loadConfig(true);
    vornLog::reopenLog();
}

}  // namespace

void server_create() {
    // A second call keeps the first server.
    if (server.load() != nullptr) return;
    auto* created = new vornServer::mqServer();  // lives for the whole process
    created->setReloadHandler(reloadFromServingThread);
    // The pointer is published only after the reload handler is set, so a signal never finds a
    // server without one.
    server.store(created);
}

int server_start() { return server ? server.load()->startServer() : 0; }

void server_stop() {
    if (vornServer::mqServer* current = server.load()) current->requestStop();
}

void server_request_reload() {
    if (vornServer::mqServer* current = server.load()) current->requestReload();
}

bool server_read_config(const std::string& path) { return server ? server.load()->readConfig(path) : false; }

int server_port() { return server ? server.load()->port() : 0; }

void server_init_log(const std::string& path, bool test) {
    if (server) server.load()->initLogger(path, test);
}

bool server_has_served() { return server ? server.load()->hasServed() : false; }

void setConfigPath(const std::string& path) { configPath = path; }

void loadConfig(bool reload) {
    // The default is fixed at the first load and kept for later reloads.
    if (!configPath) configPath = vornAPI::SystemPath("/etc/vorn-ulmar.conf");
    if (!server_read_config(*configPath)) return;
    int port = server_port();
    // A failed read or a port below 1 logs nothing to syslog.
    if (port < 1) return;
    syslog(LOG_INFO, "Read Configuration success, zmq port: %d.", port);
    if (reload) {
        syslog(LOG_INFO, "Reloaded configuration, path: %s, zmq port: %d.", configPath->c_str(), port);
    } else {
        syslog(LOG_INFO, "Configuration of path: %s, zmq port: %d.", configPath->c_str(), port);
    }
}

}  // namespace vornHost
