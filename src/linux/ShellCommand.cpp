#include "linux/ShellCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "server/log/Log.h"

namespace vornLinux {

ShellCommand::~ShellCommand() { LOGD << "Delete object"; }

std::optional<std::string> ShellCommand::execute(const std::string& command) {
    // "e": the pipe's descriptor must not leak into later children.
    FILE* pipe = popen(command.c_str(), "re");
    if (pipe == nullptr) {
        LOGE << "popen() failed! (" << command << "): " << std::strerror(errno);
        return std::nullopt;
    }
    std::string output;
    char buffer[128];
    size_t got = 0;
    // Read everything until end of file so the command never blocks on a
    // full pipe; pclose then waits for it to end.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    return output;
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
