#pragma once
// A throw-away system root: VORN_ULMAR_ROOT points at it while the object
// lives, so the monitors read their kernel files from here.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vornTest {

class TempRoot {
public:
    TempRoot() {
        char pattern[] = "/tmp/vorn-linux-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        ::setenv("VORN_ULMAR_ROOT", dir_.c_str(), 1);
    }
    ~TempRoot() {
        ::unsetenv("VORN_ULMAR_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Writes `text` to the system path `path` ("/proc/stat") below the root.
    void Write(const std::string& path, const std::string& text) const {
        const auto file = dir_ / path.substr(1);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::trunc) << text;
    }

    void Remove(const std::string& path) const { std::filesystem::remove(dir_ / path.substr(1)); }

    // A symbolic link at system path `path` pointing at `target` (relative).
    void Link(const std::string& path, const std::string& target) const {
        const auto link = dir_ / path.substr(1);
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_directory_symlink(target, link);
    }

    void MakeDir(const std::string& path) const { std::filesystem::create_directories(dir_ / path.substr(1)); }

private:
    std::filesystem::path dir_;
};

}  // namespace vornTest
