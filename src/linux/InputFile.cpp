#include "linux/InputFile.h"

#include <fcntl.h>

namespace vornLinux {

InputFile::InputFile(const std::string& path) : std::istream(nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The buffer owns the descriptor and closes it. Without a file it is a
    // closed buffer, and the stream fails the way std::ifstream does.
    buffer_ = fd < 0 ? std::make_unique<__gnu_cxx::stdio_filebuf<char>>()
                     : std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in);
    rdbuf(buffer_.get());
    if (fd < 0) setstate(std::ios::failbit);
}

}  // namespace vornLinux
