#include "linux/InputFile.h"

#include <fcntl.h>

namespace vornLinux {

InputFile::InputFile(const std::string& path) : std::istream(nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // The buffer owns the descriptor and closes it.
    buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in);
    rdbuf(buffer_.get());
}

}  // namespace vornLinux
