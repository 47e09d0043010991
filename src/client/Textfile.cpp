/*
 * Writes the text to a hidden temporary file beside the target and then renames it into place, so
 * the target is replaced only after every write, the mode change, the flush and the close have
 * succeeded. Any failure removes the temporary file and is returned as a message that ends with
 * strerror's text.
 */
#include "client/Textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vornClient {

namespace {

// Must be called right after the failing call, while errno still describes that failure.
std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string writeTextfile(const std::string& directory, const std::string& text) {
    const std::string target = directory + "/" + kTextfileName;
    // The collector reads only names ending in ".prom"; this one does not.
    std::string temporary = directory + "/." + kTextfileName + ".XXXXXX";
    // mkstemp replaces the XXXXXX in place, which is why the temporary name is kept in a mutable
    // string.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return failure("cannot create a file in", directory);
    std::string error;
    size_t written = 0;
    while (error.empty() && written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        // An interrupted write is retried, and a short write continues from the count already
        // written.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            error = failure("cannot write", temporary);
        else
            written += static_cast<size_t>(n);
    }
    if (error.empty() && fchmod(fd, 0644) != 0) error = failure("cannot set the mode of", temporary);
    if (error.empty() && fsync(fd) != 0) error = failure("cannot flush", temporary);
    // close runs even after an earlier error, so the descriptor is always released; a close
    // failure is reported only when nothing failed before it.
    if (close(fd) != 0 && error.empty()) error = failure("cannot close", temporary);
    if (error.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = failure("cannot rename to", target);
    }
    if (!error.empty()) unlink(temporary.c_str());
    return error;
}

}  // namespace vornClient
