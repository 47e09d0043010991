// The UPower threshold editor over arbitrary file content. The first byte
// picks the request (low or critical power), the second its value, the rest
// is the file. The file is either left byte for byte as it was or rewritten
// with the same lines in the same order, where only the lines of the keys
// the request touches differ, and then hold the key and a new value. A
// request above 100 never rewrites the file.

#include <sstream>
#include <vector>

#include "FuzzSupport.h"
#include "linux/PowerConfig.h"
#include "protocol/KeyValueParser.h"

using namespace vornLinux;
using namespace vornServer;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool Touched(mqCmdType cmd, int32_t id) {
    if (cmd == cmdLowComputerPower) return id == keyPercentageLow;
    return id == keyPercentageCritical || id == keyPercentageAction || id == keyCriticalPowerAction;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::ScratchRoot();
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const mqCmdType cmd = (data[0] & 1) ? cmdCriticalComputerPower : cmdLowComputerPower;
    const int value = data[1];
    const std::string before = vornFuzz::AsText(data + 2, size - 2);
    vornFuzz::WriteRootFile("etc/UPower/UPower.conf", before);

    PowerConfig power;
    const PowerUpdate result = power.updateConfig(cmd, value);
    const std::string after = vornFuzz::ReadFile(PowerConfig::configPath());
    if (result != PowerUpdate::Rewritten && result != PowerUpdate::PartlyRewritten) {
        FUZZ_CHECK(after == before, "a file that was not rewritten changed");
        return 0;
    }
    FUZZ_CHECK(value <= 100, "a request above 100 rewrote the file");

    const std::vector<std::string> old = Lines(before);
    const std::vector<std::string> now = Lines(after);
    FUZZ_CHECK(!after.empty() && after.back() == '\n', "every line ends with a newline");
    FUZZ_CHECK(old.size() == now.size(), std::to_string(old.size()) + " lines became " + std::to_string(now.size()));
    KeyValueParser parser;
    bool changed = false;
    for (size_t i = 0; i < old.size(); ++i) {
        const KeyValueItem* item = parser.parseKeyValue(old[i]);
        if (item == nullptr || !Touched(cmd, item->id)) {
            FUZZ_CHECK(now[i] == old[i], "line " + std::to_string(i + 1) + " changed: " + old[i]);
            continue;
        }
        FUZZ_CHECK(now[i].rfind(item->key + "=", 0) == 0, now[i]);
        changed = changed || now[i] != old[i];
    }
    FUZZ_CHECK(changed, "a rewrite changed nothing");
    return 0;
}
