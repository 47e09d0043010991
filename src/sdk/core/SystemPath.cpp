/*
 * Prefixes a fixed system path with the directory named by VORN_ULMAR_ROOT, or returns the path
 * unchanged when the variable is unset, empty or not a directory.
 */
#include "sdk/core/SystemPath.h"

#include <sys/stat.h>

#include <cstdlib>

namespace vornAPI {

std::string SystemPath(const std::string& path) {
    const char* root = std::getenv("VORN_ULMAR_ROOT");
    if (root == nullptr || *root == '\0') return path;
    struct stat st{};
    if (::stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) return path;
    std::string base(root);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Trailing slashes are trimmed first, so root "/srv/" and path "proc" give "/srv/proc", and
    // "/proc" gives "/srv/proc" too.
    if (path.empty() || path.front() != '/') return base + "/" + path;
    return base + path;
}

}  // namespace vornAPI
