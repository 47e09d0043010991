/*
 * Talks to the embedded controller through an index/data port pair chosen by platform: each
 * register access writes the register number to the index port, then reads or writes the data
 * port. A transaction loads the command and sub-command registers and any data registers, writes a
 * trigger to the control register, then polls the data port until it reports done, failed or the
 * poll limit is reached. Reads fetch result registers only after that handshake succeeds, and bus
 * transfers also test a result bit. Each call returns ECSuccess or ECFailure; the port helpers'
 * return values are not used.
 */
#include "sdk/ec/CECUtility.h"

#include "sdk/ec/PortAccess.h"
#include "server/log/Log.h"

namespace vornAPI {

CECUtility::CECUtility(vornPlatform platform) {
    // Only Arvel3S uses its own port pair; every other platform uses the mailbox pair.
    if (platform == PlatformArvel3S) {
        indexPort = Arvel3SIndexPort;
        dataPort = Arvel3SDataPort;
    } else {
        indexPort = MailboxIndexPort;
        dataPort = MailboxDataPort;
    }
}

CECUtility::~CECUtility() {
    LOGD << "Release ec utility object";
}

void CECUtility::WriteRegister(uint8_t reg, uint64_t value) {
    WritePort(indexPort, reg, 1);
    // Only the low byte of value reaches the port, so WriteWord passes the shifted word and relies
    // on this truncation.
    WritePort(dataPort, value & 0xFF, 1);
}

uint8_t CECUtility::ReadRegister(uint8_t reg) {
    uint64_t value = 0;
    WritePort(indexPort, reg, 1);
    ReadPort(dataPort, &value, 1);
    return static_cast<uint8_t>(value);
}

CECUtility::FinishStep CECUtility::FinishAfter(int poll, uint8_t status) {
    // The failed bit counts only on the polls after a sleep, before the done
    // bit of the same poll; a done bit that first shows on the last poll is
    // too late.
    if (poll > 0 && (status & StatusFailed))
        return FinishStep::Failed;
    if (status & StatusDone)
        return poll < FinishPolls ? FinishStep::Done : FinishStep::TimedOut;
    // With no status bits set, the wait ends when poll reaches FinishPolls: FinishPolls + 1 reads
    // and FinishPolls sleeps of 1 ms.
    return poll >= FinishPolls ? FinishStep::TimedOut : FinishStep::Waiting;
}

bool CECUtility::CheckECFinish() {
    uint64_t status = 0;
    // The data port is read with no new index write, right after the caller's trigger write.
    ReadPort(dataPort, &status, 1);
    for (int polls = 0;; ) {
        switch (FinishAfter(polls, static_cast<uint8_t>(status))) {
            case FinishStep::Done:
                return true;
            case FinishStep::Failed:
                LOGD << "EC return F8_Conf_Fail";
                return false;
            case FinishStep::TimedOut:
                return false;
            case FinishStep::Waiting:
                break;
        }
        ++polls;
        // The counter is incremented before the sleep, so each poll value counts the sleeps that
        // preceded its read.
        SleepMs(1);
        ReadPort(dataPort, &status, 1);
    }
}

bool CECUtility::StartRead(uint8_t command, uint8_t subCommand) {
    // Command and sub-command must be in place before the read trigger; result registers are
    // meaningful only after CheckECFinish succeeds.
    WriteRegister(RegCommand, command);
    WriteRegister(RegSubCommand, subCommand);
    WriteRegister(RegControl, TriggerRead);
    return CheckECFinish();
}

uint32_t CECUtility::ReadByte(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t* out) {
    // A null out fails before any port access.
    if (out == nullptr)
        return ECFailure;
    if (!StartRead(command, subCommand))
        return ECFailure;
    *out = ReadRegister(index);
    return ECSuccess;
}

uint32_t CECUtility::ReadWord(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t* out) {
    if (out == nullptr)
        return ECFailure;
    if (!StartRead(command, subCommand))
        return ECFailure;
    // Low byte at index and high byte at index + 1: registers holding 0x34 then 0x12 give 0x1234.
    const uint64_t low = ReadRegister(index);
    const uint64_t high = ReadRegister(static_cast<uint8_t>(index + 1));
    *out = low | high << 8;
    return ECSuccess;
}

uint32_t CECUtility::ReadWordBigEndian(uint8_t command, uint8_t subCommand, uint8_t index,
                                       uint64_t* out) {
    if (out == nullptr)
        return ECFailure;
    if (!StartRead(command, subCommand))
        return ECFailure;
    // Here the first register is the high byte: 0x12 then 0x34 give 0x1234.
    const uint64_t first = ReadRegister(index);
    const uint64_t second = ReadRegister(static_cast<uint8_t>(index + 1));
    *out = first << 8 | second;
    return ECSuccess;
}

uint32_t CECUtility::ReadBlock(uint8_t command, uint8_t subCommand, uint8_t first, uint64_t* out,
                               int count) {
    // A null out is accepted only with count 0, which then runs just the read handshake.
    if (out == nullptr && count > 0)
        return ECFailure;
    if (!StartRead(command, subCommand))
        return ECFailure;
    for (int i = 0; i < count; ++i)
        out[i] = ReadRegister(static_cast<uint8_t>(first + i));
    return ECSuccess;
}

uint32_t CECUtility::ReadResults(uint8_t command, uint8_t subCommand, uint64_t* out, int count) {
    // Result blocks always start at RegResult, so slot i holds register RegResult + i.
    return ReadBlock(command, subCommand, RegResult, out, count);
}

// The buffer must hold at least the fixed count: 7 here, 13 and 17 in the wrappers below.
uint32_t CECUtility::ReadResults7(uint8_t command, uint8_t subCommand, uint64_t* out) {
    return ReadResults(command, subCommand, out, 7);
}

uint32_t CECUtility::ReadResults13(uint8_t command, uint8_t subCommand, uint64_t* out) {
    return ReadResults(command, subCommand, out, 13);
}

uint32_t CECUtility::ReadResults17(uint8_t command, uint8_t subCommand, uint64_t* out) {
    return ReadResults(command, subCommand, out, 17);
}

uint32_t CECUtility::WriteByte(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t value) {
    WriteRegister(RegCommand, command);
    WriteRegister(RegSubCommand, subCommand);
    // The value goes into its data register before the trigger; the handshake follows the trigger.
    WriteRegister(index, value);
    WriteRegister(RegControl, TriggerWrite);
    return CheckECFinish() ? ECSuccess : ECFailure;
}

// The word is stored high byte first: value 0x1234 puts 0x12 at index and 0x34 at index + 1.
uint32_t CECUtility::WriteWord(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t value) {
    WriteRegister(RegCommand, command);
    WriteRegister(RegSubCommand, subCommand);
    WriteRegister(index, value >> 8);  // high byte first
    WriteRegister(static_cast<uint8_t>(index + 1), value);
    WriteRegister(RegControl, TriggerWrite);
    return CheckECFinish() ? ECSuccess : ECFailure;
}

uint32_t CECUtility::WriteTriple(uint8_t command, uint8_t subCommand,
                                 uint8_t index1, uint64_t value1,
                                 uint8_t index2, uint64_t value2,
                                 uint8_t index3, uint64_t value3) {
    // This controller command needs a pause after every register write.
    const struct {
        uint8_t reg;
        uint64_t value;
    } steps[] = {
        {RegCommand, command}, {RegSubCommand, subCommand}, {index1, value1},
        {index2, value2},      {index3, value3},            {RegControl, TriggerWrite},
    };
    // Each of the six writes is followed by a 2 ms sleep, so at least 12 ms pass before polling
    // starts.
    for (const auto& step : steps) {
        WriteRegister(step.reg, step.value);
        SleepMs(2);
    }
    return CheckECFinish() ? ECSuccess : ECFailure;
}

// Header shared by both transfer directions: the fixed bus command and sub-command, then first,
// kind, second and third in their own registers.
void CECUtility::WriteBusHeader(uint8_t first, uint8_t kind, uint8_t second, uint8_t third) {
    WriteRegister(RegCommand, BusCommand);
    WriteRegister(RegSubCommand, BusSubCommand);
    WriteRegister(RegBusFirst, first);
    WriteRegister(RegBusKind, kind);
    WriteRegister(RegBusSecond, second);
    WriteRegister(RegBusThird, third);
}

uint32_t CECUtility::TransferWrite(uint8_t first, uint8_t kind, uint8_t second, uint8_t third,
                                   const uint8_t* data, int length) {
    // Lengths above BusMaxLength fail before any port access; a negative length writes no data
    // bytes.
    if (length > BusMaxLength || (data == nullptr && length > 0))
        return ECFailure;
    WriteBusHeader(first, kind, second, third);
    for (int i = 0; i < length; ++i)
        WriteRegister(static_cast<uint8_t>(RegBusData + i), data[i]);
    WriteRegister(RegControl, TriggerWrite);
    if (!CheckECFinish())
        return ECFailure;
    // The handshake alone is not enough: the result register must also have BusResultOK set.
    if (!(ReadRegister(RegResult) & BusResultOK))
        return ECFailure;
    return ECSuccess;
}

uint32_t CECUtility::TransferRead(uint8_t first, uint8_t kind, uint8_t second, uint8_t third,
                                  uint8_t* data, int length) {
    if (length > BusMaxLength || (data == nullptr && length > 0))
        return ECFailure;
    WriteBusHeader(first, kind, second, third);
    // A read is also started with TriggerWrite; data is filled only after both the handshake and
    // the result bit pass, so it is left untouched on failure.
    WriteRegister(RegControl, TriggerWrite);
    if (!CheckECFinish())
        return ECFailure;
    if (!(ReadRegister(RegResult) & BusResultOK))
        return ECFailure;
    for (int i = 0; i < length; ++i)
        data[i] = ReadRegister(static_cast<uint8_t>(RegBusData + i));
    return ECSuccess;
}

}  // namespace vornAPI
