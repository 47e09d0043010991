#include "linux/ShellCommand.h"

#include <unistd.h>

#include "linux/ProgramRunner.h"
#include "server/log/Log.h"

namespace vornLinux {

ShellCommand::~ShellCommand() { LOGD << "Delete object"; }

std::optional<std::string> ShellCommand::execute(const std::string& command) {
    // The same start as every other program: nothing of the daemon leaks
    // in (descriptors, signal state), reads resume after a signal, and the
    // whole output is read before the shell is waited for.
    ProgramCall call;
    call.arguments = {"/bin/sh", "-c", command};
    return runProgram(call);
}

std::string ShellCommand::hostName() {
    char name[1024] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return std::string();
    }
    return std::string(name);
}

std::string ShellCommand::account() {
    std::optional<std::string> output = execute("last");
    if (!output) {
        return "-";
    }
    return firstAccount(*output);
}

std::string firstAccount(const std::string& lastOutput) {
    // Only the first line names a login; on an empty log "last" prints a
    // blank line and a "wtmp begins" note, which is not an account.
    const std::string firstLine = lastOutput.substr(0, lastOutput.find('\n'));
    const std::string::size_type blank = firstLine.find(' ');
    if (blank == std::string::npos || blank == 0) {
        return "-";
    }
    return firstLine.substr(0, blank);
}

}  // namespace vornLinux
