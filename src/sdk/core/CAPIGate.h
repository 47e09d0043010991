#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "sdk/core/APIResult.h"
#include "sdk/core/CAPIExchange.h"
#include "sdk/core/CAPIFactory.h"
#include "sdk/core/CAPILocker.h"
#include "sdk/core/CAPIPlatform.h"

namespace vornAPI {

// Every SDK call passes here: the handle is checked, the function looked up
// in the detected product's features, the jobs built by the factory the
// feature names and run under the API lock. The gate keeps the text of the
// last failure.
class CAPIGate {
public:
    CAPIGate() = default;
    ~CAPIGate();
    CAPIGate(const CAPIGate&) = delete;
    CAPIGate& operator=(const CAPIGate&) = delete;

    // Creates the locker and the feature registry when absent.
    void Initial();
    // Detects the product and stores it in the registry; PlatformNone without one.
    int ScanPlatform();
    APIResult CheckFlow(std::uint32_t func, CAPIExchange* exchange);
    // Copies the last failure text (at most 254 characters) and forgets it.
    int GetLastMessage(char* buffer);
    // Drops registry, locker and factories; the last message survives.
    void Release();
    // The factory of a type, created on first use.
    CAPIFactory* GetFactory(int type);

    // The call functions of the public functions, one per argument shape.
    APIResult CallPlain(std::uint32_t func, std::uint64_t handle);
    APIResult CallOutByte(std::uint32_t func, std::uint64_t handle, std::uint8_t* out);
    APIResult CallByte(std::uint32_t func, std::uint64_t handle, std::uint8_t value);
    APIResult CallValue(std::uint32_t func, std::uint64_t handle, std::int64_t value);
    APIResult CallOutText(std::uint32_t func, std::uint64_t handle, char* text);
    APIResult CallIndexOutByte(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                               std::uint8_t* out);
    APIResult CallIndexOutData(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                               std::uint64_t* out);
    APIResult CallIndexOutFloat(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                                float* out);
    APIResult CallIndexOutText(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                               char* text);
    APIResult CallIndexByte(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                            std::uint8_t value);
    APIResult CallOutValue(std::uint32_t func, std::uint64_t handle, std::uint8_t* out);
    APIResult CallByte2Value(std::uint32_t func, std::uint64_t handle, std::uint8_t value,
                             std::uint64_t value2);
    APIResult CallByte2(std::uint32_t func, std::uint64_t handle, std::uint8_t value);
    APIResult CallThreeBytes(std::uint32_t func, std::uint64_t handle, std::uint8_t first,
                             std::uint8_t second, std::uint8_t third);
    APIResult CallOutTriple(std::uint32_t func, std::uint64_t handle, std::uint8_t* first,
                            std::uint8_t* second, std::uint8_t* third);
    APIResult CallTransfer(std::uint32_t func, std::uint64_t handle, std::uint8_t byte1,
                           std::uint8_t byte2, std::uint8_t byte3, std::uint8_t* buffer,
                           std::uint32_t length);

    std::unique_ptr<CAPIPlatform> platform;
    std::unique_ptr<CAPILocker> locker;
    std::map<int, std::unique_ptr<CAPIFactory>> factories;
    std::string lastMessage;

private:
    // Runs CheckFlow on an exchange for func with hInst set and the fields
    // filled by fill; InvalidParameter at once when handle is 0.
    template <class Fill>
    APIResult Call(std::uint32_t func, std::uint64_t handle, Fill fill);
};

// Largest raw bus transfer, in bytes.
inline constexpr std::uint32_t kMaxTransferLength = 16;

}  // namespace vornAPI
