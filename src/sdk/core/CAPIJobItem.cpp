/*
 * The base job's Run only logs and succeeds; its destructor logs the function, or 0 when there is
 * no exchange.
 */
#include "sdk/core/CAPIJobItem.h"

#include "server/log/Log.h"

namespace vornAPI {

CAPIJobItem::~CAPIJobItem() {
    LOGD << "Release job item, func:" << (exchange != nullptr ? exchange->func : 0u);
}

bool CAPIJobItem::Run() {
    LOGD << "Run global job item.";
    return true;
}

}  // namespace vornAPI
