/*
 * Checks the SMART READ DATA pass-through command bytes and PassThroughSucceeded. That function
 * judges an SG_IO result from its SCSI status, its host and driver status, and the sense data the
 * call reported. The sense builders produce descriptor and fixed format data, so each case varies
 * one field that decides the outcome.
 */
#include "linux/AtaPassThrough.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AtaPassThrough, SmartReadDataIsAPioDataInCommand) {
    const std::array<uint8_t, 12> expected = {0xA1, 0x08, 0x0E, 0xD0, 0x01, 0x00,
                                              0x4F, 0xC2, 0x00, 0xB0, 0x00, 0x00};
    EXPECT_EQ(vornLinux::SmartReadDataCommand(), expected);
    // Protocol field (bits 4..1 of byte 1): 4 = PIO data-in, not 6 = DMA.
    EXPECT_EQ((vornLinux::SmartReadDataCommand()[1] >> 1) & 0x0F, 4);
}

// An ATA status return descriptor (code 0x09) carrying `ataStatus`.
std::vector<uint8_t> DescriptorSense(uint8_t key, uint8_t ataStatus) {
    std::vector<uint8_t> sense(22, 0);
    sense[0] = 0x72;
    sense[1] = key;
    sense[2] = 0x00;
    sense[3] = 0x1D;  // ATA pass-through information available
    sense[7] = 14;
    sense[8] = 0x09;
    sense[9] = 0x0C;
    sense[8 + 3] = (ataStatus & 0x01) ? 0x04 : 0x00;  // error register: aborted
    sense[8 + 13] = ataStatus;
    return sense;
}

// Fixed format carries the sense key at byte 2 and the ATA status at byte 4, where the descriptor
// builder puts the key at byte 1.
std::vector<uint8_t> FixedSense(uint8_t key, uint8_t ataStatus) {
    std::vector<uint8_t> sense(18, 0);
    sense[0] = 0x70;
    sense[2] = key;
    sense[4] = ataStatus;
    sense[7] = 10;
    return sense;
}

struct OutcomeCase {
    const char* name;
    uint8_t status;
    uint16_t host;
    uint16_t driver;
    std::vector<uint8_t> sense;
    bool succeeded;
};

// Every success case carries ATA status 0x50. Adding the low bit, as 0x51 does, fails even under a
// recovered key, as does the device fault bit in 0x70. A check status with no sense or with an
// unknown format also fails.
const OutcomeCase kOutcomes[] = {
    {"good_without_sense", 0x00, 0, 0, {}, true},
    {"recovered_with_clean_ata_status", 0x02, 0, 0x08, DescriptorSense(0x01, 0x50), true},
    {"fixed_format_recovered_clean", 0x02, 0, 0x08, FixedSense(0x01, 0x50), true},
    {"aborted_command", 0x02, 0, 0x08, DescriptorSense(0x0B, 0x51), false},
    {"illegal_request", 0x02, 0, 0x08, FixedSense(0x05, 0x00), false},
    {"ata_error_bit_under_recovered_key", 0x02, 0, 0x08, DescriptorSense(0x01, 0x51), false},
    {"ata_device_fault_bit", 0x02, 0, 0x08, DescriptorSense(0x01, 0x70), false},
    {"fixed_format_ata_error_bit", 0x02, 0, 0x08, FixedSense(0x00, 0x41), false},
    {"check_condition_without_sense", 0x02, 0, 0x08, {}, false},
    {"unknown_sense_format", 0x02, 0, 0x08, {0x7F, 0, 0, 0}, false},
    {"busy", 0x08, 0, 0, {}, false},
    {"host_error", 0x00, 0x01, 0, {}, false},
    {"driver_timeout", 0x00, 0, 0x06, {}, false},
};

class PassThroughOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(PassThroughOutcome, ErrorsInStatusOrSenseFailTheRequest) {
    const OutcomeCase& c = GetParam();
    // Sense is padded to 32 bytes, but sb_len_wr keeps the case's own length, so the function must
    // judge only the bytes written. masked_status is the status shifted right one bit.
    std::vector<uint8_t> sense = c.sense;
    sense.resize(32, 0);
    sg_io_hdr_t io{};
    io.status = c.status;
    io.masked_status = c.status >> 1;
    io.host_status = c.host;
    io.driver_status = c.driver;
    io.sbp = sense.data();
    io.mx_sb_len = static_cast<unsigned char>(sense.size());
    io.sb_len_wr = static_cast<unsigned char>(c.sense.size());
    EXPECT_EQ(vornLinux::PassThroughSucceeded(io), c.succeeded);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, PassThroughOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
