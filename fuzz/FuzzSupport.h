#pragma once
// Shared pieces of the fuzz targets: a scratch system root that the code
// under test reads its fixed files from, a check that stops the run with a
// message, and logging switched on (to the null device) so that every log
// expression is evaluated too.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vornFuzz {

// Creates the scratch root once per process (below /dev/shm when it exists)
// and points VORN_ULMAR_ROOT at it. Returns its path.
const std::string& ScratchRoot();

// Writes `data` to `relative` below the scratch root, creating directories.
void WriteRootFile(const std::string& relative, const std::string& data);

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Turns on every log severity, written to the null device.
void LogEverything();

[[noreturn]] void Fail(const char* file, int line, const char* what, const std::string& detail);

inline std::string AsText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace vornFuzz

// Aborts the run (libFuzzer saves the input) when the condition is false.
#define FUZZ_CHECK(condition, detail)                                              \
    do {                                                                           \
        if (!(condition)) ::vornFuzz::Fail(__FILE__, __LINE__, #condition, detail); \
    } while (false)
