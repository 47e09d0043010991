/*
 * Defines the SDK's public functions as thin forwards to one process-wide CAPIGate, each passing
 * its function code and the current handle. Most bodies are stamped out from the function table:
 * each row's shape picks a VORN_DEFINE_ macro whose gate call fits the signature vornAPI.h gives
 * that shape. vornDriverOpen sets handle to 1 only when the open succeeds on a supported platform,
 * and resets it to 0 when the open fails; vornDriverClose clears it only on a successful close.
 * The hand-written bus transfers refuse while handle is 0 and move their bytes through small local
 * buffers.
 */
#include "sdk/api/vornAPI.h"

#include <atomic>

#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPIGate.h"
#include "sdk/ec/PortAccess.h"
#include "server/log/Log.h"

namespace vornAPI {

namespace {

// 0 while the SDK is closed, 1 once vornDriverOpen succeeded.
std::atomic<std::uint64_t> handle{0};

// The one gate of the process. Built on first use, so that it is torn down
// at exit before the log it writes to.
CAPIGate& Gate() {
    static CAPIGate gate;
    return gate;
}

// Passed to the DriverOpen call itself, because handle is still 0 until the open has succeeded.
constexpr std::uint64_t kOpenHandle = 1;
// Cells 0 to 3 map to codes 42 to 45, GetBatteryCellVoltage through GetBatteryCellVoltage4.
constexpr std::uint32_t kHighestCell = 3;
constexpr int kHighestLedMode = 4;

// Keeps only the low 8 bits: 0x1FF gives 0xFF, and -1 also gives 0xFF.
std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

// The generated public functions, one per row of the function table.
#define VORN_DEFINE_None(name) \
    VORN_SIGNATURE_None(name) { return Gate().CallPlain(name, handle); }
// Each generated body reads the atomic handle at call time, so a call made before the open passes
// 0.
#define VORN_DEFINE_ByteIn(name) \
    VORN_SIGNATURE_ByteIn(name) { return Gate().CallByte(name, handle, LowByte(value)); }
#define VORN_DEFINE_SecondByteIn(name) \
    VORN_SIGNATURE_SecondByteIn(name) { return Gate().CallByte2(name, handle, LowByte(value)); }
#define VORN_DEFINE_ByteOut(name) \
    VORN_SIGNATURE_ByteOut(name) { return Gate().CallOutByte(name, handle, value); }
#define VORN_DEFINE_DataOut(name) \
    VORN_SIGNATURE_DataOut(name) { return Gate().CallOutValue(name, handle, value); }
#define VORN_DEFINE_ValueIn(name) \
    VORN_SIGNATURE_ValueIn(name) { return Gate().CallValue(name, handle, value); }
// A ByteValueIn argument goes through the same CallValue as ValueIn, widened from its byte.
#define VORN_DEFINE_ByteValueIn(name) \
    VORN_SIGNATURE_ByteValueIn(name) { return Gate().CallValue(name, handle, value); }
// Single-value shapes reuse the indexed gate calls with index 0.
#define VORN_DEFINE_ValueOut(name) \
    VORN_SIGNATURE_ValueOut(name) { return Gate().CallIndexOutData(name, handle, 0, value); }
#define VORN_DEFINE_RealOut(name) \
    VORN_SIGNATURE_RealOut(name) { return Gate().CallIndexOutFloat(name, handle, 0, value); }
#define VORN_DEFINE_TextOut(name) \
    VORN_SIGNATURE_TextOut(name) { return Gate().CallOutText(name, handle, text); }
#define VORN_DEFINE_IndexByteOut(name)                                \
    VORN_SIGNATURE_IndexByteOut(name) {                               \
        return Gate().CallIndexOutByte(name, handle, index, value);   \
    }
#define VORN_DEFINE_IndexValueOut(name)                               \
    VORN_SIGNATURE_IndexValueOut(name) {                              \
        return Gate().CallIndexOutData(name, handle, index, value);   \
    }
#define VORN_DEFINE_IndexTextOut(name)                                \
    VORN_SIGNATURE_IndexTextOut(name) {                               \
        return Gate().CallIndexOutText(name, handle, index, text);    \
    }
#define VORN_DEFINE_IndexByteIn(name)                                       \
    VORN_SIGNATURE_IndexByteIn(name) {                                      \
        return Gate().CallIndexByte(name, handle, index, LowByte(value));   \
    }
// The result pointer travels to the gate as an address value, not as a typed slot.
#define VORN_DEFINE_ByteAndResultAddress(name)                                        \
    VORN_SIGNATURE_ByteAndResultAddress(name) {                                       \
        return Gate().CallByte2Value(name, handle, LowByte(selector),                 \
                                     reinterpret_cast<std::uintptr_t>(result));       \
    }
#define VORN_DEFINE_ThreeBytesIn(name)                                        \
    VORN_SIGNATURE_ThreeBytesIn(name) {                                       \
        return Gate().CallThreeBytes(name, handle, first, second, third);     \
    }
#define VORN_DEFINE_ThreeResultsOut(name)                                     \
    VORN_SIGNATURE_ThreeResultsOut(name) {                                    \
        return Gate().CallOutTriple(name, handle, first, second, third);      \
    }
// These expand to nothing: Special rows are written by hand below, and Hidden rows get no public
// function.
#define VORN_DEFINE_Special(name)
#define VORN_DEFINE_Hidden(name)

// For example, the row X(4, Call4, ByteIn, ...) becomes VORN_DEFINE_ByteIn(Call4), which defines
// APIResult vornCall4(int value).
#define VORN_DEFINE_FUNCTION(code, name, shape, features) VORN_DEFINE_##shape(name)
VORN_API_FUNCTIONS(VORN_DEFINE_FUNCTION)
#undef VORN_DEFINE_FUNCTION

APIResult vornDriverOpen() {
    CAPIGate& gate = Gate();
    // The gate is set up before the first call goes through it.
    gate.Initial();
    const APIResult openResult = gate.CallPlain(DriverOpen, kOpenHandle);
    // The product is detected whatever the open gave.
    const int scanResult = gate.ScanPlatform();
    if (openResult == Success) {
        if (scanResult >= PlatformTork8) {
            // Only here does handle become nonzero, which unlocks every later call, bus transfers
            // included.
            handle = kOpenHandle;
            return Success;
        }
        LOGD << "Open driver success, but detect product not supported";
        return NotSupported;
    }
    LOGD << "Open driver failed";
    handle = 0;
    if (scanResult >= PlatformTork8) {
        LOGD << "Open driver failed, but detect product success";
        return Failed;
    }
    return openResult;
}

APIResult vornDriverClose() {
    // Release and EndPortTrace follow whatever the close returned, so the gate is released even
    // when the close fails.
    const APIResult result = Gate().CallPlain(DriverClose, handle);
    Gate().Release();
    // Products without a close of their own keep the ports: the trace of
    // them is complete all the same.
    EndPortTrace();
    if (result == Success) {
        handle = 0;
        return Success;
    }
    // Every unsuccessful close is reported as InvalidParameter, and handle keeps its value.
    return InvalidParameter;
}

APIResult vornGetLastMessage(char* text) {
    // Always Success; the gate alone fills text.
    Gate().GetLastMessage(text);
    return Success;
}

APIResult vornGetBatteryCellVoltage(std::uint32_t index, std::uint32_t cell, std::uint64_t* value) {
    // Only four cells: a larger number would reach an unrelated battery value.
    if (cell > kHighestCell) return InvalidParameter;
    // Cell 2, for example, calls code 42 + 2 = 44, GetBatteryCellVoltage3.
    return Gate().CallIndexOutData(GetBatteryCellVoltage + cell, handle, index, value);
}

APIResult vornSetFarselLedMode(int mode) {
    if (mode < 0 || mode > kHighestLedMode) return InvalidParameter;
    // The range check makes LowByte exact here: mode 4 passes as byte 4.
    return Gate().CallByte2(SetFarselLedMode, handle, LowByte(mode));
}

// Bus transfers test the handle themselves and answer Failed when closed.

APIResult vornSMBusSendByte(std::uint8_t a, std::uint8_t b, std::uint8_t value) {
    if (handle == 0) return Failed;
    std::uint8_t data[1] = {value};
    // A send byte has no third header byte, so 0 is passed in its place.
    return Gate().CallTransfer(SMBusSendByte, handle, a, b, 0, data, 1);
}

APIResult vornSMBusReceiveByte(std::uint8_t a, std::uint8_t b, std::uint8_t* value) {
    if (handle == 0) return Failed;
    std::uint8_t data[1] = {0};
    const APIResult result = Gate().CallTransfer(SMBusReceiveByte, handle, a, b, 0, data, 1);
    // A null value skips the copy; the transfer has already run either way.
    if (value) *value = data[0];
    return result;
}

APIResult vornSMBusWriteByte(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t value) {
    if (handle == 0) return Failed;
    std::uint8_t data[1] = {value};
    return Gate().CallTransfer(SMBusWriteByte, handle, a, b, c, data, 1);
}

APIResult vornSMBusReadByte(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t* value) {
    if (handle == 0) return Failed;
    std::uint8_t data[1] = {0};
    const APIResult result = Gate().CallTransfer(SMBusReadByte, handle, a, b, c, data, 1);
    if (value) *value = data[0];
    return result;
}

APIResult vornSMBusWriteWord(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint16_t value) {
    if (handle == 0) return Failed;
    // Sent low byte first: 0x1234 becomes {0x34, 0x12}.
    std::uint8_t data[2] = {static_cast<std::uint8_t>(value & 0xFF),
                            static_cast<std::uint8_t>(value >> 8)};
    return Gate().CallTransfer(SMBusWriteWord, handle, a, b, c, data, 2);
}

APIResult vornSMBusReadWord(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint16_t* value) {
    if (handle == 0) return Failed;
    std::uint8_t data[2] = {0, 0};
    const APIResult result = Gate().CallTransfer(SMBusReadWord, handle, a, b, c, data, 2);
    // Reassembled low byte first: {0x34, 0x12} gives 0x1234.
    if (value) *value = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    return result;
}

APIResult vornSMBusWriteBlock(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t* buffer,
                              int length) {
    if (handle == 0) return Failed;
    // The caller's buffer goes to the gate directly, so it must hold length bytes.
    return Gate().CallTransfer(SMBusWriteBlock, handle, a, b, c, buffer,
                               static_cast<std::uint32_t>(length));
}

APIResult vornSMBusReadBlock(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t* buffer,
                             int length) {
    if (handle == 0) return Failed;
    // Unlike the byte and word reads, the data lands straight in the caller's buffer with no local
    // copy.
    return Gate().CallTransfer(SMBusReadBlock, handle, a, b, c, buffer,
                               static_cast<std::uint32_t>(length));
}

}  // namespace vornAPI
