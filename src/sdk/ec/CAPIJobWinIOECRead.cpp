/*
 * Turns EC read calls into results. Run takes the job's EC command record and refuses reads a
 * product lacks. It answers two status calls straight from a second port pair; otherwise it builds
 * a CECUtility for the record's platform and dispatches by function. Each handler runs one
 * controller read with the record's command and sub-command, converts the registers, and writes
 * through an optional out pointer on the exchange; a null out pointer still counts as success.
 * Functions without their own handler read one byte and report it as a value, a raw number or a
 * mask test. Record, ReadRecordByte and Refuse are shared with derived jobs such as the battery
 * job.
 */
#include "sdk/ec/CAPIJobWinIOECRead.h"

#include <cstdio>
#include <string>

#include "sdk/core/APIFunction.h"
#include "sdk/ec/CAPIJobWinIOConversions.h"
#include "sdk/ec/CECUtility.h"
#include "sdk/ec/PortAccess.h"
#include "server/log/Log.h"

namespace vornAPI {

namespace {

// One platform and function pair that Run refuses; both fields must match.
struct Refusal {
    std::uint32_t plat;
    std::uint32_t func;
};

// Reads that these products do not carry although the feature table lists them.
constexpr Refusal kRefusedReads[] = {
    {PlatformArvel22, Call5},
    {PlatformArvel22, GetReadingLight},
    {PlatformPLM1R, GetReadingLight},
    {PlatformPLM1R, Call53},
    {PlatformPLM1R, Call54},
};

// Second index/data pair: a fixed status byte of the controller.
constexpr std::uint16_t kStatusIndexPort = CECUtility::AuxIndexPort;
constexpr std::uint16_t kStatusDataPort = CECUtility::AuxDataPort;
constexpr std::uint8_t kStatusRegister = CECUtility::AuxStatusSelect;

// Registers the mode byte and the model byte of the power supply are read from.
constexpr std::uint8_t kSupplyModeRegister = 0x14;
// Model byte values recognised as the two supply types; any other value yields no text.
constexpr std::uint8_t kSupplyModelRegister = 0x13;
constexpr std::uint8_t kSupply600 = 0xB2;
constexpr std::uint8_t kSupply300 = 0xBE;

bool IsOK(std::uint32_t ecResult) { return ecResult == CECUtility::ECSuccess; }

// Appends register bytes as characters; a zero byte adds nothing.
void AppendCharacters(std::string& text, const std::uint64_t* registers, int first, int last) {
    // first and last are both inclusive, so 5..16 covers twelve registers.
    for (int i = first; i <= last; ++i) {
        const char c = static_cast<char>(registers[i] & 0xFF);
        if (c != '\0') text.push_back(c);
    }
}

}  // namespace

bool ECReadRefused(std::uint32_t plat, std::uint32_t func) {
    for (const Refusal& refused : kRefusedReads) {
        if (refused.plat == plat && refused.func == func) return true;
    }
    return false;
}

CAPIECCommandData* CAPIJobWinIOECRead::Record() const {
    // dynamic_cast gives null when commandData holds another record type; Run checks this before
    // any handler dereferences the record.
    return dynamic_cast<CAPIECCommandData*>(commandData.get());
}

bool CAPIJobWinIOECRead::ReadRecordByte(CECUtility& ec, std::uint64_t& value) const {
    const CAPIECCommandData* record = Record();
    // Assumes Record() is non-null, which the callers' Run checks before dispatching.
    return IsOK(ec.ReadByte(record->command, record->subCommand, record->dataIndex, &value));
}

bool CAPIJobWinIOECRead::Refuse() {
    exchange->message = "Funtion not supported!";
    return false;
}

bool CAPIJobWinIOECRead::Run() {
    LOGD << "Start run WinIO EC read job.";
    CAPIECCommandData* record = Record();
    if (record == nullptr) return false;
    const std::uint32_t func = exchange->func;
    // The refusal check runs before any port access, including the second port pair.
    if (ECReadRefused(record->plat, func)) return Refuse();
    // These two functions bypass the mailbox handshake and need no CECUtility.
    if (func == Call53 || func == Call54) return ReadSecondPairStatus();

    CECUtility ec(static_cast<vornPlatform>(record->plat));
    switch (func) {
        case GetBrightness: return ReadBrightness(ec);
        case GetECVersion: return ReadECVersion(ec);
        case Call2002: return ReadTriple(ec);
        case Call2021: return ReadSelectedWord(ec);
        case GetPowerSupplyModel: return ReadPowerSupplyModel(ec);
        case Call4005: return ReadPowerSupplyKind(ec);
        case GetPowerSupplyVout: return ReadLinearValue(ec);
        case Call4008:
        case Call4009:
        case Call4010:
        case Call4011: return ReadCompactValue(ec);
        case SMBusReceiveByte:
        case SMBusReadByte:
        case SMBusReadWord:
        case SMBusReadBlock: return ReadTransfer(ec);
        default: return ReadByteResult(ec);
    }
}

bool CAPIJobWinIOECRead::ReadSecondPairStatus() {
    std::uint64_t status = 0;
    // The status register must be selected on the index port before the data read; the port calls'
    // results are not checked, so this path always returns true.
    WritePort(kStatusIndexPort, kStatusRegister, 1);
    ReadPort(kStatusDataPort, &status, 1);
    // Call53 reports bit 0 of the status byte and Call54 bit 1: status 0b10 gives 0 and 1
    // respectively.
    const unsigned bit = exchange->func == Call53 ? 0 : 1;
    if (exchange->outByte) *exchange->outByte = static_cast<std::uint8_t>((status >> bit) & 1u);
    return true;
}

bool CAPIJobWinIOECRead::ReadBrightness(CECUtility& ec) {
    std::uint64_t v = 0;
    if (!ReadRecordByte(ec, v)) return false;
    // Unknown platforms convert to level 0.
    if (exchange->outData) *exchange->outData = BrightnessLevel(Record()->plat, v);
    return true;
}

bool CAPIJobWinIOECRead::ReadECVersion(CECUtility& ec) {
    const CAPIECCommandData* record = Record();
    std::uint64_t r[17] = {};
    // r[0] is not used; r[1]..r[4] become the date text and r[5]..r[16] the version characters.
    if (!IsOK(ec.ReadResults17(record->command, record->subCommand, r))) return false;
    char date[32];
    // Each byte prints in hex without padding, so bytes 0x20, 0x24, 0x01, 0x15 give "2024/1/15 ",
    // at most 11 characters in the 32-byte buffer.
    std::snprintf(date, sizeof date, "%x%x/%x/%x ", static_cast<unsigned>(r[1] & 0xFF),
                  static_cast<unsigned>(r[2] & 0xFF), static_cast<unsigned>(r[3] & 0xFF),
                  static_cast<unsigned>(r[4] & 0xFF));
    std::string text(date);
    AppendCharacters(text, r, 5, 16);
    StoreText(exchange, text);
    return true;
}

bool CAPIJobWinIOECRead::ReadTriple(CECUtility& ec) {
    const CAPIECCommandData* record = Record();
    std::uint64_t r[13] = {};
    if (!IsOK(ec.ReadResults13(record->command, record->subCommand, r))) return false;
    // Results r[1]..r[3] go to the three out pointers, each truncated to a byte; r[0] is skipped.
    for (int i = 0; i < 3; ++i) {
        if (exchange->outTriple[i]) *exchange->outTriple[i] = static_cast<std::uint8_t>(r[i + 1]);
    }
    return true;
}

bool CAPIJobWinIOECRead::ReadSelectedWord(CECUtility& ec) {
    static constexpr std::uint8_t kRegisters[] = {0x13, 0x15, 0x17};
    // byteValue2 selects register 0x13, 0x15 or 0x17; values above 2 fail before any controller
    // access.
    if (exchange->byteValue2 > 2) return false;
    const CAPIECCommandData* record = Record();
    std::uint64_t word = 0;
    if (!IsOK(ec.ReadWord(record->command, record->subCommand, kRegisters[exchange->byteValue2],
                          &word))) {
        return false;
    }
    // value2 carries the address of the caller's 16-bit output as an integer; zero means no
    // output.
    auto* out = reinterpret_cast<std::uint16_t*>(static_cast<std::uintptr_t>(exchange->value2));
    if (out) *out = static_cast<std::uint16_t>(word);
    return true;
}

bool CAPIJobWinIOECRead::ReadPowerSupplyModel(CECUtility& ec) {
    const CAPIECCommandData* record = Record();
    std::uint64_t r[7] = {};
    if (!IsOK(ec.ReadResults7(record->command, record->subCommand, r))) return false;
    std::string text;
    // Registers r[1]..r[6] give at most six characters.
    AppendCharacters(text, r, 1, 6);
    StoreText(exchange, text);
    return true;
}

bool CAPIJobWinIOECRead::ReadPowerSupplyKind(CECUtility& ec) {
    std::uint64_t v = 0;
    if (!ReadRecordByte(ec, v)) return false;
    // An unrecognised model byte still succeeds, leaving the text unset.
    if (v == kSupply600) StoreText(exchange, "LCM600");
    if (v == kSupply300) StoreText(exchange, "LCM300");
    return true;
}

bool CAPIJobWinIOECRead::ReadLinearValue(CECUtility& ec) {
    const CAPIECCommandData* record = Record();
    std::uint64_t mode = 0;
    std::uint64_t raw = 0;
    // The mode byte's own success is not tested: a failed read leaves mode 0.
    ec.ReadByte(record->command, record->subCommand, kSupplyModeRegister, &mode);
    // The value word is read low byte first at dataIndex; only this read can fail the job.
    if (!IsOK(ec.ReadWord(record->command, record->subCommand, record->dataIndex, &raw))) {
        return false;
    }
    if (exchange->outFloat) {
        *exchange->outFloat = LinearValue(static_cast<std::uint16_t>(raw),
                                          static_cast<std::uint8_t>(mode));
    }
    return true;
}

bool CAPIJobWinIOECRead::ReadCompactValue(CECUtility& ec) {
    const CAPIECCommandData* record = Record();
    std::uint64_t raw = 0;
    if (!IsOK(ec.ReadWord(record->command, record->subCommand, record->dataIndex, &raw))) {
        return false;
    }
    // Call4011 also reads the model byte after the value word and fails for the 600 model.
    if (exchange->func == Call4011) {
        std::uint64_t model = 0;
        if (!IsOK(ec.ReadByte(record->command, record->subCommand, kSupplyModelRegister, &model))) {
            return false;
        }
        if (model == kSupply600) return false;
    }
    if (exchange->outFloat) *exchange->outFloat = CompactValue(static_cast<std::uint16_t>(raw));
    return true;
}

bool CAPIJobWinIOECRead::ReadTransfer(CECUtility& ec) {
    // A null buffer is allowed only with zero length, the same rule TransferRead applies again.
    if (exchange->transferBuffer == nullptr && exchange->transferLength > 0) return false;
    return IsOK(ec.TransferRead(exchange->transferByte1, TransferKind(exchange->func),
                                exchange->transferByte2, exchange->transferByte3,
                                exchange->transferBuffer,
                                static_cast<int>(exchange->transferLength)));
}

bool CAPIJobWinIOECRead::ReadByteResult(CECUtility& ec) {
    std::uint64_t v = 0;
    if (!ReadRecordByte(ec, v)) return false;
    const CAPIECCommandData* record = Record();
    // The function picks the result form: a byte value, the full raw value, an inverted zero test,
    // or by default a nonzero test against readMask.
    switch (exchange->func) {
        case Call2006:
        case Call2008:
        case Call2022:
        case Call4006:
        case GetPowerSync:
        case GetFarselLedMode:
            if (exchange->outValue) *exchange->outValue = static_cast<std::uint8_t>(v);
            break;
        case Call2003:
        case GetTemperature1:
        case Call4002:
        case Call4003:
            if (exchange->outData) *exchange->outData = v;
            break;
        case Call2004:
            // Reports 1 only for a zero byte: v 0 gives 1, v 5 gives 0.
            if (exchange->outByte) *exchange->outByte = v == 0 ? 1 : 0;
            break;
        default:
            // Example: v 0x24 with readMask 0x04 gives 1; with readMask 0x08 it gives 0.
            if (exchange->outByte) *exchange->outByte = (v & record->readMask) != 0 ? 1 : 0;
            break;
    }
    return true;
}

}  // namespace vornAPI
