#include "sdk/core/CAPIJobLinuxWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "sdk/core/APIFunction.h"
#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"

namespace vornAPI {

bool CAPIJobLinuxWrite::Run() {
    LOGD << "Start run Linux write job.";
    if (exchange->func != vornAPI::APIFunction::SetBrightness) return false;
    return SetBrightness();
}

bool CAPIJobLinuxWrite::SetBrightness() {
    const std::string path = SystemPath(kBacklightBrightnessPath);
    // Truncated: a shorter number must not leave digits of the old one in a
    // regular file (sysfs attributes accept and ignore the truncation).
    int fd = ::open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        LOGD << "open brightness error";
        return false;
    }
    // The level as an unsigned decimal, no newline: a negative level becomes
    // its 64-bit two's complement.
    const std::string text = std::to_string(static_cast<std::uint64_t>(exchange->value));
    ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
    return written > 0;
}

}  // namespace vornAPI
