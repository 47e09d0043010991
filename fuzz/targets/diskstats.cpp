// The "/proc/diskstats" reader and the disk choice on arbitrary contents.
// The chosen line is one of the lines read; a disk chosen by the classic
// rule is "sda" or "sdb" with writes and a minor number other than 64. The
// disk monitor over one window answers plain numbers.

#include <cstdlib>

#include "FuzzSupport.h"
#include "linux/DiskMonitor.h"
#include "linux/DiskStatistics.h"

using namespace vornLinux;

namespace {

// No disk answers the wear requests here.
class NoDisk : public DiskDevice {
public:
    bool ReadSmartData(const std::string&, DiskBlock&) override { return false; }
    bool ReadNvmeHealthLog(const std::string&, DiskBlock&) override { return false; }
};

void CheckNumber(const std::string& text) {
    char* end = nullptr;
    std::strtoull(text.c_str(), &end, 10);
    FUZZ_CHECK(!text.empty() && *end == '\0' && text[0] != '-', text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::ScratchRoot();
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = vornFuzz::AsText(data, size);
    vornFuzz::WriteRootFile("proc/diskstats", input);

    std::vector<DiskStatLine> lines;
    FUZZ_CHECK(ReadDiskStats(lines), "the file was written");
    const std::string rootDisk = lines.empty() ? std::string() : lines.back().name;
    const std::optional<DiskChoice> choice = ChooseDisk(lines, rootDisk);
    if (choice) {
        bool found = false;
        for (const DiskStatLine& line : lines)
            found = found || (line.name == choice->line.name && line.sectorsRead == choice->line.sectorsRead &&
                              line.sectorsWritten == choice->line.sectorsWritten);
        FUZZ_CHECK(found, choice->line.name);
        if (choice->classic) {
            FUZZ_CHECK(choice->line.name == "sda" || choice->line.name == "sdb", choice->line.name);
            FUZZ_CHECK(choice->line.sectorsWritten != 0 && choice->line.minor != 64, choice->line.name);
        }
    }

    DiskMonitor monitor(std::make_unique<NoDisk>());
    monitor.Prepare();
    monitor.MeasureUnlocked();  // the lifespan measurement the Prepare found due
    monitor.Capture();
    CheckNumber(monitor.GetValue(vornServer::cmdDiskRead));
    CheckNumber(monitor.GetValue(vornServer::cmdDiskWrite));
    FUZZ_CHECK(monitor.GetValue(vornServer::cmdDiskLifespan) == "-1.00", "no disk answers");
    return 0;
}
