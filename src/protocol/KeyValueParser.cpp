#include "protocol/KeyValueParser.h"

#include "server/log/Log.h"

namespace vornServer {

KeyValueItem::~KeyValueItem() { LOGD << "Delete object"; }

KeyValueParser::KeyValueParser()
    : mqParser(std::make_unique<KeyValueItem>()),
      keyTable{{"zmq-port", keyZmqPort},
               {"PercentageLow", keyPercentageLow},
               {"PercentageCritical", keyPercentageCritical},
               {"PercentageAction", keyPercentageAction},
               {"CriticalPowerAction", keyCriticalPowerAction},
               {"zmq-address", keyZmqAddress},
               {"zmq-max-request", keyZmqMaxRequest},
               {"control-group", keyControlGroup},
               {"zmq-ipc", keyZmqIpc},
               {"zmq-event-port", keyZmqEventPort},
               {"event-interval", keyEventInterval},
               {"ec-trace", keyEcTrace}} {}

KeyValueParser::~KeyValueParser() { LOGD << "Delete object"; }

bool KeyValueParser::parseLine(const std::string& line) {
    // The splitter drops an empty first piece, which would make "=key=value"
    // read as key "key": a line with nothing before its first "=" has no key.
    if (line.front() == '=') return false;
    auto pieces = split(line, "=", 2);
    if (pieces.size() != 2) return false;
    auto found = keyTable.find(pieces[0]);
    if (found == keyTable.end()) return false;
    auto* kv = static_cast<KeyValueItem*>(item.get());
    kv->id = found->second;
    kv->value = pieces[1];
    kv->key = pieces[0];
    return true;
}

}  // namespace vornServer
