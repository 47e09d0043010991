// vorn-ulmar: hardware service for the machine it runs on.
#include <syslog.h>

#include <iostream>

#include "host/CommandLine.h"
#include "host/Daemon.h"
#include "host/ServerInstance.h"
#include "host/Signals.h"
#include "server/log/Log.h"

int main(int argc, char** argv) {
    using namespace vornHost;
    CommandLine options = parseCommandLine(argc, argv);
    if (options.help) {
        printUsage(options.programName);
        return 0;
    }
    if (options.error) {
        printUsage(options.programName);
        return 1;
    }

    if (options.daemon) daemonize(options.pidPath);

    openlog(options.programName.c_str(), LOG_PID | LOG_CONS, LOG_DAEMON);
    syslog(LOG_INFO, "Started %s", options.programName.c_str());

    installSignalHandlers(options.pidPath ? options.pidPath->c_str() : nullptr);
    server_create();

    if (options.testLogPath) {
        server_init_log(*options.testLogPath, true);
    } else if (options.logPath) {
        server_init_log(*options.logPath, false);
    }

    if (options.configPath) setConfigPath(*options.configPath);
    loadConfig(false);

    server_start();
    // A daemon that never served (SDK not opened, endpoint not bound) must be
    // seen as failed by its service manager.
    int status = server_has_served() ? 0 : 1;

    syslog(LOG_INFO, "Stopped %s", options.programName.c_str());
    closelog();
    vornLog::shutdownLog();
    return status;
}
