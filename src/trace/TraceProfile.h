#pragma once
// Turns a read trace into a simulated controller profile (the VORN_ULMAR_EC
// format, with the "smbios" identity tools/sim-root builds a firmware table
// from), and says what the trace leaves out.
//
// - pages: per (command, sub-command) every register a completed read
//   returned, the first value seen; a register the trace wrote before it
//   read it is left out (its value before the write is unknown), and so is
//   every register the trace never read.
// - faults: a page whose transactions all timed out or failed gets that fault.
// - bus: devices that answered a transfer, and the data read from each
//   (device, second header byte) before any write to it.
// - aux: the byte read behind each selection of the second port pair.

#include <string>
#include <vector>

#include "trace/TraceReader.h"

namespace vornTrace {

struct ConvertedProfile {
    std::string json;                 // the profile, ready to be written to a file
    std::vector<std::string> notes;   // one line each: coverage and doubts about the trace
};

ConvertedProfile ConvertTrace(const TraceRecord& record);

// The controller functions of the trace's product that no transaction of the
// trace carried out, each as "Name (code)" with the battery and page it needs.
std::vector<std::string> UncoveredFunctions(const TraceRecord& record, size_t& functionCount);

}  // namespace vornTrace
