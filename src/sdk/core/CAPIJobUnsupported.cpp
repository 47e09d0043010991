/*
 * The not-supported job logs its line, sets its message and fails.
 */
#include "sdk/core/CAPIJobUnsupported.h"

#include "server/log/Log.h"

namespace vornAPI {

bool CAPIJobNotSupported::Run() {
    LOGD << startLine_;
    exchange->message = "function not supported";
    return false;
}

}  // namespace vornAPI
