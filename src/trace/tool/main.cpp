// ec-trace-profile TRACE > PROFILE.json
//
// Turns a trace of the embedded-controller traffic (VORN_ULMAR_EC_TRACE or
// the configuration's "ec-trace") into a simulated product profile for
// VORN_ULMAR_EC and tools/sim-root. The profile goes to standard output; what
// the trace did not cover, and any doubt about the trace, to standard error.

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "trace/TraceProfile.h"
#include "trace/TraceReader.h"

namespace {

constexpr const char* kUsage =
    "usage: ec-trace-profile TRACE > PROFILE.json\n"
    "Turns a vorn-ulmar EC trace (\"-\" reads standard input) into a simulated\n"
    "controller profile; what the trace did not cover is listed on standard error.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::cerr << kUsage;
        return argc == 2 ? 0 : 2;
    }
    const std::string path = argv[1];
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::cerr << "ec-trace-profile: " << path << " cannot be read" << std::endl;
            return 1;
        }
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
    }
    const vornTrace::TraceRecord record = vornTrace::ParseTrace(text);
    if (!record.formatSeen && record.transactions.empty()) {
        std::cerr << "ec-trace-profile: " << path << " holds no EC trace" << std::endl;
        return 1;
    }
    const vornTrace::ConvertedProfile converted = vornTrace::ConvertTrace(record);
    std::cout << converted.json;
    for (const std::string& note : converted.notes)
        std::cerr << "ec-trace-profile: " << note << "\n";
    std::cout.flush();
    return std::cout ? 0 : 1;
}
