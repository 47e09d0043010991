#pragma once
#include <string_view>

namespace vornAPI {

// Writes all of data to fd, going on after a signal and after a short write.
// False when a write fails (the rest is not written).
bool WriteAll(int fd, std::string_view data);

}  // namespace vornAPI
