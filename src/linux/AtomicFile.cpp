#include "linux/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sdk/core/WriteAll.h"
#include "server/log/Log.h"

namespace vornLinux {
namespace {

std::string directoryOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool fail(const std::string& what, const std::string& path) {
    LOGE << "Cannot replace " << path << ": " << what << ": " << std::strerror(errno);
    return false;
}

}  // namespace

bool replaceFileContent(const std::string& path, const std::string& text) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return fail("resolve", path);
    const std::string target(resolved.get());

    struct stat old{};
    if (::stat(target.c_str(), &old) != 0) return fail("stat", target);

    const std::string directory = directoryOf(target);
    // One fixed name beside the file: a rewrite cut short by a kill leaves at
    // most this one file behind, and the next rewrite removes it first.
    const std::string temporary = target + ".vorn-ulmar-new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("create temporary file", target);

    bool ok = vornAPI::WriteAll(fd, text);
    if (!ok) fail("write", temporary);
    if (ok) {
        struct stat created{};
        // Only ask for the owner when it differs: an unprivileged caller may
        // still replace a file it owns itself.
        if (::fstat(fd, &created) != 0) {
            ok = fail("stat", temporary);
        } else if ((created.st_uid != old.st_uid || created.st_gid != old.st_gid) &&
                   ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            ok = fail("keep owner", temporary);
        }
    }
    // After the owner: a change of owner may clear set-id bits.
    if (ok && ::fchmod(fd, old.st_mode & 07777) != 0) ok = fail("keep mode", temporary);
    if (ok && ::fsync(fd) != 0) ok = fail("flush", temporary);
    if (::close(fd) != 0 && ok) ok = fail("close", temporary);
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) ok = fail("rename", temporary);
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace vornLinux
