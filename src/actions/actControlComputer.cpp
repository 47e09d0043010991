/*
 * Carries out one computer/control request through the SDK. The option number is checked, turned
 * into an on/off flag for the switches, and passed to the setter the command word picks. Only a
 * successful SDK call gives "ok" and reaches the change sink.
 */
#include "actions/actControlComputer.h"

#include "sdk/api/vornAPI.h"
#include "server/log/Log.h"

namespace vornServer {

namespace {

constexpr int32_t kHighestLedMode = 4;

}  // namespace

actControlComputer::~actControlComputer() { LOGD << "Delete object"; }

std::string actControlComputer::Run(ClientItem* item) {
    // Negative numbers and options without a number are refused for every
    // command, before the command word is looked at.
    const int32_t n = getOptionValue(item);
    if (n < 0) return {};
    // Any nonzero number switches on: 5 gives 1, and 0 gives 0.
    const int onOff = n != 0 ? 1 : 0;
    vornAPI::APIResult result;
    switch (item->cmd) {
        case cmdBrightness: result = vornAPI::vornSetBrightness(n); break;
        case cmdTouch: result = vornAPI::vornSetTouch(onOff); break;
        case cmdSpeaker: result = vornAPI::vornSetSpeaker(onOff); break;
        case cmdReadingLight: result = vornAPI::vornSetReadingLight(onOff); break;
        case cmdBackLight: result = vornAPI::vornSetBackLight(onOff); break;
        case cmdSetFarselLedMode:
            // LED modes 0 to 4 are taken; 5 or more is refused without calling the SDK.
            if (n > kHighestLedMode) return {};
            result = vornAPI::vornSetFarselLedMode(n);
            break;
        default: return {};
    }
    if (result != vornAPI::Success) return {};
    // The sink gets the number as sent, so a switch set with 7 is reported as 7, not 1.
    if (changes != nullptr) changes->controlApplied(item->cmd, n);
    return "ok";
}

}  // namespace vornServer
