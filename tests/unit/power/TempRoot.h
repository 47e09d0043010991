/*
 * Gives each test its own system root. The constructor makes a unique directory under the system
 * temp directory, creates etc/UPower in it and points VORN_ULMAR_ROOT at it; the destructor unsets
 * the variable and deletes the tree. readFile and writeFile move whole files in binary mode, so
 * '\r' bytes and a missing last newline stay as they are.
 */
#pragma once
// A private system root for one test: VORN_ULMAR_ROOT points at a fresh
// directory that holds etc/UPower/UPower.conf, removed again afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace powertest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class TempRoot {
public:
    TempRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "power-root-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(upowerDir());
        ::setenv("VORN_ULMAR_ROOT", root.c_str(), 1);
    }
    ~TempRoot() {
        ::unsetenv("VORN_ULMAR_ROOT");
        std::error_code ignored;
        // Owner rights are restored first so the removal can enter the directory even if a test
        // locked it. Errors from both steps are ignored.
        std::filesystem::permissions(upowerDir(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root, ignored);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    std::string upowerDir() const { return root + "/etc/UPower"; }
    std::string configFile() const { return upowerDir() + "/UPower.conf"; }

    std::string root;
};

}  // namespace powertest
