#pragma once
// The hardware SDK's public functions: the only SDK header the rest of the
// service includes.
//
// Open the SDK once with vornDriverOpen (0 = ready); every other function
// returns an APIResult: 0 Success, 1 Failed (text from vornGetLastMessage),
// 2 InvalidParameter (SDK not open, bad argument), 3 NotSupported (not on this
// product), -1 NotInitialized. Result slots belong to the caller and are
// written only on success. Text results need a buffer of at least 255 bytes
// (at most 254 characters and a terminating zero).
//
// Most functions are generated from the function table (APIFunctionTable.h),
// one per row; the row's shape gives the signature:
//
//   shape                 signature
//   None                  APIResult vornNAME()
//   ByteIn, SecondByteIn  APIResult vornNAME(int value)            low 8 bits used
//   ByteOut, DataOut      APIResult vornNAME(std::uint8_t* value)
//   ValueIn               APIResult vornNAME(std::int64_t value)
//   ByteValueIn           APIResult vornNAME(std::uint8_t value)
//   ValueOut              APIResult vornNAME(std::uint64_t* value)
//   RealOut               APIResult vornNAME(float* value)
//   TextOut               APIResult vornNAME(char* text)
//   IndexByteOut          APIResult vornNAME(std::uint32_t index, std::uint8_t* value)
//   IndexValueOut         APIResult vornNAME(std::uint32_t index, std::uint64_t* value)
//   IndexTextOut          APIResult vornNAME(std::uint32_t index, char* text)
//   IndexByteIn           APIResult vornNAME(std::uint32_t index, int value)
//   ByteAndResultAddress  APIResult vornNAME(int selector, std::uint16_t* result)
//   ThreeBytesIn          APIResult vornNAME(std::uint8_t, std::uint8_t, std::uint8_t)
//   ThreeResultsOut       APIResult vornNAME(std::uint8_t*, std::uint8_t*, std::uint8_t*)
//
// Battery functions take the battery index (0 first, 1 second). For example:
//   APIResult vornGetBatteryRemainPercent(std::uint32_t index, std::uint64_t* value);
//   APIResult vornGetTouch(std::uint8_t* value);
//   APIResult vornSetBrightness(std::int64_t value);
//   APIResult vornGetPowerSupplyVout(float* value);
//   APIResult vornGetTemperature1(std::uint64_t* value);
//   APIResult vornGetPowerSync(std::uint8_t* value);
// vornGetPlatformName is special in its result: it returns the detected
// vornPlatform value (12 or more = a supported product), not an APIResult.

#include <cstdint>

#include "sdk/core/APIFunctionTable.h"
#include "sdk/core/APIResult.h"

