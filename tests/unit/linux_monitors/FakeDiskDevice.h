#pragma once
// Hands the wear arithmetic given data blocks and records which device node
// each request was sent to.
#include <string>
#include <vector>

#include "linux/DiskDevice.h"

namespace vornTest {

struct DiskRequests {
    std::vector<std::string> smartNodes;
    std::vector<std::string> nvmeNodes;
    vornLinux::DiskBlock smart{};
    vornLinux::DiskBlock nvme{};
    bool succeed = true;
};

class FakeDiskDevice : public vornLinux::DiskDevice {
public:
    explicit FakeDiskDevice(DiskRequests& requests) : requests(requests) {}
    bool ReadSmartData(const std::string& node, vornLinux::DiskBlock& block) override {
        requests.smartNodes.push_back(node);
        if (requests.succeed) block = requests.smart;
        return requests.succeed;
    }
    bool ReadNvmeHealthLog(const std::string& node, vornLinux::DiskBlock& page) override {
        requests.nvmeNodes.push_back(node);
        if (requests.succeed) page = requests.nvme;
        return requests.succeed;
    }

private:
    DiskRequests& requests;
};

}  // namespace vornTest
