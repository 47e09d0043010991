/*
 * Parses the command line with getopt_long into a CommandLine record, turns the relative file
 * paths in it into absolute ones, and prints the usage text.
 */
#include "host/CommandLine.h"

#include <getopt.h>

#include <cstdio>
#include <filesystem>

namespace vornHost {

CommandLine parseCommandLine(int argc, char** argv) {
    static const option longOptions[] = {
        {"conf_file", required_argument, nullptr, 'c'},
        {"test_file", required_argument, nullptr, 't'},
        {"log_file", required_argument, nullptr, 'l'},
        {"pid_file", required_argument, nullptr, 'p'},
        {"daemon", no_argument, nullptr, 'd'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    CommandLine result;
    // A null or missing argv[0] falls back to the fixed name.
    result.programName = argc > 0 && argv[0] ? argv[0] : "vorn-ulmar";
    // Resetting optind makes every call start at argv[1], even when options were already parsed in
    // this process.
    optind = 1;
    int option;
    while ((option = getopt_long(argc, argv, "c:l:t:p:dh", longOptions, nullptr)) != -1) {
        switch (option) {
            case 'c': result.configPath = optarg; break;
            case 't': result.testLogPath = optarg; break;
            case 'l': result.logPath = optarg; break;
            case 'p': result.pidPath = optarg; break;
            case 'd': result.daemon = true; break;
            case 'h': result.help = true; break;
            // getopt_long returns '?' for an unknown option or a missing argument; both end up
            // here.
            default: result.error = true; break;
        }
        // Parsing stops at the first help or error, so any options after it are not read.
        if (result.help || result.error) break;
    }
    return result;
}

void makePathsAbsolute(CommandLine& options) {
    for (std::optional<std::string>* path :
         {&options.configPath, &options.testLogPath, &options.logPath, &options.pidPath}) {
        // Absent, empty and already absolute paths are left as they are.
        if (!*path || (*path)->empty() || (*path)->front() == '/') continue;
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(**path, error);
        // Without a current directory the path is left as given.
        if (!error) **path = absolute.string();
    }
}

void printUsage(const std::string& programName) {
    std::printf("\n Usage: %s [OPTIONS]\n\n", programName.c_str());
    std::puts("  Options:");
    std::puts("   -h --help                 Print this help");
    std::puts("   -c --conf_file filename   Read configuration from the file");
    std::puts("   -t --test_file filename \t Test SDK process");
    std::puts("   -l --log_file  filename   Write logs to the file");
    std::puts("   -d --daemon               Daemonize this application");
    std::puts("   -p --pid_file  filename   PID file used by daemonized app");
    std::puts("");
    std::fflush(stdout);
}

}  // namespace vornHost
