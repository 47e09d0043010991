/*
 * Sends the two wear requests straight to a disk node: ATA SMART READ DATA wrapped in a SCSI
 * generic SG_IO request, and an NVMe Get Log Page through the NVMe admin ioctl. Each opens the
 * node read-only and fills the caller's 512-byte block. Descriptor closes the node on every path.
 * Once the node is open, the block is zeroed before the request, so a failed request leaves no
 * stale bytes.
 */
#include "linux/DiskDevice.h"

#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "linux/AtaPassThrough.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornLinux {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
public:
    // Takes ownership; a negative value from a failed open is kept and never closed.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool DiskDevice::ReadSmartData(const std::string& node, DiskBlock& block) {
    Descriptor fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        LOGD << "could not open device file";
        return false;
    }
    std::array<uint8_t, 12> cdb = SmartReadDataCommand();
    unsigned char sense[32] = {};
    block.fill(0);

    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = SG_DXFER_FROM_DEV;
    io.cmd_len = cdb.size();
    io.cmdp = cdb.data();
    // The kernel writes up to 32 sense bytes and records how many in sb_len_wr, which
    // PassThroughSucceeded reads.
    io.mx_sb_len = sizeof(sense);
    io.sbp = sense;
    // 512 bytes is one sector, the count the command asks for.
    io.dxfer_len = block.size();
    io.dxferp = block.data();
    // SG_IO takes milliseconds: 20 seconds.
    io.timeout = 20000;
    // Fails only when the request could not be carried out at all; a request that ran but reported
    // an error returns success here and is judged just below.
    if (::ioctl(fd.get(), SG_IO, &io) < 0) {
        LOGD << "IOCTL CALL FAILED";
        return false;
    }
    if (!PassThroughSucceeded(io)) {
        // What came back is no attribute table.
        LOGD << "SMART READ DATA failed on " << node << ", status: " << int(io.status)
             << ", host: " << io.host_status << ", driver: " << io.driver_status;
        // Cleared again because the device may have written part of the block before failing.
        block.fill(0);
        return false;
    }
    return true;
}

bool DiskDevice::ReadNvmeHealthLog(const std::string& node, DiskBlock& page) {
    Descriptor fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        LOGD << "could not open device file";
        return false;
    }
    page.fill(0);
    constexpr uint32_t kGetLogPage = 0x02;
    constexpr uint32_t kHealthLog = 0x02;
    // 512 / 4 = 128 dwords.
    constexpr uint32_t dwords = sizeof(DiskBlock) / 4;

    nvme_admin_cmd cmd{};
    cmd.opcode = kGetLogPage;
    cmd.nsid = 0xFFFFFFFF;  // the controller as a whole
    cmd.addr = reinterpret_cast<uintptr_t>(page.data());
    cmd.data_len = page.size();
    // The dword count is zero-based: 128 dwords go in as 127 in bits 16 and up, with the log id in
    // the low byte, giving (127 << 16) | 2 = 0x7F0002.
    cmd.cdw10 = ((dwords - 1) << 16) | kHealthLog;  // lower dword count, log id
    cmd.timeout_ms = 20000;
    // A controller that rejects the command makes this ioctl return its positive NVMe status, so
    // only 0 counts as success.
    if (::ioctl(fd.get(), NVME_IOCTL_ADMIN_CMD, &cmd) != 0) {
        LOGD << "NVMe health log request failed on " << vornLog::oneLine(node);
        return false;
    }
    return true;
}

}  // namespace vornLinux
