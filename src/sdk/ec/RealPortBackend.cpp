/*
 * Grants and gives back this process's permission for the two 4-port ranges at 0x280 and 0x6C
 * through ioperm, and passes byte reads and writes straight to inb and outb. Open records each
 * grant, so Close releases only what was granted; the destructor closes too.
 */
#include "sdk/ec/RealPortBackend.h"

#include <sys/io.h>

namespace vornAPI {

namespace {
constexpr unsigned long FirstRange = 0x280;
constexpr unsigned long SecondRange = 0x6C;
constexpr unsigned long RangeLength = 4;
}  // namespace

RealPortBackend::~RealPortBackend() {
    Close();
}

int RealPortBackend::Open() {
    firstGranted = ioperm(FirstRange, RangeLength, 1) == 0;
    if (!firstGranted)
        return 1;
    // Reached only when the first range was granted, so after a failed first request the second
    // range is never asked for.
    secondGranted = ioperm(SecondRange, RangeLength, 1) == 0;
    return secondGranted ? 0 : 1;
}

void RealPortBackend::Close() {
    if (firstGranted)
        ioperm(FirstRange, RangeLength, 0);
    if (secondGranted)
        ioperm(SecondRange, RangeLength, 0);
    // Clearing both flags makes a second Close, or the destructor after an explicit Close, release
    // nothing again.
    firstGranted = secondGranted = false;
}

uint8_t RealPortBackend::Read(uint16_t port) {
    return inb(port);
}

void RealPortBackend::Write(uint16_t port, uint8_t value) {
    outb(value, port);
}

}  // namespace vornAPI
