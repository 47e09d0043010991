/*
 * Answers only the SDK version query with the version text; any other function fails with a
 * message.
 */
#include "sdk/core/CAPIJobCheckData.h"

#include "sdk/core/APIFunction.h"

namespace vornAPI {

bool CAPIJobCheckData::Run() {
    if (exchange->func == GetSDKVersion) {
        StoreText(exchange, kSDKVersion);
        return true;
    }
    exchange->message = "function not matched";
    return false;
}

}  // namespace vornAPI
