#pragma once
#include <cstdint>

namespace vornAPI {

// Result of every SDK call.
enum APIResult : std::int32_t {
    Success = 0,
    Failed = 1,            // a job failed; its text is the gate's last message
    InvalidParameter = 2,  // handle 0, or a raw transfer longer than 16 bytes
    NotSupported = 3,      // no feature for the function on this product
    NotInitialized = -1,   // SDK not opened, or no runnable job
};

}  // namespace vornAPI
