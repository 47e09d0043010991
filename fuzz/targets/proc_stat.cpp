// The CPU monitor on arbitrary "/proc/stat" contents: the input is two
// samples separated by the first NUL byte, read at the start and at the end
// of one window. The usage answered is always a whole percent from 0 to 100.

#include <cstdlib>

#include "FuzzSupport.h"
#include "linux/CPUMonitor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::ScratchRoot();
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = vornFuzz::AsText(data, size);
    const size_t cut = input.find('\0');
    const std::string first = input.substr(0, cut);
    const std::string second = cut == std::string::npos ? input : input.substr(cut + 1);

    vornLinux::CPUMonitor monitor;
    vornFuzz::WriteRootFile("proc/stat", first);
    monitor.Prepare();
    vornFuzz::WriteRootFile("proc/stat", second);
    monitor.Capture();
    const std::string text = monitor.GetValue(vornServer::cmdCpuUsage);
    char* end = nullptr;
    const long usage = std::strtol(text.c_str(), &end, 10);
    FUZZ_CHECK(!text.empty() && *end == '\0', text);
    FUZZ_CHECK(usage >= 0 && usage <= 100, text);
    FUZZ_CHECK(monitor.GetValue(vornServer::cmdDiskRead).empty(), "other codes answer nothing");
    return 0;
}
