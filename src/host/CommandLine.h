#pragma once
#include <optional>
#include <string>

namespace vornHost {

struct CommandLine {
    std::string programName;
    std::optional<std::string> configPath;
    std::optional<std::string> testLogPath;
    std::optional<std::string> logPath;
    std::optional<std::string> pidPath;
    bool daemon = false;
    bool help = false;
    bool error = false;
};

// Parses the options "c:l:t:p:dh" and their long forms; a repeated option
// keeps its last value, arguments that are not options are ignored.
CommandLine parseCommandLine(int argc, char** argv);

// Makes the configuration, log and pid file paths absolute against the
// current directory.
void makePathsAbsolute(CommandLine& options);

void printUsage(const std::string& programName);

}  // namespace vornHost
