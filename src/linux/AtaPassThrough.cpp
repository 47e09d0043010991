#include "linux/AtaPassThrough.h"

#include <algorithm>

namespace vornLinux {

namespace {

constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kDriverSense = 0x08;  // driver status: sense data came back

constexpr uint8_t kSenseNoSense = 0x0;
constexpr uint8_t kSenseRecoveredError = 0x1;

constexpr uint8_t kAtaError = 0x01;        // ATA status: ERR
constexpr uint8_t kAtaDeviceFault = 0x20;  // ATA status: DF
constexpr uint8_t kAtaStatusReturn = 0x09;  // sense descriptor: ATA status return

bool AtaStatusFailed(uint8_t status) { return (status & (kAtaError | kAtaDeviceFault)) != 0; }

// The sense data a request returned: an error unless the sense key says
// nothing or a recovered error, and the ATA status it carries is clean.
bool SenseReportsError(const uint8_t* sense, unsigned length) {
    if (length < 1) return false;
    const uint8_t format = sense[0] & 0x7F;
    if (format == 0x72 || format == 0x73) {
        // Descriptor format: key in byte 1, descriptors from byte 8.
        if (length < 2) return true;
        const uint8_t key = sense[1] & 0x0F;
        if (key != kSenseNoSense && key != kSenseRecoveredError) return true;
        const unsigned total = length >= 8 ? std::min(length, 8u + sense[7]) : length;
        for (unsigned at = 8; at + 2 <= total; at += 2u + sense[at + 1]) {
            if (sense[at] == kAtaStatusReturn && at + 13 < total) return AtaStatusFailed(sense[at + 13]);
        }
        return false;
    }
    if (format == 0x70 || format == 0x71) {
        // Fixed format: key in byte 2; the ATA status, when the translation
        // put it there, in byte 4 (the information field).
        if (length < 3) return true;
        const uint8_t key = sense[2] & 0x0F;
        if (key != kSenseNoSense && key != kSenseRecoveredError) return true;
        return length > 4 && AtaStatusFailed(sense[4]);
    }
    return true;  // sense data of no known format
}

}  // namespace

std::array<uint8_t, 12> SmartReadDataCommand() {
    // Byte 1: protocol 4 (PIO data-in) in bits 4..1. Byte 2: transfer from
    // the device, length in sectors, taken from the sector count. Features
    // 0xD0 = SMART READ DATA, one sector, LBA mid/high 0x4F/0xC2, command
    // 0xB0 = SMART.
    return {0xA1, 0x08, 0x0E, 0xD0, 0x01, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00, 0x00};
}

bool PassThroughSucceeded(const sg_io_hdr_t& io) {
    if (io.host_status != 0) return false;
    const uint8_t driver = io.driver_status & 0x0F;
    if (driver != 0 && driver != kDriverSense) return false;
    const uint8_t status = io.status & 0x7E;
    if (status != kStatusGood && status != kStatusCheckCondition) return false;
    const unsigned senseLength = io.sb_len_wr;
    if (senseLength == 0) return status == kStatusGood;
    return !SenseReportsError(io.sbp, senseLength);
}

}  // namespace vornLinux
