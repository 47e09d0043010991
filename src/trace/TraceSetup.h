#pragma once
// Whether the port layer is traced, and the tracer around the chosen backend.
// The trace file is VORN_ULMAR_EC_TRACE when that is set and not empty,
// otherwise the configuration's "ec-trace"; it is chosen when the SDK opens
// the ports.

#include <memory>
#include <string>
#include <vector>

#include "sdk/ec/PortBackend.h"

namespace vornTrace {

// The file named by the configuration key "ec-trace"; empty for none.
void SetConfiguredTraceFile(const std::string& path);

// The file to trace into, empty when none is asked for.
std::string TraceFileChoice();

// The header lines of a trace: format, the product detected from this
// machine's SMBIOS table (the same reader and rules as the SDK's), and the
// identity strings a simulated product needs for its firmware table.
std::vector<std::string> TraceHeader();

// `backend` wrapped in a tracer when a trace is asked for. A file that cannot
// be opened is reported in one line (standard error and the log), and
// `backend` is returned as it was: the controller is served untraced.
std::unique_ptr<vornAPI::PortBackend> TraceIfAsked(std::unique_ptr<vornAPI::PortBackend> backend);

}  // namespace vornTrace
