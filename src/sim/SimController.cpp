/*
 * Simulates the controller behind the I/O ports: Read and Write route index, data and aux port
 * accesses into a 256-byte register file, and a data write to the control register starts a
 * transaction through Start. Start may reload a changed profile, then looks up the fault for the
 * command and sub-command. Without a fault it carries the transaction out at once through
 * Complete; a busy fault leaves that to Status. Complete copies a register page in or out, or
 * hands the bus command to StartBus. Each write transaction then rewrites the state file through
 * SaveState.
 */
#include "sim/SimController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "sdk/core/WriteAll.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornSim {

namespace {
constexpr uint8_t TriggerRead = 0x10;
constexpr uint8_t TriggerWrite = 0x30;
constexpr PageKey BusCommand{0xF1, 0x01};
constexpr uint8_t RegBusFirst = 0x14;
constexpr uint8_t RegBusKind = 0x15;
constexpr uint8_t RegBusSecond = 0x16;
constexpr uint8_t RegBusData = 0x18;
constexpr uint8_t StatusDone = 0x01;
constexpr uint8_t StatusFailed = 0x02;
// The status reads in which the host's completion wait takes done as done:
// the first read and 99 polls after it.
constexpr uint32_t AcceptedStatusReads = 100;

// Both pairs share one selection and one register file, so an index written through 0x6C is read
// back through 0x281.
bool IsIndexPort(uint16_t port) { return port == 0x280 || port == 0x6C; }
bool IsDataPort(uint16_t port) { return port == 0x281 || port == 0x6D; }
constexpr uint16_t AuxIndexPort = 0x282;
constexpr uint16_t AuxDataPort = 0x283;
}  // namespace

SimController::SimController(SimProfile p) : profile(std::move(p)) {}

void SimController::SetRecording(bool on) {
    recording = on;
    if (!on)
        events.clear();
}

// Ports outside both pairs and the aux data port read 0. The event is recorded after the value is
// known, so it shows what the host saw.
uint8_t SimController::Read(uint16_t port) {
    uint8_t value = 0;
    if (IsDataPort(port)) {
        value = ReadData();
    } else if (port == AuxDataPort) {
        // An aux index missing from the profile reads 0. Writes never change aux values.
        auto it = profile.aux.find(auxSelected);
        value = it == profile.aux.end() ? 0 : it->second;
    } else if (IsIndexPort(port)) {
        value = selected;
    }
    if (recording)
        events.push_back({false, port, value});
    return value;
}

// The write is recorded before it takes effect. A port that is no index, data or aux index port
// changes nothing but the record.
void SimController::Write(uint16_t port, uint8_t value) {
    if (recording)
        events.push_back({true, port, value});
    if (IsIndexPort(port))
        selected = value;
    else if (IsDataPort(port))
        WriteData(value);
    else if (port == AuxIndexPort)
        auxSelected = value;
}

uint8_t SimController::ReadData() {
    // The control register never reads back what was written; it reports status, and that read
    // counts as a status poll.
    if (selected == RegControl)
        return Status();
    return registers[selected];
}

void SimController::WriteData(uint8_t value) {
    if (selected == RegControl) {
        Start(value);
        return;
    }
    registers[selected] = value;
    // Writing the command register empties the set. So selecting 0x10, writing it, then writing
    // 0x13 and 0x14 and starting 0x30 stores only 0x13 and 0x14.
    if (selected == RegCommand)
        writtenSinceCommand.clear();
    else
        writtenSinceCommand.insert(selected);
}

// A path that cannot be stat'ed gives the default stamp, so two failed stats compare equal.
bool SimController::FileStamp::operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

SimController::FileStamp SimController::StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    // A missing file keeps size -1, which no existing file has, so its return counts as a change.
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    return stamp;
}

void SimController::WatchProfile(std::string path) {
    profileFile = std::move(path);
    profileStamp = StampOf(profileFile);
    // The first look waits one interval, so the contents just loaded are not read twice.
    nextProfileCheck = std::chrono::steady_clock::now() + std::chrono::milliseconds(ProfileCheckMs);
}

void SimController::ReloadIfChanged() {
    if (profileFile.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextProfileCheck)
        return;
    nextProfileCheck = now + std::chrono::milliseconds(ProfileCheckMs);
    const FileStamp stamp = StampOf(profileFile);
    if (stamp == profileStamp)
        return;
    // A file that is gone or half written is looked at again once it changes.
    profileStamp = stamp;
    SimProfile fresh;
    const std::string error = LoadSimProfile(profileFile, fresh);
    if (!error.empty()) {
        LOGE << "Simulated controller profile " << vornLog::oneLine(profileFile) << " not reloaded: "
             << vornLog::oneLine(error);
        return;
    }
    profile = std::move(fresh);
    // fault pointed into the replaced profile's faults, so it is dropped.
    fault = nullptr;
    LOGI << "Simulated controller profile reloaded: " << vornLog::oneLine(profileFile);
}

void SimController::Start(uint8_t trigger) {
    // The file is looked at only when a transaction starts, so a transaction under way keeps the
    // profile it started with.
    ReloadIfChanged();
    registers[RegControl] = trigger;
    statusReads = 0;
    // Any other trigger leaves started false: status reads 0 and nothing is carried out.
    started = trigger == TriggerRead || trigger == TriggerWrite;
    if (!started) {
        fault = nullptr;
        return;
    }
    const PageKey key{registers[RegCommand], registers[RegSubCommand]};
    auto faulted = profile.faults.find(key);
    fault = faulted == profile.faults.end() ? nullptr : &faulted->second;
    pending = false;
    // A transaction that never completes or fails changes nothing; a busy
    // one takes effect when its status first reports done, so one the host
    // gave up on changes nothing either.
    if (fault) {
        // Timeout and Fail faults leave pending false and never complete. Busy hands completion to
        // Status.
        pending = fault->mode == FaultMode::Busy;
        return;
    }
    Complete();
}

