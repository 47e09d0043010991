#pragma once
// A simulated embedded controller standing at the I/O ports. It sees only
// port reads and writes and answers them with the mailbox protocol:
//
// - 0x280/0x281 and 0x6C/0x6D are index/data pairs of the same controller.
// - One register page per (command, sub-command). Writing 0x10 to register
//   0x12 starts a read: 0x13..0x27 take the page of the command and
//   sub-command in 0x10/0x11 (0 where the page has none). Writing 0x30
//   starts a write: every register of 0x13..0x27 written since the last
//   write of 0x10 is stored into that page.
// - Command 0xF1/0x01 is a bus transfer (header in 0x14..0x17): a write kind
//   (bit 7 set) stores the data registers written from 0x18 on, a read kind
//   loads 0x18..0x27; 0x13 bit 0 tells whether the device exists.
// - Reading the data port with 0x12 selected gives the status, shaped by the
//   profile's faults. A busy transaction is carried out when its status
//   first reports done within the host's wait (the first 100 status reads);
//   one reported later, or one that times out or fails, changes nothing.
// - Writing a byte to 0x282 and reading 0x283 gives the profile's aux value.
// - With a state file set, every completed write transaction (bus writes
//   included) rewrites that file with all register pages and the bus data
//   in the profile's "pages" and "bus" form, so a test can see what a
//   control left in the controller.
// - With a watched profile file, a transaction that starts after the file
//   changed (looked at no more than every ProfileCheckMs) runs on the file's
//   new contents, so a test can unplug the adaptor or drain a battery while
//   the daemon runs. A new profile replaces everything, also what writes
//   stored; a bad one is logged and the previous one kept.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "sim/SimProfile.h"

namespace vornSim {

struct PortEvent {
    bool write;
    uint16_t port;
    uint8_t value;
    bool operator==(const PortEvent&) const = default;
};

class SimController {
public:
    explicit SimController(SimProfile profile);

    uint8_t Read(uint16_t port);
    void Write(uint16_t port, uint8_t value);

    // Observation for tests: status reads of the current transaction, and
    // (when recording) every port access in order.
    uint32_t StatusReads() const { return statusReads; }
    void SetRecording(bool on);
    const std::vector<PortEvent>& Events() const { return events; }
    void ClearEvents() { events.clear(); }
    void SetStateFile(std::string path) { stateFile = std::move(path); }
    // Re-reads `path` when it changes; the current contents count as loaded.
    void WatchProfile(std::string path);

    static constexpr int ProfileCheckMs = 100;

private:
    static constexpr uint8_t RegCommand = 0x10;
    static constexpr uint8_t RegSubCommand = 0x11;
    static constexpr uint8_t RegControl = 0x12;

    uint8_t ReadData();
    void WriteData(uint8_t value);
    void Start(uint8_t trigger);
    void Complete();  // carries out the started transaction
    void StartBus(bool writeKind);
    uint8_t Status();
    void SaveState() const;
    void ReloadIfChanged();

    // What tells one version of the profile file from the next.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        bool operator==(const FileStamp& other) const;
    };
    static FileStamp StampOf(const std::string& path);

    SimProfile profile;
    uint8_t registers[256] = {};
    uint8_t selected = 0;
    uint8_t auxSelected = 0;
    std::set<uint8_t> writtenSinceCommand;
    bool started = false;
    const SimFault* fault = nullptr;  // of the running transaction
    bool pending = false;             // a busy transaction not yet carried out
    uint32_t statusReads = 0;
    bool recording = false;
    std::vector<PortEvent> events;
    std::string stateFile;
    std::string profileFile;
    FileStamp profileStamp;
    std::chrono::steady_clock::time_point nextProfileCheck{};
};

}  // namespace vornSim
