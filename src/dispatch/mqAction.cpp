/*
 * Defines the action base's logging destructor and the option reader that falls back to -1.
 */
#include "dispatch/mqAction.h"

#include "protocol/Numbers.h"
#include "server/log/Log.h"

namespace vornServer {

mqAction::~mqAction() { LOGD << "Delete object"; }

int32_t mqAction::getOptionValue(const ClientItem* item) {
    return leadingInt32(item->opt).value_or(-1);
}

}  // namespace vornServer
