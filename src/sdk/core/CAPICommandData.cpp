/*
 * Destructors of the command record and the WMI object, which only log their release.
 */
#include "sdk/core/CAPICommandData.h"

#include "server/log/Log.h"

namespace vornAPI {

CAPICommandData::~CAPICommandData() {
    LOGD << "Release command data, func:" << func;
}

WMIWrapper::~WMIWrapper() {
    LOGD << "Release WMI wrapper object";
}

}  // namespace vornAPI
