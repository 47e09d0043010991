#pragma once
#include <cstring>
#include <memory>
#include <string>

namespace vornServer {

// A 255-byte result buffer for the SDK's text functions (254 characters and
// a terminating zero). The reply takes the text up to its zero, never past
// the buffer, whatever a job left in it.
class SdkTextBuffer {
public:
    static constexpr std::size_t kSize = 255;

    SdkTextBuffer() : bytes(std::make_unique<char[]>(kSize)) {}
    char* get() { return bytes.get(); }
    std::string text() const { return std::string(bytes.get(), strnlen(bytes.get(), kSize)); }

private:
    std::unique_ptr<char[]> bytes;
};

}  // namespace vornServer