namespace vornAPI {

// Opens the SDK: grants the controller's port access and detects the product.
// 0 when ready; 3 when the product is not recognised.
APIResult vornDriverOpen();

// Closes the SDK and releases the gate.
APIResult vornDriverClose();

// Copies the text of the last failure (then forgets it). Needs no open SDK.
APIResult vornGetLastMessage(char* text);

// Cell voltage of one battery; cell 0 to 3.
APIResult vornGetBatteryCellVoltage(std::uint32_t index, std::uint32_t cell, std::uint64_t* value);

// LED mode 0 to 4.
APIResult vornSetFarselLedMode(int mode);

// Raw bus transfers through the controller. Header bytes a, b (and c);
// blocks are at most 16 bytes. With the SDK closed these return 1 (Failed).
APIResult vornSMBusSendByte(std::uint8_t a, std::uint8_t b, std::uint8_t value);
APIResult vornSMBusReceiveByte(std::uint8_t a, std::uint8_t b, std::uint8_t* value);
APIResult vornSMBusWriteByte(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t value);
APIResult vornSMBusReadByte(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t* value);
APIResult vornSMBusWriteWord(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint16_t value);
APIResult vornSMBusReadWord(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint16_t* value);
APIResult vornSMBusWriteBlock(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t* buffer,
                              int length);
APIResult vornSMBusReadBlock(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t* buffer,
                             int length);

#define VORN_SIGNATURE_None(name) APIResult vorn##name()
#define VORN_SIGNATURE_ByteIn(name) APIResult vorn##name(int value)
#define VORN_SIGNATURE_SecondByteIn(name) APIResult vorn##name(int value)
#define VORN_SIGNATURE_ByteOut(name) APIResult vorn##name(std::uint8_t* value)
#define VORN_SIGNATURE_DataOut(name) APIResult vorn##name(std::uint8_t* value)
#define VORN_SIGNATURE_ValueIn(name) APIResult vorn##name(std::int64_t value)
#define VORN_SIGNATURE_ByteValueIn(name) APIResult vorn##name(std::uint8_t value)
#define VORN_SIGNATURE_ValueOut(name) APIResult vorn##name(std::uint64_t* value)
#define VORN_SIGNATURE_RealOut(name) APIResult vorn##name(float* value)
#define VORN_SIGNATURE_TextOut(name) APIResult vorn##name(char* text)
#define VORN_SIGNATURE_IndexByteOut(name) \
    APIResult vorn##name(std::uint32_t index, std::uint8_t* value)
#define VORN_SIGNATURE_IndexValueOut(name) \
    APIResult vorn##name(std::uint32_t index, std::uint64_t* value)
#define VORN_SIGNATURE_IndexTextOut(name) APIResult vorn##name(std::uint32_t index, char* text)
#define VORN_SIGNATURE_IndexByteIn(name) APIResult vorn##name(std::uint32_t index, int value)
#define VORN_SIGNATURE_ByteAndResultAddress(name) \
    APIResult vorn##name(int selector, std::uint16_t* result)
#define VORN_SIGNATURE_ThreeBytesIn(name) \
    APIResult vorn##name(std::uint8_t first, std::uint8_t second, std::uint8_t third)
#define VORN_SIGNATURE_ThreeResultsOut(name) \
    APIResult vorn##name(std::uint8_t* first, std::uint8_t* second, std::uint8_t* third)

#define VORN_DECLARE_None(name) VORN_SIGNATURE_None(name);
#define VORN_DECLARE_ByteIn(name) VORN_SIGNATURE_ByteIn(name);
#define VORN_DECLARE_SecondByteIn(name) VORN_SIGNATURE_SecondByteIn(name);
#define VORN_DECLARE_ByteOut(name) VORN_SIGNATURE_ByteOut(name);
#define VORN_DECLARE_DataOut(name) VORN_SIGNATURE_DataOut(name);
#define VORN_DECLARE_ValueIn(name) VORN_SIGNATURE_ValueIn(name);
#define VORN_DECLARE_ByteValueIn(name) VORN_SIGNATURE_ByteValueIn(name);
#define VORN_DECLARE_ValueOut(name) VORN_SIGNATURE_ValueOut(name);
#define VORN_DECLARE_RealOut(name) VORN_SIGNATURE_RealOut(name);
#define VORN_DECLARE_TextOut(name) VORN_SIGNATURE_TextOut(name);
#define VORN_DECLARE_IndexByteOut(name) VORN_SIGNATURE_IndexByteOut(name);
#define VORN_DECLARE_IndexValueOut(name) VORN_SIGNATURE_IndexValueOut(name);
#define VORN_DECLARE_IndexTextOut(name) VORN_SIGNATURE_IndexTextOut(name);
#define VORN_DECLARE_IndexByteIn(name) VORN_SIGNATURE_IndexByteIn(name);
#define VORN_DECLARE_ByteAndResultAddress(name) VORN_SIGNATURE_ByteAndResultAddress(name);
#define VORN_DECLARE_ThreeBytesIn(name) VORN_SIGNATURE_ThreeBytesIn(name);
#define VORN_DECLARE_ThreeResultsOut(name) VORN_SIGNATURE_ThreeResultsOut(name);
#define VORN_DECLARE_Special(name)
#define VORN_DECLARE_Hidden(name)

#define VORN_DECLARE_FUNCTION(code, name, shape, features) VORN_DECLARE_##shape(name)
VORN_API_FUNCTIONS(VORN_DECLARE_FUNCTION)
#undef VORN_DECLARE_FUNCTION

}  // namespace vornAPI
