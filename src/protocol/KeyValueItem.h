/*
 * Defines the key ids and the item KeyValueParser fills from one line: the id found for the key,
 * plus the key and the value text as written.
 */
#pragma once
#include <cstdint>
#include <string>

#include "protocol/mqItem.h"

namespace vornServer {

// Ids of the configuration keys known to KeyValueParser.
enum KeyId : int32_t {
    // keyNone is what clear leaves; a successful parse always sets one of the other ids.
    keyNone = 0,
    keyZmqPort = 1,
    keyPercentageLow = 2,
    keyPercentageCritical = 3,
    keyPercentageAction = 4,
    keyCriticalPowerAction = 5,
    keyZmqAddress = 6,
    keyZmqMaxRequest = 7,
    keyControlGroup = 8,
    keyZmqIpc = 9,
    keyZmqEventPort = 10,
    keyEventInterval = 11,
    keyEcTrace = 12,
};

// One "key=value" line.
class KeyValueItem : public mqItem {
public:
    ~KeyValueItem() override;
    void clear() override {
        id = keyNone;
        value.clear();
        key.clear();
    }

    int32_t id = keyNone;
    std::string value;
    std::string key;
};

}  // namespace vornServer
