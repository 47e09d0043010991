// The SMART attribute walk and the NVMe health page on arbitrary 512-byte
// blocks: the remaining life is unknown (-1) or a share from 0 to 100.

#include <algorithm>
#include <cmath>

#include "FuzzSupport.h"
#include "linux/DiskLifespan.h"

using namespace vornLinux;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiskBlock block{};
    std::copy_n(data, std::min(size, block.size()), block.begin());

    const double smart = DiskLifespan::FromSmartData(block);
    FUZZ_CHECK(smart == -1.0 || (std::isfinite(smart) && smart >= 0.0 && smart <= 100.0), std::to_string(smart));
    const double nvme = DiskLifespan::FromNvmeHealthLog(block);
    FUZZ_CHECK(nvme >= 0.0 && nvme <= 100.0, std::to_string(nvme));
    return 0;
}
