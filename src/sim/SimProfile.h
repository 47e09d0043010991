#pragma once
// The description of a simulated embedded controller: register pages per
// (command, sub-command), the second pair's status bytes, faults, and the
// bus devices with their data. Read from a JSON profile:
//
//   {"pages": [{"command": "0xB1", "sub": "0x03", "registers": {"0x13": 87}}],
//    "aux": {"0x8A": "0x03"},
//    "faults": [{"command": "0xA2", "sub": "0x01", "mode": "busy", "reads": 5}],
//    "bus": {"devices": ["0x16"],
//            "data": [{"first": "0x16", "second": "0x0D", "bytes": [87, 0]}]}}
//
// Numbers are JSON integers or strings in decimal or "0x" hexadecimal. Keys
// the controller does not use ("smbios", "name", ...) are ignored.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vornSim {

using PageKey = std::pair<uint8_t, uint8_t>;  // (command, sub-command)

enum class FaultMode { Timeout, Fail, Busy };

struct SimFault {
    FaultMode mode = FaultMode::Timeout;
    uint32_t reads = 0;  // Busy: done from this status read on (1 = the first)
};

struct SimProfile {
    static constexpr uint8_t FirstPageRegister = 0x13;
    static constexpr uint8_t LastPageRegister = 0x27;
    static constexpr size_t BusDataMax = 16;
    static constexpr uint32_t BusyReadsMax = 1000000;

    std::map<PageKey, std::map<uint8_t, uint8_t>> pages;  // register -> value
    std::map<uint8_t, uint8_t> aux;
    std::map<PageKey, SimFault> faults;
    std::set<uint8_t> busDevices;
    std::map<PageKey, std::vector<uint8_t>> busData;  // (first, second header byte)
};

// Parses and checks a whole profile. Returns the empty text on success (and
// fills `out`), otherwise one line saying what is wrong and where; `out` is
// then left as it was.
std::string ParseSimProfile(const std::string& text, SimProfile& out);

// Reads the file and parses it; the error text says when it cannot be read.
std::string LoadSimProfile(const std::string& path, SimProfile& out);

}  // namespace vornSim
