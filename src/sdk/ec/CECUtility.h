#pragma once
// The embedded controller's mailbox, spoken through an index/data port pair:
// command and sub-command go into registers 0x10 and 0x11, the trigger into
// 0x12 (0x10 read, 0x30 write), the controller answers in 0x12 (bit 0 done,
// bit 1 failed) and in the result registers from 0x13 on.
//
// Every EC job step makes one short-lived CECUtility for its platform, does
// one transaction and drops it. Results: 0 on success, ECFailure otherwise.

#include <concepts>
#include <cstdint>

#include "sdk/smbios/vornPlatform.h"

namespace vornAPI {

// The write operations take the SDK's EC command record; only the fields
// below are used, and only the low 8 bits of each value are sent.
template <class Record>
concept ECCommandRecord = requires(const Record& r) {
    { r.command } -> std::convertible_to<uint8_t>;
    { r.subCommand } -> std::convertible_to<uint8_t>;
    { r.dataIndex } -> std::convertible_to<uint8_t>;
    { r.dataValue } -> std::convertible_to<uint64_t>;
    { r.dataIndex2 } -> std::convertible_to<uint8_t>;
    { r.dataValue2 } -> std::convertible_to<uint64_t>;
    { r.dataIndex3 } -> std::convertible_to<uint8_t>;
    { r.dataValue3 } -> std::convertible_to<uint64_t>;
};

class CECUtility {
public:
    static constexpr uint32_t ECSuccess = 0;
    static constexpr uint32_t ECFailure = 0x80004005;

    // Mailbox registers.
    static constexpr uint8_t RegCommand = 0x10;
    static constexpr uint8_t RegSubCommand = 0x11;
    static constexpr uint8_t RegControl = 0x12;
    static constexpr uint8_t RegResult = 0x13;
    static constexpr uint8_t RegBusFirst = 0x14;
    static constexpr uint8_t RegBusKind = 0x15;
    static constexpr uint8_t RegBusSecond = 0x16;
    static constexpr uint8_t RegBusThird = 0x17;
    static constexpr uint8_t RegBusData = 0x18;
    static constexpr uint8_t TriggerRead = 0x10;
    static constexpr uint8_t TriggerWrite = 0x30;
    static constexpr uint8_t BusCommand = 0xF1;
    static constexpr uint8_t BusSubCommand = 0x01;
    static constexpr int BusMaxLength = 16;
    static constexpr int FinishPolls = 100;
    static constexpr uint8_t BusResultOK = 0x01;  // bit of RegResult after a bus transfer
    static constexpr uint8_t BusWriteKind = 0x80; // bit of the transfer kind that makes it a write
    // Status bits of register 0x12 while waiting.
    static constexpr uint8_t StatusDone = 0x01;
    static constexpr uint8_t StatusFailed = 0x02;

    // The port pairs: the mailbox on every product but PlatformArvel3S, the
    // mailbox on PlatformArvel3S, and the second pair with its status byte.
    static constexpr uint16_t MailboxIndexPort = 0x280;
    static constexpr uint16_t MailboxDataPort = 0x281;
    static constexpr uint16_t Arvel3SIndexPort = 0x6C;
    static constexpr uint16_t Arvel3SDataPort = 0x6D;
    static constexpr uint16_t AuxIndexPort = 0x282;
    static constexpr uint16_t AuxDataPort = 0x283;
    static constexpr uint8_t AuxStatusSelect = 0x8A;  // the status byte behind the second pair

    // What the completion wait makes of one status byte: `poll` is 0 for the
    // read before any sleep and counts the reads after each 1 ms sleep.
    enum class FinishStep { Waiting, Done, Failed, TimedOut };
    static FinishStep FinishAfter(int poll, uint8_t status);

    // Selects the process-wide port pair: 0x6C/0x6D on PlatformArvel3S,
    // 0x280/0x281 on every other value.
    explicit CECUtility(vornPlatform platform);
    virtual ~CECUtility();

    CECUtility(const CECUtility&) = delete;
    CECUtility& operator=(const CECUtility&) = delete;

    // The pair in force (chosen by the last construction).
    static uint16_t IndexPort() { return indexPort; }
    static uint16_t DataPort() { return dataPort; }

    // Waits for the transaction just started (register 0x12 still selected).
    bool CheckECFinish();

    uint32_t ReadByte(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t* out);
    uint32_t ReadWord(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t* out);
    uint32_t ReadWordBigEndian(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t* out);
    uint32_t ReadBlock(uint8_t command, uint8_t subCommand, uint8_t first, uint64_t* out, int count);
    uint32_t ReadResults7(uint8_t command, uint8_t subCommand, uint64_t* out);
    uint32_t ReadResults13(uint8_t command, uint8_t subCommand, uint64_t* out);
    uint32_t ReadResults17(uint8_t command, uint8_t subCommand, uint64_t* out);

    template <ECCommandRecord Record>
    uint32_t WriteByte(const Record& record) {
        return WriteByte(record.command, record.subCommand, record.dataIndex, record.dataValue);
    }
    template <ECCommandRecord Record>
    uint32_t WriteWord(const Record& record) {
        return WriteWord(record.command, record.subCommand, record.dataIndex, record.dataValue);
    }
    template <ECCommandRecord Record>
    uint32_t WriteTriple(const Record& record) {
        return WriteTriple(record.command, record.subCommand,
                           record.dataIndex, record.dataValue,
                           record.dataIndex2, record.dataValue2,
                           record.dataIndex3, record.dataValue3);
    }

    uint32_t TransferWrite(uint8_t first, uint8_t kind, uint8_t second, uint8_t third,
                           const uint8_t* data, int length);
    uint32_t TransferRead(uint8_t first, uint8_t kind, uint8_t second, uint8_t third,
                          uint8_t* data, int length);

    // The record-free forms behind the record operations.
    uint32_t WriteByte(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t value);
    uint32_t WriteWord(uint8_t command, uint8_t subCommand, uint8_t index, uint64_t value);
    uint32_t WriteTriple(uint8_t command, uint8_t subCommand,
                         uint8_t index1, uint64_t value1,
                         uint8_t index2, uint64_t value2,
                         uint8_t index3, uint64_t value3);

private:
    void WriteRegister(uint8_t reg, uint64_t value);
    uint8_t ReadRegister(uint8_t reg);
    // Command, sub-command and trigger of a read, then the wait.
    bool StartRead(uint8_t command, uint8_t subCommand);
    uint32_t ReadResults(uint8_t command, uint8_t subCommand, uint64_t* out, int count);
    void WriteBusHeader(uint8_t first, uint8_t kind, uint8_t second, uint8_t third);

    static inline uint16_t indexPort = MailboxIndexPort;
    static inline uint16_t dataPort = MailboxDataPort;
};

}  // namespace vornAPI
