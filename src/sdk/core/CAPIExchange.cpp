/*
 * Releases the call record and copies text results: a 300-character text stores its first 254
 * characters, with the NUL at buffer[254].
 */
#include "sdk/core/CAPIExchange.h"

#include <cstring>

#include "server/log/Log.h"

namespace vornAPI {

CAPIExchange::~CAPIExchange() {
    LOGD << "Release exchange data, func:" << func;
}

void CopyText(char* buffer, const std::string& text) {
    if (buffer == nullptr) return;
    std::size_t length = text.size() < kMaxTextLength ? text.size() : kMaxTextLength;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace vornAPI
