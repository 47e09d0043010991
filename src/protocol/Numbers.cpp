/*
 * Reads the leading decimal number of a string with strtoll; the 32-bit form reuses the 64-bit
 * read and narrows it after a range check.
 */
#include "protocol/Numbers.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace vornServer {

std::optional<int64_t> leadingInt64(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno only on overflow, so it is cleared first to keep an earlier ERANGE from
    // failing this read.
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<int32_t> leadingInt32(const std::string& text) {
    auto value = leadingInt64(text);
    // For example, "3000000000" fits in 64 bits but exceeds 2147483647, so it gives nothing.
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

}  // namespace vornServer
