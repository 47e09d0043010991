// The key/value parser line by line and the configuration reader on whole
// files. An accepted line is exactly key "=" value with a known key; the
// reader's port, when it finds one, is at least 1 and comes from the first
// "zmq-port" line.

#include <sstream>

#include "FuzzSupport.h"
#include "host/ConfigFile.h"
#include "protocol/KeyValueParser.h"

using namespace vornServer;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = vornFuzz::AsText(data, size);

    KeyValueParser parser;
    std::istringstream lines(text);
    std::string line;
    std::string firstPortValue;
    bool sawPort = false;
    while (std::getline(lines, line)) {
        const KeyValueItem* item = parser.parseKeyValue(line);
        if (item == nullptr) continue;
        FUZZ_CHECK(item->id != keyNone, line);
        FUZZ_CHECK(!item->key.empty() && !item->value.empty(), line);
        FUZZ_CHECK(item->key.find('=') == std::string::npos, line);
        FUZZ_CHECK(item->key + "=" + item->value == line, line);
        FUZZ_CHECK(line.size() > 3 && line[0] != '#' && line[0] != '[', line);
        if (item->id == keyZmqPort && !sawPort) {
            sawPort = true;
            firstPortValue = item->value;
        }
    }

    std::istringstream file(text);
    const ConfigFileValues values = readConfigFile(file);
    if (values.port) {
        FUZZ_CHECK(sawPort, text.substr(0, 200));
        FUZZ_CHECK(*values.port >= 1, text.substr(0, 200));
        // The port is the leading number of the first "zmq-port" value.
        const long long leading = std::strtoll(firstPortValue.c_str(), nullptr, 10);
        FUZZ_CHECK(leading == *values.port, firstPortValue);
    }
    if (values.maxRequest) FUZZ_CHECK(*values.maxRequest >= 0, text.substr(0, 200));
    return 0;
}
