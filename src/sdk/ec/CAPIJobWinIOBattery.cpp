/*
 * Runs battery calls against the embedded controller. Run takes the job's EC command record,
 * refuses a second battery on single-battery products, then dispatches by function. Presence goes
 * to the base read job. Serial number, protection and ship mode have their own handlers, and every
 * other function reads one battery word. Each handler builds a CECUtility for the record's
 * platform and succeeds only on the controller's success code. The two setters edit the shared
 * record (dataValue or subCommand) before passing it whole to the write call.
 */
#include "sdk/ec/CAPIJobWinIOBattery.h"

#include <string>

#include "sdk/core/APIFunction.h"
#include "sdk/ec/CECUtility.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornAPI {

namespace {

// Products with a single battery.
constexpr std::uint32_t kSingleBatteryPlatforms[] = {PlatformTork8, PlatformTork8B,
                                                     PlatformReserved19, PlatformFarsel3N};

// The serial number comes in two pages of the battery command.
constexpr std::uint8_t kSerialFirstPage = CAPIJobWinIOBattery::SerialFirstPage;
constexpr int kSerialFirstLength = 11;   // registers 0x13..0x1D
constexpr std::uint8_t kSerialSecondPage = CAPIJobWinIOBattery::SerialSecondPage;
constexpr int kSerialSecondLength = 8;   // registers 0x13..0x1A

// Ship-mode sub-commands: 'b' enters it, 'c' leaves it.
constexpr std::uint8_t kShipModeOn = 0x62;
constexpr std::uint8_t kShipModeOff = 0x63;

// Protection register values.
constexpr std::uint64_t kProtectionOn = 1;
constexpr std::uint64_t kProtectionOff = 2;

// Collapses a CECUtility status code into the bool every handler returns.
bool IsOK(std::uint32_t ecResult) { return ecResult == CECUtility::ECSuccess; }

}  // namespace

bool IsSingleBattery(std::uint32_t plat) {
    for (std::uint32_t single : kSingleBatteryPlatforms) {
        if (single == plat) return true;
    }
    return false;
}

bool CAPIJobWinIOBattery::Run() {
    CAPIECCommandData* record = Record();
    if (record == nullptr) return false;
    // The index check comes before dispatch, so index 1 on a single-battery product fails with
    // this message even for a presence query.
    if (IsSingleBattery(record->plat) && exchange->index != 0) {
        exchange->message = "Only support one battery";
        return false;
    }
    switch (exchange->func) {
        case GetBatteryPresent: return CAPIJobWinIOECRead::Run();
        case GetBatterySerialNumber: return ReadSN();
        case GetBatteryProtection: return ReadProtection();
        case SetBatteryProtection: return WriteProtection();
        case SetBatteryShipMode: return SetBatShipMode();
        default: return ReadBatteryWord();
    }
}

bool CAPIJobWinIOBattery::ReadBatteryWord() {
    LOGD << "Start run WinIO battery read job.";
    const CAPIECCommandData* record = Record();
    CECUtility ec(static_cast<vornPlatform>(record->plat));
    std::uint64_t word = 0;
    // For Call46 the first register becomes the high byte; every other function here reads the low
    // byte first.
    const std::uint32_t result =
        exchange->func == Call46
            ? ec.ReadWordBigEndian(record->command, record->subCommand, record->dataIndex, &word)
            : ec.ReadWord(record->command, record->subCommand, record->dataIndex, &word);
    if (!IsOK(result)) return false;
    // Only the low 16 bits are returned; a null outData still counts as success.
    if (exchange->outData) *exchange->outData = word & 0xFFFF;
    return true;
}

bool CAPIJobWinIOBattery::ReadSN() {
    const CAPIECCommandData* record = Record();
    CECUtility ec(static_cast<vornPlatform>(record->plat));
    std::string serial;
    auto appendPage = [&](std::uint8_t page, int length) {
        // Thirteen slots match ReadResults13's fixed count, which is more than the longest page
        // needs.
        std::uint64_t r[13] = {};
        if (!IsOK(ec.ReadResults13(record->command, page, r))) return false;
        for (int i = 0; i < length; ++i) {
            const char c = static_cast<char>(r[i] & 0xFF);
            // Zero bytes are skipped rather than ending the text, so padding in either page drops
            // out: 11 + 8 registers give at most 19 characters.
            if (c == '\0') continue;
            serial.push_back(c);
            LOGD << "SN: " << vornLog::oneLine(std::string(1, c));
        }
        return true;
    };
    // The first page is appended before the second; a failure on either returns before StoreText,
    // so no partial serial is stored.
    if (!appendPage(kSerialFirstPage, kSerialFirstLength)) return false;
    if (!appendPage(kSerialSecondPage, kSerialSecondLength)) return false;
    StoreText(exchange, serial);
    return true;
}

bool CAPIJobWinIOBattery::ReadProtection() {
    const CAPIECCommandData* record = Record();
    CECUtility ec(static_cast<vornPlatform>(record->plat));
    std::uint64_t flag = 0;
    // A one-register block read; any nonzero flag reports protection as on.
    if (!IsOK(ec.ReadBlock(record->command, record->subCommand, record->dataIndex, &flag, 1))) {
        return false;
    }
    if (exchange->outByte) *exchange->outByte = flag != 0 ? 1 : 0;
    return true;
}

bool CAPIJobWinIOBattery::WriteProtection() {
    CAPIECCommandData* record = Record();
    // The record's dataValue is overwritten before the write: byteValue 0 writes kProtectionOff
    // (2), anything else kProtectionOn (1).
    record->dataValue = exchange->byteValue != 0 ? kProtectionOn : kProtectionOff;
    CECUtility ec(static_cast<vornPlatform>(record->plat));
    return IsOK(ec.WriteByte(*record));
}

bool CAPIJobWinIOBattery::SetBatShipMode() {
    CAPIECCommandData* record = Record();
    // The requested state travels in the sub-command, not in dataValue, which is written
    // unchanged.
    record->subCommand = exchange->byteValue != 0 ? kShipModeOn : kShipModeOff;
    LOGD << "SetBatShipMode Type: " << static_cast<char>(record->subCommand)
         << ", Value: " << record->dataValue;
    CECUtility ec(static_cast<vornPlatform>(record->plat));
    return IsOK(ec.WriteWord(*record));
}

}  // namespace vornAPI
