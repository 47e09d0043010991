/*
 * Dispatches a driver job to open or close port access; open reports its result code and a message
 * on the exchange, and any other function fails.
 */
#include "sdk/ec/CAPIJobWinIODriver.h"

#include "sdk/core/APIFunction.h"
#include "sdk/ec/PortAccess.h"
#include "server/log/Log.h"

namespace vornAPI {

bool CAPIJobWinIODriver::Run() {
    LOGD << "Start run WinIO driver job.";
    switch (exchange->func) {
        case DriverOpen: return OpenDriver();
        case DriverClose: return CloseDriver();
        default: return false;
    }
}

bool CAPIJobWinIODriver::OpenDriver() {
    const int result = OpenPortAccess();
    // The raw result is kept as the status, so a negative code becomes a large unsigned value.
    exchange->status = static_cast<std::uint32_t>(result);
    exchange->message = result == 0 ? "vorn Driver open success" : "Load driver failed";
    LOGD << exchange->message;
    return result == 0;
}

bool CAPIJobWinIODriver::CloseDriver() {
    // Close reports success without checking anything.
    ClosePortAccess();
    LOGD << "Finish close driver.";
    return true;
}

}  // namespace vornAPI
