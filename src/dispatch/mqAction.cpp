#include "dispatch/mqAction.h"

#include <sstream>

#include "server/log/Log.h"

namespace vornServer {

mqAction::~mqAction() { LOGD << "Delete object"; }

int32_t mqAction::getOptionValue(const ClientItem* item) {
    std::istringstream in(item->opt);
    int32_t value = 0;
    if (!(in >> value)) return -1;
    return value;
}

}  // namespace vornServer
