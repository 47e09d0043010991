/*
 * Turns a disk's wear data into its remaining life in percent, with -1.0 for unknown throughout.
 * get_disk_lifeSpan picks the request by the disk's name: the NVMe health log for "nvme…", SMART
 * data for "sd…" or for /dev/sda when no disk is set. FromSmartData and FromNvmeHealthLog then do
 * the arithmetic. Due throttles measurements with a counter. Measure stores the result, capped at
 * 100, in an atomic, so other threads read it without a lock.
 */
#include "linux/DiskLifespan.h"

#include <algorithm>
#include <cstdio>

#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"

namespace vornLinux {

namespace {

constexpr int kRecheckEvery = 600;

// SMART READ DATA layout: 30 attribute slots of 12 bytes from byte 2; in a
// slot, byte 0 is the ID and bytes 5..10 the 48-bit raw value, LSB first.
constexpr size_t kAttributeTable = 2;
constexpr size_t kAttributeSlots = 30;
constexpr size_t kAttributeSize = 12;
constexpr size_t kRawValue = 5;
constexpr uint8_t kAverageEraseCount = 167;
constexpr uint8_t kMaximumEraseCount = 168;

// NVMe SMART / health log: byte 5 is "percentage used" (may exceed 100).
constexpr size_t kPercentageUsed = 5;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

DiskLifespan::DiskLifespan(std::unique_ptr<DiskDevice> dev) : device(std::move(dev)) {}

DiskLifespan::~DiskLifespan() { LOGD << "Delete object"; }

void DiskLifespan::SetDisk(const std::string& name) { disk = name; }

bool DiskLifespan::Due() {
    // counter runs from 1 up to 600 and then drops to 0: the first call returns true with counter
    // 1, call 601 finds 600 and resets it to 0, and call 602 returns true again.
    if (counter != 0) {
        counter = (counter + 1 > kRecheckEvery) ? 0 : counter + 1;
        return false;
    }
    counter = 1;
    return true;
}

void DiskLifespan::Measure() {
    // The cap only trims values above 100; -1.0 passes through unchanged.
    remaining = std::min(get_disk_lifeSpan(), 100.0);
    LOGD << "Check disk lifespan: " << remaining.load();
}

void DiskLifespan::CheckLifespan() {
    if (Due()) Measure();
}

double DiskLifespan::get_disk_lifeSpan() {
    DiskBlock block{};
    // E.g. "nvme0n1" is read through /dev/nvme0n1.
    if (StartsWith(disk, "nvme")) {
        if (!device->ReadNvmeHealthLog(vornAPI::SystemPath("/dev/" + disk), block)) return -1.0;
        return FromNvmeHealthLog(block);
    }
    std::string node;
    if (disk.empty()) {
        node = "/dev/sda";  // no disk chosen: the system disk by its usual name
    } else if (StartsWith(disk, "sd")) {
        node = "/dev/" + disk;
    } else {
        return -1.0;  // virtio, eMMC and the like report no wear
    }
    if (!device->ReadSmartData(vornAPI::SystemPath(node), block)) return -1.0;
    return FromSmartData(block);
}

double DiskLifespan::FromSmartData(const DiskBlock& block) {
    double avg = 0, max = 0;
    for (size_t slot = 0; slot < kAttributeSlots; ++slot) {
        const uint8_t* attribute = block.data() + kAttributeTable + slot * kAttributeSize;
        uint64_t raw = 0;
        // Reads the six raw bytes from the most significant one, at index 5, down: bytes 01 02 00
        // 00 00 00 give 0x0201 = 513.
        for (int i = 5; i >= 0; --i) raw = (raw << 8) | attribute[kRawValue + i];
        // When an ID appears in more than one slot, the last slot wins.
        if (attribute[0] == kAverageEraseCount) {
            avg = static_cast<double>(raw);
            LOGD << "avg erase count: " << avg;
        } else if (attribute[0] == kMaximumEraseCount) {
            max = static_cast<double>(raw);
            LOGD << "max erase count: " << max;
        }
    }
    // Both erase counts must be present and nonzero, with max at least avg; e.g. avg 250 and max
    // 2000 give (2000 - 250) * 100 / 2000 = 87.5.
    if (!(avg > 0) || !(max > 0) || max < avg) return -1.0;
    return (max - avg) * 100 / max;
}

double DiskLifespan::FromNvmeHealthLog(const DiskBlock& page) {
    const int used = page[kPercentageUsed];
    LOGD << "NVMe percentage used: " << used;
    // E.g. 12 percent used gives 88; a byte value above 100, at most 255, would go negative and is
    // clamped to 0.
    return static_cast<double>(std::clamp(100 - used, 0, 100));
}

std::string DiskLifespan::Text() const {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", remaining.load());
    return text;
}

}  // namespace vornLinux
