#pragma once
#include <functional>

#include "client/ClientOptions.h"
#include "client/RequestSocket.h"

namespace vornClient {

// Exit status when --textfile cannot be written (EX_CANTCREAT).
inline constexpr int kExitCannotWrite = 73;

// `ulmarctl metrics [--textfile DIR]`: the exposition on standard output, or
// written atomically to DIR/vorn_ulmar.prom. Without an answer from the
// daemon it still writes (vorn_ulmar_up 0) and returns what `noReply` says.
int runMetrics(RequestSocket& socket, const ClientOptions& options,
               const std::function<int(const RequestSocket&)>& noReply);

}  // namespace vornClient
