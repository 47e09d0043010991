/*
 * Entry point of every SDK call. Initial creates the locker and the platform. Each Call wrapper
 * fills an exchange on the stack, and CheckFlow looks up the function's feature item, picks a
 * factory by the item's operation kind, builds a job pack and hands it to the locker. Factories
 * are created on first use and cached by type until Release. Every step holds the recursive mutex
 * from CAPILocker::Mutex(), so helpers such as GetFactory can lock again inside CheckFlow or
 * ScanPlatform.
 */
#include "sdk/core/CAPIGate.h"

#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPIFactoryLinux.h"
#include "sdk/core/CAPIFactoryOther.h"
#include "sdk/core/CAPIFactoryWMI.h"
#include "sdk/core/CAPIFactoryWinIO.h"
#include "server/log/Log.h"

namespace vornAPI {

namespace {

constexpr const char* kNotSupportedMessage = "Funtion not supported!";
// Replaces the jobs' message when functions Call4012 or Call4013 fail.
constexpr const char* kNoDeviceMessage = "Doesn't connect Vorn Driver Device yet!";

// Factory type of the operation kinds 2 to 17; any other kind is global.
constexpr int kFactoryOfOperation[] = {
    /* 2 */ FactoryWinIO, /* 3 */ FactoryWinIO, /* 4 */ FactoryWinIO, /* 5 */ FactoryWinIO,
    /* 6 */ FactoryWinIO, /* 7 */ FactoryWMI,   /* 8 */ FactoryWMI,   /* 9 */ FactoryGlobal,
    /* 10 */ FactoryOther, /* 11 */ FactoryWMI,  /* 12 */ FactoryOther, /* 13 */ FactoryOther,
    /* 14 */ FactoryWMI,   /* 15 */ FactoryOther, /* 16 */ FactoryLinux, /* 17 */ FactoryLinux,
};

// Held around every use of the gate's members: the request thread and the
// event sampler both call the SDK.
using ApiLock = std::lock_guard<std::recursive_mutex>;

// For example, op 2 reads index 0 (WinIO) and op 11 reads index 9 (WMI). Op 9, op 0 or op 18 all
// give FactoryGlobal, whose Build appends one plain job.
int FactoryTypeOf(std::uint32_t op) {
    if (op < 2 || op > 17) return FactoryGlobal;
    return kFactoryOfOperation[op - 2];
}

}  // namespace

CAPIGate::~CAPIGate() {
    // Release takes the lock itself, so the destructor needs no lock of its own.
    Release();
    LOGD << "Delete object";
}

// Only missing members are created, so a second call keeps the current platform. platform->Initial
// runs once per new platform, including after a Release.
void CAPIGate::Initial() {
    ApiLock lock(CAPILocker::Mutex());
    if (!locker) locker = std::make_unique<CAPILocker>();
    if (!platform) {
        platform = std::make_unique<CAPIPlatform>();
        platform->Initial();
    }
}

int CAPIGate::ScanPlatform() {
    ApiLock lock(CAPILocker::Mutex());
    // Without Initial it returns PlatformNone and leaves the stored platform unset.
    if (!platform) return PlatformNone;
    // GetFactory builds a CAPIFactoryWMI for this key and nothing else inserts one, so the cast
    // holds.
    auto* wmi = static_cast<CAPIFactoryWMI*>(GetFactory(FactoryWMI));
    const int detected = wmi->Scan();
    platform->platform = static_cast<std::uint32_t>(detected);
    return detected;
}

APIResult CAPIGate::CheckFlow(std::uint32_t func, CAPIExchange* exchange) {
    // The handle test comes before the lock, so a zero handle returns without touching the gate.
    if (exchange == nullptr || exchange->hInst == 0) {
        LOGD << "Invalid input hInst handle";
        return InvalidParameter;
    }
    // The caller's text starts empty, so every early return leaves an empty string rather than
    // stale text.
    if (exchange->outText != nullptr) exchange->outText[0] = '\0';
    ApiLock lock(CAPILocker::Mutex());
    LOGD << "Start check function, value: " << func;
    // NotInitialized is returned before Initial and again after Release.
    if (!platform) return NotInitialized;

    CAPIFeatureItem* item = platform->Lookup(func);
    if (item == nullptr) {
        LOGD << kNotSupportedMessage;
        lastMessage = kNotSupportedMessage;
        return NotSupported;
    }
    LOGD << "Funtion match";

    CAPIFactory* factory = GetFactory(FactoryTypeOf(item->op));
    auto pack = std::make_unique<CAPIJobPack>();
    // A factory may add no job; the pack then goes to the locker empty.
    factory->Build(pack.get(), func, exchange, item);
    if (locker) {
        // Any result other than Failed is returned as it stands. The pack and its jobs are
        // destroyed before returning, so no job outlives the call's exchange.
        const APIResult result = locker->Lock(pack.get(), 0);
        pack.reset();
        if (result != Failed) return result;
    } else {
        pack.reset();  // without a locker nothing runs: the call fails
    }

    // For these two functions the jobs' message is replaced, so lastMessage holds the fixed text.
    if (func == Call4012 || func == Call4013) exchange->message = kNoDeviceMessage;
    lastMessage = exchange->message;
    return Failed;
}

// Reading consumes the message: a second call copies an empty string. A null buffer still clears
// it, and the return is 0 in every case.
int CAPIGate::GetLastMessage(char* buffer) {
    ApiLock lock(CAPILocker::Mutex());
    CopyText(buffer, lastMessage);
    lastMessage.clear();
    return 0;
}

// Factories go last. A later Initial recreates the platform and locker, and factories are rebuilt
// on demand.
void CAPIGate::Release() {
    ApiLock lock(CAPILocker::Mutex());
    platform.reset();
    locker.reset();
    factories.clear();
    LOGD << "Release api gate.";
}

CAPIFactory* CAPIGate::GetFactory(int type) {
    ApiLock lock(CAPILocker::Mutex());
    auto found = factories.find(type);
    // A null entry under the key is replaced like a missing one.
    if (found != factories.end() && found->second) return found->second.get();
    std::unique_ptr<CAPIFactory> factory;
    switch (type) {
        case FactoryWinIO: factory = std::make_unique<CAPIFactoryWinIO>(); break;
        case FactoryWMI: factory = std::make_unique<CAPIFactoryWMI>(); break;
        case FactoryOther: factory = std::make_unique<CAPIFactoryOther>(); break;
        case FactoryLinux: factory = std::make_unique<CAPIFactoryLinux>(); break;
        // Unknown types, FactoryGlobal included, get a base factory that keeps its type as given.
        default: factory = std::make_unique<CAPIFactory>(static_cast<std::uint32_t>(type)); break;
    }
    CAPIFactory* result = factory.get();
    factories[type] = std::move(factory);
    return result;
}

// The zero-handle test runs before the exchange is built. fill only sets the input and output
// fields, and the exchange dies when Call returns, so nothing may keep its address.
template <class Fill>
APIResult CAPIGate::Call(std::uint32_t func, std::uint64_t handle, Fill fill) {
    if (handle == 0) return InvalidParameter;
    CAPIExchange exchange(func);
    exchange.hInst = handle;
    fill(exchange);
    return CheckFlow(func, &exchange);
}

APIResult CAPIGate::CallPlain(std::uint32_t func, std::uint64_t handle) {
    // No handle test of its own: CheckFlow makes it. A failed driver call
    // answers with the driver's own code; a failed job that left no code
    // stays Failed rather than turning into 0.
    CAPIExchange exchange(func);
    exchange.hInst = handle;
    const APIResult result = CheckFlow(func, &exchange);
    // For example, a failed job that left status 5 makes the call return 5.
    if (result == Failed && exchange.status != 0) return static_cast<APIResult>(exchange.status);
    return result;
}

APIResult CAPIGate::CallOutByte(std::uint32_t func, std::uint64_t handle, std::uint8_t* out) {
    return Call(func, handle, [&](CAPIExchange& e) { e.outByte = out; });
}

APIResult CAPIGate::CallByte(std::uint32_t func, std::uint64_t handle, std::uint8_t value) {
    return Call(func, handle, [&](CAPIExchange& e) { e.byteValue = value; });
}

APIResult CAPIGate::CallValue(std::uint32_t func, std::uint64_t handle, std::int64_t value) {
    return Call(func, handle, [&](CAPIExchange& e) { e.value = value; });
}

// Written out rather than through Call because the result differs for GetPlatformName.
APIResult CAPIGate::CallOutText(std::uint32_t func, std::uint64_t handle, char* text) {
    if (handle == 0) return InvalidParameter;
    CAPIExchange exchange(func);
    exchange.hInst = handle;
    exchange.outText = text;
    const APIResult result = CheckFlow(func, &exchange);
    // The platform name answers with the detected product, not a result code.
    if (func == GetPlatformName) return static_cast<APIResult>(exchange.status);
    return result;
}

APIResult CAPIGate::CallIndexOutByte(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                                     std::uint8_t* out) {
    return Call(func, handle, [&](CAPIExchange& e) {
        e.index = index;
        e.outByte = out;
    });
}

APIResult CAPIGate::CallIndexOutData(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                                     std::uint64_t* out) {
    return Call(func, handle, [&](CAPIExchange& e) {
        e.index = index;
        e.outData = out;
    });
}

APIResult CAPIGate::CallIndexOutFloat(std::uint32_t func, std::uint64_t handle,
                                      std::uint32_t index, float* out) {
    return Call(func, handle, [&](CAPIExchange& e) {
        e.index = index;
        e.outFloat = out;
    });
}

APIResult CAPIGate::CallIndexOutText(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                                     char* text) {
    return Call(func, handle, [&](CAPIExchange& e) {
        e.index = index;
        e.outText = text;
    });
}

APIResult CAPIGate::CallIndexByte(std::uint32_t func, std::uint64_t handle, std::uint32_t index,
                                  std::uint8_t value) {
    return Call(func, handle, [&](CAPIExchange& e) {
        e.index = index;
        e.byteValue = value;
    });
}

APIResult CAPIGate::CallOutValue(std::uint32_t func, std::uint64_t handle, std::uint8_t* out) {
    return Call(func, handle, [&](CAPIExchange& e) { e.outValue = out; });
}

// byteValue2 and value2 are separate from byteValue and value, so the job reads the second pair.
APIResult CAPIGate::CallByte2Value(std::uint32_t func, std::uint64_t handle, std::uint8_t value,
                                   std::uint64_t value2) {
    return Call(func, handle, [&](CAPIExchange& e) {
        e.byteValue2 = value;
        e.value2 = value2;
    });
}

APIResult CAPIGate::CallByte2(std::uint32_t func, std::uint64_t handle, std::uint8_t value) {
    return Call(func, handle, [&](CAPIExchange& e) { e.byteValue2 = value; });
}

// The three bytes keep the argument order in setBytes[0] to [2].
APIResult CAPIGate::CallThreeBytes(std::uint32_t func, std::uint64_t handle, std::uint8_t first,
                                   std::uint8_t second, std::uint8_t third) {
    return Call(func, handle, [&](CAPIExchange& e) {
        e.setBytes[0] = first;
        e.setBytes[1] = second;
        e.setBytes[2] = third;
    });
}

// The three pointers are passed on unchecked; the job decides what a null slot means.
APIResult CAPIGate::CallOutTriple(std::uint32_t func, std::uint64_t handle, std::uint8_t* first,
                                  std::uint8_t* second, std::uint8_t* third) {
    return Call(func, handle, [&](CAPIExchange& e) {
        e.outTriple[0] = first;
        e.outTriple[1] = second;
        e.outTriple[2] = third;
    });
}

APIResult CAPIGate::CallTransfer(std::uint32_t func, std::uint64_t handle, std::uint8_t byte1,
                                 std::uint8_t byte2, std::uint8_t byte3, std::uint8_t* buffer,
                                 std::uint32_t length) {
    // The length test comes before anything else, so an oversized transfer returns
    // InvalidParameter even with a zero handle.
    if (length > kMaxTransferLength) return InvalidParameter;
    // No handle test of its own: CheckFlow makes it.
    CAPIExchange exchange(func);
    exchange.hInst = handle;
    exchange.transferByte1 = byte1;
    exchange.transferByte2 = byte2;
    exchange.transferByte3 = byte3;
    // The buffer stays the caller's and is not copied; a length of 0 passes the test.
    exchange.transferBuffer = buffer;
    exchange.transferLength = length;
    return CheckFlow(func, &exchange);
}

}  // namespace vornAPI
