// The simulated controller's profile loader on arbitrary text. A rejected
// profile names its problem and leaves the output untouched; an accepted
// one drives a controller through a read and a write of every page, every
// faulted page and a bus transfer to every device, on both port pairs.

#include "FuzzSupport.h"
#include "sim/SimController.h"
#include "sim/SimProfile.h"

using namespace vornSim;

namespace {

struct PortPair {
    uint16_t index;
    uint16_t data;
};
constexpr PortPair kPairs[] = {{0x280, 0x281}, {0x6C, 0x6D}};

void Set(SimController& ec, PortPair pair, uint8_t reg, uint8_t value) {
    ec.Write(pair.index, reg);
    ec.Write(pair.data, value);
}

uint8_t Get(SimController& ec, PortPair pair, uint8_t reg) {
    ec.Write(pair.index, reg);
    return ec.Read(pair.data);
}

void Transaction(SimController& ec, PortPair pair, PageKey key, uint8_t trigger) {
    Set(ec, pair, 0x10, key.first);
    Set(ec, pair, 0x11, key.second);
    if (trigger == 0x30) Set(ec, pair, 0x14, 0x5A);
    Set(ec, pair, 0x12, trigger);
    for (int i = 0; i < 8; ++i) Get(ec, pair, 0x12);
    for (uint8_t reg = 0x13; reg <= 0x27; ++reg) Get(ec, pair, reg);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = vornFuzz::AsText(data, size);
    SimProfile profile;
    profile.aux[0x01] = 0x02;  // a mark that a rejected profile must leave
    const std::string error = ParseSimProfile(text, profile);
    if (!error.empty()) {
        FUZZ_CHECK(error.find('\n') == std::string::npos || error.find('\n') == error.size() - 1, error);
        FUZZ_CHECK(profile.aux.size() == 1 && profile.aux[0x01] == 0x02, error);
        return 0;
    }
    for (const auto& [page, registers] : profile.pages)
        for (const auto& [reg, value] : registers)
            FUZZ_CHECK(reg >= SimProfile::FirstPageRegister && reg <= SimProfile::LastPageRegister, text);
    for (const auto& [key, bytes] : profile.busData) FUZZ_CHECK(bytes.size() <= SimProfile::BusDataMax, text);

    SimController ec(profile);
    for (const PortPair pair : kPairs) {
        for (const auto& [page, registers] : profile.pages) {
            Transaction(ec, pair, page, 0x10);
            Transaction(ec, pair, page, 0x30);
        }
        for (const auto& [page, fault] : profile.faults) Transaction(ec, pair, page, 0x10);
        for (const uint8_t device : profile.busDevices) {
            Set(ec, pair, 0x14, device);
            Set(ec, pair, 0x15, 0x80);
            Transaction(ec, pair, {0xF1, 0x01}, 0x10);
            Set(ec, pair, 0x15, 0x00);
            Transaction(ec, pair, {0xF1, 0x01}, 0x10);
        }
    }
    for (const auto& [reg, value] : profile.aux) {
        ec.Write(0x282, reg);
        ec.Read(0x283);
    }
    return 0;
}
