#pragma once
// The SCSI generic request that carries ATA SMART READ DATA to a SATA disk,
// and the reading of its outcome.
#include <scsi/sg.h>

#include <array>
#include <cstdint>

namespace vornLinux {

// ATA PASS-THROUGH (12) with SMART READ DATA: PIO data-in, one sector.
std::array<uint8_t, 12> SmartReadDataCommand();

// Whether a request that SG_IO carried out succeeded: no transport, driver
// or SCSI status error, and no sense data reporting one (an ATA status
// returned in the sense data counts when its error or fault bit is set).
bool PassThroughSucceeded(const sg_io_hdr_t& io);

}  // namespace vornLinux
