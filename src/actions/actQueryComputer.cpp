/*
 * Answers computer/query requests: each command word picks an SDK getter, and its text, byte,
 * integer or float result becomes the reply. Text getters write into the action's one
 * SdkTextBuffer, which is read back only up to its zero. A failing SDK call gives an empty reply,
 * and the Ulmar version is a fixed text.
 */
#include "actions/actQueryComputer.h"

#include <cstdint>
#include <sstream>

#include "sdk/api/vornAPI.h"
#include "server/log/Log.h"

namespace vornServer {

namespace {

constexpr const char* kUlmarVersion = "2.1.186";
constexpr int kFirstProduct = 12;  // vornPlatform values below are "no product"

using ByteGetter = vornAPI::APIResult (*)(std::uint8_t*);
using TextGetter = vornAPI::APIResult (*)(char*);

// Any nonzero byte gives `whenSet`, so a getter answering 2 still reads as "On" or "Plugin".
std::string byteReply(ByteGetter get, const char* whenSet, const char* whenClear) {
    std::uint8_t value = 0;
    if (get(&value) != vornAPI::Success) return {};
    return value != 0 ? whenSet : whenClear;
}

std::string byteNumber(ByteGetter get) {
    std::uint8_t value = 0;
    if (get(&value) != vornAPI::Success) return {};
    // The byte is printed as a number: 3 gives "3".
    return std::to_string(static_cast<unsigned>(value));
}

}  // namespace

actQueryComputer::~actQueryComputer() { LOGD << "Delete object"; }

std::string actQueryComputer::formatVolts(float volts) {
    std::ostringstream out;
    out << static_cast<double>(volts);
    return out.str();
}

std::string actQueryComputer::Run(ClientItem* item) {
    // Captures `this` so that every text command shares the action's buffer; each call overwrites
    // what the previous one left there.
    auto text = [this](TextGetter get) -> std::string {
        if (get(buffer.get()) != vornAPI::Success) return {};
        return buffer.text();
    };
    switch (item->cmd) {
        case cmdSerialNumber: return text(vornAPI::vornGetSerialNumber);
        case cmdProductName: return text(vornAPI::vornGetProductName);
        case cmdPlatformName:
            // Answers the detected product value, not an APIResult.
            if (vornAPI::vornGetPlatformName(buffer.get()) < kFirstProduct) return {};
            return buffer.text();
        case cmdAdaptorStatus: return byteReply(vornAPI::vornGetAdaptorStatus, "Plugin", "Plugout");
        case cmdSDKVersion: return text(vornAPI::vornGetSDKVersion);
        case cmdECVersion: return text(vornAPI::vornGetECVersion);
        case cmdBIOSVersion: return text(vornAPI::vornGetBIOSVersion);
        case cmdBIOSBuildDate: return text(vornAPI::vornGetBIOSBuildDate);
        case cmdGetTemperature1: {
            std::uint64_t value = 0;
            if (vornAPI::vornGetTemperature1(&value) != vornAPI::Success) return {};
            // The full unsigned 64-bit value is printed, unlike the battery replies, which keep
            // only the low 32 bits.
            return std::to_string(value);
        }
        case cmdPowerSupplyModel: return text(vornAPI::vornGetPowerSupplyModel);
        case cmdPowerSupplyVout: {
            float volts = 0;
            if (vornAPI::vornGetPowerSupplyVout(&volts) != vornAPI::Success) return {};
            return formatVolts(volts);
        }
        // Answered from the constant without asking the SDK.
        case cmdUlmarVersion: return kUlmarVersion;
        // Replies "1" for any nonzero byte and "0" otherwise.
        case cmdGetDeviceType: return byteReply(vornAPI::vornGetDeviceType, "1", "0");
        case cmdGetPowerSync: return byteNumber(vornAPI::vornGetPowerSync);
        case cmdGetFarselLedMode: return byteNumber(vornAPI::vornGetFarselLedMode);
        case cmdTouch: return byteReply(vornAPI::vornGetTouch, "On", "Off");
        case cmdBackLight: return byteReply(vornAPI::vornGetBackLight, "On", "Off");
        default: return {};
    }
}

}  // namespace vornServer
