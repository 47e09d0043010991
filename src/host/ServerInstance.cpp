#include "host/ServerInstance.h"

#include <syslog.h>

#include <memory>
#include <optional>

#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"
#include "server/mqServer.h"

namespace vornHost {

namespace {

// Never destroyed before the process ends.
vornServer::mqServer* server = nullptr;
std::optional<std::string> configPath;

void reloadFromServingThread() {
    loadConfig(true);
    vornLog::reopenLog();
}

}  // namespace

void server_create() {
    if (server != nullptr) return;
    server = new vornServer::mqServer();  // lives for the whole process
    server->setReloadHandler(reloadFromServingThread);
}

int server_start() { return server ? server->startServer() : 0; }

void server_stop() {
    if (server) server->requestStop();
}

void server_request_reload() {
    if (server) server->requestReload();
}

bool server_read_config(const std::string& path) { return server ? server->readConfig(path) : false; }

int server_port() { return server ? server->port() : 0; }

void server_init_log(const std::string& path, bool test) {
    if (server) server->initLogger(path, test);
}

bool server_has_served() { return server ? server->hasServed() : false; }

void setConfigPath(const std::string& path) { configPath = path; }

void loadConfig(bool reload) {
    if (!configPath) configPath = vornAPI::SystemPath("/etc/vorn-ulmar.conf");
    if (!server_read_config(*configPath)) return;
    int port = server_port();
    if (port < 1) return;
    syslog(LOG_INFO, "Read Configuration success, zmq port: %d.", port);
    if (reload) {
        syslog(LOG_INFO, "Reloaded configuration, path: %s, zmq port: %d.", configPath->c_str(), port);
    } else {
        syslog(LOG_INFO, "Configuration of path: %s, zmq port: %d.", configPath->c_str(), port);
    }
}

}  // namespace vornHost
