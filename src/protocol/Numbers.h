#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vornServer {

// Reads a decimal number the way a formatted stream extraction does: leading
// white space is skipped, an optional sign and digits are read, the text after
// the digits is ignored. Nothing when no digits come first or the number does
// not fit.
std::optional<int32_t> leadingInt32(const std::string& text);
std::optional<int64_t> leadingInt64(const std::string& text);

}  // namespace vornServer
