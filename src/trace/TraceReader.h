#pragma once
// Reads a trace file back: its header (product and SMBIOS identity) and the
// decoded transactions. Port lines are for people and are skipped; a line
// that cannot be understood (a file cut off in the middle of a line, an
// edited file) is counted and skipped, never fatal.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trace/MailboxDecoder.h"

namespace vornTrace {

struct TraceRecord {
    bool formatSeen = false;
    int platform = 10;                      // PlatformNone when the header has none
    std::string product;
    std::string smbios;                     // the identity as a JSON object text; "{}" when none
    std::vector<ECTransaction> transactions;
    uint64_t dropped = 0;                   // lines the tracer could not write
    bool ended = false;                     // the tracer closed the file
    size_t badLines = 0;
    size_t firstBadLine = 0;                // line number, from 1
};

TraceRecord ParseTrace(std::string_view text);

}  // namespace vornTrace