void SimController::Complete() {
    const uint8_t trigger = registers[RegControl];
    const PageKey key{registers[RegCommand], registers[RegSubCommand]};
    // Bus transfers have no page of their own. Bit 7 of the kind register picks the direction: a
    // kind of 0x81 writes, 0x01 reads.
    if (key == BusCommand) {
        StartBus((registers[RegBusKind] & 0x80) != 0);
        return;
    }
    // operator[] creates an empty page for a new key, so reading it gives zeros and the page then
    // appears in saved state.
    auto& page = profile.pages[key];
    if (trigger == TriggerRead) {
        for (int reg = SimProfile::FirstPageRegister; reg <= SimProfile::LastPageRegister; ++reg) {
            auto it = page.find(static_cast<uint8_t>(reg));
            registers[reg] = it == page.end() ? 0 : it->second;
        }
    } else {
        // Only registers written since the command write and inside the page range are stored; the
        // rest keep their page values.
        for (uint8_t reg : writtenSinceCommand)
            if (reg >= SimProfile::FirstPageRegister && reg <= SimProfile::LastPageRegister)
                page[reg] = registers[reg];
        SaveState();
    }
}

void SimController::SaveState() const {
    if (stateFile.empty())
        return;
    auto hex = [](unsigned value) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return std::string(text);
    };
    // Register numbers and keys are written as "0x0A"-style strings and values as plain numbers.
    nlohmann::json pages = nlohmann::json::array();
    for (const auto& [key, page] : profile.pages) {
        nlohmann::json registers = nlohmann::json::object();
        for (const auto& [reg, value] : page)
            registers[hex(reg)] = static_cast<unsigned>(value);
        pages.push_back({{"command", hex(key.first)}, {"sub", hex(key.second)}, {"registers", registers}});
    }
    nlohmann::json state{{"pages", pages}};
    // The bus section is written only when the profile has bus devices or bus data.
    if (!profile.busDevices.empty() || !profile.busData.empty()) {
        nlohmann::json devices = nlohmann::json::array();
        for (uint8_t device : profile.busDevices)
            devices.push_back(hex(device));
        nlohmann::json data = nlohmann::json::array();
        for (const auto& [key, bytes] : profile.busData) {
            nlohmann::json values = nlohmann::json::array();
            for (uint8_t byte : bytes)
                values.push_back(static_cast<unsigned>(byte));
            data.push_back({{"first", hex(key.first)}, {"second", hex(key.second)}, {"bytes", values}});
        }
        state["bus"] = {{"devices", devices}, {"data", data}};
    }
    // Written aside and renamed, so a reader never sees half a file.
    const std::string partial = stateFile + ".part";
    // Its own mode whatever the daemon's umask; never inherited by a child.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed open, write or close leaves the previous state file as it was.
    if (fd < 0)
        return;
    const bool written = vornAPI::WriteAll(fd, state.dump(1) + "\n");
    if (::close(fd) == 0 && written)
        std::rename(partial.c_str(), stateFile.c_str());
}

void SimController::StartBus(bool writeKind) {
    const uint8_t device = registers[RegBusFirst];
    const bool present = profile.busDevices.count(device) != 0;
    // Register 0x13 reads 1 for a listed device and 0 otherwise. An absent device leaves the data
    // registers untouched.
    registers[SimProfile::FirstPageRegister] = present ? 0x01 : 0x00;
    if (!present)
        return;
    // Data is keyed by device and the second header byte. operator[] creates an empty entry for a
    // new pair.
    auto& data = profile.busData[{device, registers[RegBusSecond]}];
    if (writeKind) {
        for (uint8_t reg : writtenSinceCommand) {
            if (reg < RegBusData || reg > SimProfile::LastPageRegister)
                continue;
            // Register 0x18 is byte 0. A write of 0x1A alone grows an empty entry to the three
            // bytes 0, 0, x.
            const size_t at = reg - RegBusData;
            if (data.size() <= at)
                data.resize(at + 1, 0);
            data[at] = registers[reg];
        }
        SaveState();
    } else {
        // A read fills BusDataMax registers from 0x18, with 0 past the stored bytes.
        for (size_t i = 0; i < SimProfile::BusDataMax; ++i)
            registers[RegBusData + i] = i < data.size() ? data[i] : 0;
    }
}

uint8_t SimController::Status() {
    if (!started)
        return 0;
    // The count saturates, so endless polling never wraps back into the accepted window.
    if (statusReads < UINT32_MAX)
        ++statusReads;
    if (!fault)
        return StatusDone;
    switch (fault->mode) {
        case FaultMode::Timeout:
            return 0;
        case FaultMode::Fail:
            // A failing transaction reads busy on its first poll and failed after that.
            return statusReads == 1 ? 0 : StatusFailed;
        case FaultMode::Busy:
            // With reads of 5, polls 1 to 4 see 0 and poll 5 sees done and completes. With reads
            // of 150, done first comes on poll 150: it is still reported, but nothing is carried
            // out.
            if (statusReads < fault->reads)
                return 0;
            if (pending) {
                pending = false;
                // Done first reported after the host's wait gave up (it
                // takes done on its hundredth poll as a time-out): the
                // transaction was abandoned and is not carried out.
                if (statusReads <= AcceptedStatusReads)
                    Complete();
            }
            return StatusDone;
    }
    return 0;
}

}  // namespace vornSim
