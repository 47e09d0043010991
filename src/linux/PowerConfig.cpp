#include "linux/PowerConfig.h"

#include <climits>

#include "linux/AtomicFile.h"
#include "linux/InputFile.h"
#include "protocol/KeyValueParser.h"
#include "protocol/Numbers.h"
#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornLinux {

using vornServer::KeyValueItem;
using vornServer::mqCmdType;

namespace {
constexpr const char* kUPowerConfig = "/etc/UPower/UPower.conf";
}

PowerConfig::PowerConfig() = default;

PowerConfig::~PowerConfig() { LOGD << "Delete object"; }

std::string PowerConfig::configPath() { return vornAPI::SystemPath(kUPowerConfig); }

PowerConfigStatus PowerConfig::checkCapacity(KeyValueItem* item, int value) {
    const std::optional<int32_t> old = vornServer::leadingInt32(item->value);
    if (!old) {
        LOGI << "Invalid power config capacity: " << item->key << "=" << vornLog::oneLine(item->value);
        return PowerConfigInvalid;
    }
    if (*old == 0) {
        LOGI << "Old power config capacity equal zero";
        return PowerConfigZero;
    }
    if (*old == value) {
        LOGI << "Power capacity not changed: " << item->key;
        return PowerConfigNotChanged;
    }
    LOGI << "Save " << item->key << " capacity, value: " << value;
    content << item->key << "=" << value << "\n";
    return PowerConfigSaved;
}

PowerConfig::Pass PowerConfig::scan(mqCmdType cmd, int value) {
    content.str(std::string());
    content.clear();
    vornServer::KeyValueParser parser;

    const std::string path = configPath();
    InputFile file(path);
    if (!file.is_open()) {
        LOGI << "Open power config file error (" << kUPowerConfig << ")";
    }
    // The critical percentage is set one above the requested action value.
    if (cmd == vornServer::cmdCriticalComputerPower && value == INT_MAX) {
        LOGI << "Invalid power config capacity request: " << value;
        return Pass::Invalid;
    }

    bool changed = false;
    std::string line;
    while (std::getline(file, line)) {
        KeyValueItem* item = parser.parseKeyValue(line);
        if (item == nullptr) {
            content << line << "\n";
            continue;
        }
        PowerConfigStatus status;
        if (cmd == vornServer::cmdLowComputerPower && item->id == vornServer::keyPercentageLow) {
            status = checkCapacity(item, value);
        } else if (cmd == vornServer::cmdCriticalComputerPower &&
                   item->id == vornServer::keyPercentageAction) {
            status = checkCapacity(item, value);
        } else if (cmd == vornServer::cmdCriticalComputerPower &&
                   item->id == vornServer::keyPercentageCritical) {
            status = checkCapacity(item, value + 1);
        } else if (cmd == vornServer::cmdCriticalComputerPower &&
                   item->id == vornServer::keyCriticalPowerAction) {
            content << item->key << "=Hibernate\n";
            changed = true;
            continue;
        } else {
            content << line << "\n";
            continue;
        }
        switch (status) {
            case PowerConfigSaved: changed = true; break;
            case PowerConfigNotChanged:
            case PowerConfigZero: return Pass::Unchanged;
            case PowerConfigInvalid: return Pass::Invalid;
        }
    }
    if (file.bad()) {
        // A read that broke off would write a shortened file.
        LOGE << "Read power config file error (" << kUPowerConfig << ")";
        return Pass::Invalid;
    }
    return changed ? Pass::Changed : Pass::Unchanged;
}

bool PowerConfig::checkConfig(mqCmdType cmd, int value) { return scan(cmd, value) == Pass::Changed; }

PowerUpdate PowerConfig::updateConfig(mqCmdType cmd, int value) {
    switch (scan(cmd, value)) {
        case Pass::Unchanged: return PowerUpdate::NotRewritten;
        case Pass::Invalid: return PowerUpdate::Failed;
        case Pass::Changed: break;
    }
    if (!replaceFileContent(configPath(), content.str())) {
        LOGE << "Write power config file error (" << kUPowerConfig << ")";
        return PowerUpdate::Failed;
    }
    return PowerUpdate::Rewritten;
}

}  // namespace vornLinux
