#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vornLinux {

using DiskBlock = std::array<uint8_t, 512>;

// The two wear requests a disk answers, kept apart from the wear arithmetic
// so that it can be driven with given data blocks.
class DiskDevice {
public:
    virtual ~DiskDevice() = default;

    // ATA SMART READ DATA through an ATA PASS-THROUGH (12) SCSI generic
    // request on `node`. False when the node cannot be opened, the request
    // fails, or its status or sense data report an error.
    virtual bool ReadSmartData(const std::string& node, DiskBlock& block);

    // The SMART / health information log page (0x02) of an NVMe controller,
    // through the NVMe driver's admin pass-through on `node`.
    virtual bool ReadNvmeHealthLog(const std::string& node, DiskBlock& page);
};

}  // namespace vornLinux
