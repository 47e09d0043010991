#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vornLinux {

// The user a program is started as (the caller must be allowed to switch).
struct RunIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // supplementary groups
};

// One program start without a shell: every argument reaches the program
// exactly as given, so no character of it can start anything else.
struct ProgramCall {
    // arguments[0] is the program; a name without "/" is searched on the
    // caller's PATH.
    std::vector<std::string> arguments;
    // When set, the program sees only these "NAME=value" entries instead of
    // the caller's environment.
    std::optional<std::vector<std::string>> environment;
    // When set, the program runs as this user.
    std::optional<RunIdentity> identity;
};

// Starts the program, reads its standard output to the end and waits for it.
// Standard input is the null device. The exit status is not looked at.
// Empty when the program could not be found or started.
std::optional<std::string> runProgram(const ProgramCall& call);

// The file that running "program" would start, searched on PATH the way the
// shell does; empty when there is none.
std::optional<std::string> findProgram(const std::string& program);

// The call written as one line for log messages.
std::string describeCall(const ProgramCall& call);

}  // namespace vornLinux
