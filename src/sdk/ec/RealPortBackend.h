#pragma once
#include "sdk/ec/PortBackend.h"

namespace vornAPI {

// The machine's ports, through the kernel's per-process I/O permission
// bitmap (needs CAP_SYS_RAWIO).
class RealPortBackend : public PortBackend {
public:
    ~RealPortBackend() override;
    int Open() override;
    void Close() override;
    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;

private:
    bool firstGranted = false;
    bool secondGranted = false;
};

}  // namespace vornAPI
