#pragma once
#include <ext/stdio_filebuf.h>

#include <istream>
#include <memory>
#include <string>

namespace vornLinux {

// A file read as a stream, opened close-on-exec (std::ifstream cannot be):
// a program started meanwhile on another thread never inherits it. A file
// that cannot be opened reads as a failed, empty stream, like std::ifstream.
class InputFile : public std::istream {
public:
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool is_open() const { return buffer_->is_open(); }

private:
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
};

}  // namespace vornLinux
