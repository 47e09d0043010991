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
    // First of all: a stop at any moment of start-up must end the daemon
    // cleanly, not kill it half-started.
    installSignalHandlers();
    CommandLine options = parseCommandLine(argc, argv);
    if (options.help) {
        printUsage(options.programName);
        return 0;
    }
    if (options.error) {
        printUsage(options.programName);
        return 1;
    }

    if (options.daemon) {
        // The daemon works from "/": paths given relative to where it was
        // started must keep pointing there.
        makePathsAbsolute(options);
        daemonize(options.pidPath);
    }

    openlog(options.programName.c_str(), LOG_PID | LOG_CONS, LOG_DAEMON);
    syslog(LOG_INFO, "Started %s", options.programName.c_str());

    server_create();
    // A stop that came before the server existed had nothing to stop yet.
    if (stopRequested()) server_stop();

    if (options.testLogPath) {
        server_init_log(*options.testLogPath, true);
    } else if (options.logPath) {
        server_init_log(*options.logPath, false);
    }

    if (options.configPath) setConfigPath(*options.configPath);
    loadConfig(false);

    server_start();
    // A daemon that never served (SDK not opened, endpoint not bound) must be
    // seen as failed by its service manager; a stop during start-up is a
    // clean end.
    int status = server_has_served() || stopRequested() ? 0 : 1;
    releasePidFile();

    syslog(LOG_INFO, "Stopped %s", options.programName.c_str());
    closelog();
    vornLog::shutdownLog();
    return status;
}
