/*
 * Each process gets one scratch directory, created on first use and exported as VORN_ULMAR_ROOT.
 * WriteRootFile places files below it, so ScratchRoot must run before code under test reads that
 * variable. Fail prints where a check failed and aborts, so libFuzzer saves the input.
 */
#include "FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/log/Log.h"

namespace vornFuzz {

namespace fs = std::filesystem;

const std::string& ScratchRoot() {
    // The static local runs this lambda once per process. The pid in the name keeps parallel
    // fuzzing processes apart, and remove_all clears any directory left by an earlier process that
    // had the same pid.
    static const std::string root = [] {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path dir = base / ("vorn-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("VORN_ULMAR_ROOT", dir.c_str(), 1);
        // Removed when the process ends normally; a crashed run leaves it
        // for inspection.
        std::atexit([] {
            std::error_code ignored;
            // The variable is read again at exit, so whatever it points to then is removed.
            fs::remove_all(std::getenv("VORN_ULMAR_ROOT"), ignored);
        });
        return dir.string();
    }();
    return root;
}

void WriteRootFile(const std::string& relative, const std::string& data) {
    const fs::path path = fs::path(ScratchRoot()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // The stream state is checked only after the write, so a file that failed to open is reported
    // here too.
    if (!out) Fail(__FILE__, __LINE__, "write", path.string());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void LogEverything() {
    vornLog::initLog("/dev/null", vornLog::verbose);
}

void Fail(const char* file, int line, const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, what, detail.c_str());
    std::abort();
}

}  // namespace vornFuzz
