/*
 * Calls write(2) repeatedly, dropping each written prefix from the view and retrying on EINTR
 * until nothing is left.
 */
#include "sdk/core/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace vornAPI {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write also counts as failure, so the loop cannot spin without progress.
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace vornAPI
