#pragma once
#include <string>

// The process-wide server, reached only through these functions. Each does
// nothing and returns 0 (false) while the server does not exist.
namespace vornHost {

void server_create();
int server_start();
void server_stop();           // async-signal-safe: only flags the stop
void server_request_reload(); // async-signal-safe: reload before the next request
bool server_read_config(const std::string& path);
int server_port();
void server_init_log(const std::string& path, bool test);
bool server_has_served();

// Reads the configuration file (default "/etc/vorn-ulmar.conf") into the
// server and reports it to the system log.
void loadConfig(bool reload);
void setConfigPath(const std::string& path);

}  // namespace vornHost
