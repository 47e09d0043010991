#pragma once
#include <optional>
#include <string>

namespace vornLinux {

// Runs command lines through the system shell and provides the two small
// look-ups of the Linux query: the last logged-in account and the host name.
class ShellCommand {
public:
    ShellCommand() = default;
    virtual ~ShellCommand();
    ShellCommand(const ShellCommand&) = delete;
    ShellCommand& operator=(const ShellCommand&) = delete;

    // Runs the command line through /bin/sh and returns everything it wrote
    // to its standard output. The exit status is not looked at. Empty when
    // the command could not be started at all (no pipe, no process).
    std::optional<std::string> execute(const std::string& command);

    // The machine's host name.
    std::string hostName();

    // The user name of the most recent login as "last" lists it; "-" when
    // there is none or "last" cannot be run.
    std::string account();
};

// The user name at the start of "last" output: the text before the first
// blank of the first line, "-" when that line holds no name.
std::string firstAccount(const std::string& lastOutput);

}  // namespace vornLinux
