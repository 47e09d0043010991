#pragma once
#include <map>
#include <string>

#include "protocol/KeyValueItem.h"
#include "protocol/mqParser.h"

namespace vornServer {

// Parses "key=value" lines of configuration files; only known keys are
// accepted, matched exactly (nothing is trimmed).
class KeyValueParser : public mqParser {
public:
    KeyValueParser();
    ~KeyValueParser() override;

    KeyValueItem* parseKeyValue(const std::string& line) {
        return static_cast<KeyValueItem*>(parse(line));
    }

protected:
    bool parseLine(const std::string& line) override;

private:
    std::map<std::string, int32_t> keyTable;
};

}  // namespace vornServer
