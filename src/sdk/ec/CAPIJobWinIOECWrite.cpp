/*
 * Runs EC write calls. Run takes the job's EC command record and refuses writes a product lacks.
 * By function, it then writes the record's prepared byte or three values, performs a bus transfer,
 * or does a read-modify-write of the record's mask bits. Every path that reaches the controller
 * succeeds only on its success code.
 */
#include "sdk/ec/CAPIJobWinIOECWrite.h"

#include "sdk/core/APIFunction.h"
#include "sdk/ec/CAPIJobWinIOConversions.h"
#include "sdk/ec/CECUtility.h"
#include "server/log/Log.h"

namespace vornAPI {

namespace {

struct Refusal {
    std::uint32_t plat;
    std::uint32_t func;
};

// Writes that these products do not carry although the feature table lists them.
constexpr Refusal kRefusedWrites[] = {
    {PlatformArvel22, Call4},
    {PlatformArvel22, SetReadingLight},
    {PlatformPLM1R, SetReadingLight},
    {PlatformArvel30, SetSpeaker},
};

bool IsOK(std::uint32_t ecResult) { return ecResult == CECUtility::ECSuccess; }

}  // namespace

bool ECWriteRefused(std::uint32_t plat, std::uint32_t func) {
    for (const Refusal& refused : kRefusedWrites) {
        if (refused.plat == plat && refused.func == func) return true;
    }
    return false;
}

bool CAPIJobWinIOECWrite::Run() {
    LOGD << "Start run WinIO EC write job.";
    // A record of another type returns false with no message.
    auto* record = dynamic_cast<CAPIECCommandData*>(commandData.get());
    if (record == nullptr) return false;
    const std::uint32_t func = exchange->func;
    if (ECWriteRefused(record->plat, func)) {
        exchange->message = "Funtion not supported!";
        return false;
    }

    CECUtility ec(static_cast<vornPlatform>(record->plat));
    switch (func) {
        case SetBrightness:
            // Levels 0 to 102 pass; 103 or a negative level fails with a message before any
            // controller access.
            if (!BrightnessLevelFits(exchange->value)) {
                exchange->message = "Brightness level out of range";
                return false;
            }
            return IsOK(ec.WriteByte(*record));
        case Call3:
        case Call2005:
        case Call2007:
        case SetFarselLedMode:
            return IsOK(ec.WriteByte(*record));
        case Call2001:
            return IsOK(ec.WriteTriple(*record));
        case SMBusSendByte:
        case SMBusWriteByte:
        case SMBusWriteWord:
        case SMBusWriteBlock:
            // A null buffer is accepted only with zero length.
            if (exchange->transferBuffer == nullptr && exchange->transferLength > 0) return false;
            return IsOK(ec.TransferWrite(exchange->transferByte1, TransferKind(func),
                                         exchange->transferByte2, exchange->transferByte3,
                                         exchange->transferBuffer,
                                         static_cast<int>(exchange->transferLength)));
        default: {
            // Switch bits: set them when asked on, mask them when asked off.
            std::uint64_t v = 0;
            // The current byte is read first so that only the masked bits change; a failed read
            // writes nothing.
            if (!IsOK(ec.ReadByte(record->command, record->subCommand, record->dataIndex, &v))) {
                return false;
            }
            // Example: current 0x30 with setMask 0x04 writes 0x34 when on; with clearMask 0xEF it
            // writes 0x20 when off. The result replaces the record's dataValue before WriteByte
            // takes the record.
            record->dataValue = exchange->byteValue != 0 ? (v | record->setMask)
                                                         : (v & record->clearMask);
            return IsOK(ec.WriteByte(*record));
        }
    }
}

}  // namespace vornAPI
