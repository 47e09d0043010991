/*
 * Rewrites UPower's battery thresholds for a low or critical power request. scan reads the file
 * line by line through KeyValueParser, copies every line into `content` as is or with the
 * request's value, and classifies the outcome as a Pass. checkCapacity compares one key's old
 * value with its target and appends the replacement line when they differ. checkConfig only
 * reports whether a rewrite would happen, while updateConfig writes `content` back with
 * replaceFileContent. `content` is reset by each scan, so updateConfig writes exactly what its own
 * scan built.
 */
#include "linux/PowerConfig.h"

#include <map>
#include <optional>
#include <set>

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

// Only the Saved case writes into `content`; for every other result the caller copies the original
// line itself. A value that yields no integer stops the whole pass as Invalid.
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

namespace {

// The value a request sets a percentage key to; -1 when the key is
// not one of the request's.
int32_t TargetOf(mqCmdType cmd, int32_t id, int value) {
    if (cmd == vornServer::cmdLowComputerPower && id == vornServer::keyPercentageLow) return value;
    if (cmd == vornServer::cmdCriticalComputerPower && id == vornServer::keyPercentageAction) return value;
    // The critical percentage is set one above the requested action value.
    if (cmd == vornServer::cmdCriticalComputerPower && id == vornServer::keyPercentageCritical) return value + 1;
    return -1;
}

bool IsPercentage(int32_t id) {
    return id == vornServer::keyPercentageLow || id == vornServer::keyPercentageCritical ||
           id == vornServer::keyPercentageAction;
}

// UPower uses its defaults for all three percentages unless
// PercentageLow > PercentageCritical > PercentageAction. Keys the file does
// not hold are not compared.
bool Descending(const std::map<int32_t, int32_t>& percentages) {
    const auto value = [&](int32_t id) -> std::optional<int32_t> {
        const auto found = percentages.find(id);
        if (found == percentages.end()) return std::nullopt;
        return found->second;
    };
    const std::optional<int32_t> ordered[] = {value(vornServer::keyPercentageLow),
                                              value(vornServer::keyPercentageCritical),
                                              value(vornServer::keyPercentageAction)};
    std::optional<int32_t> above;
    for (const std::optional<int32_t>& each : ordered) {
        if (!each) continue;
        if (above && !(*above > *each)) return false;
        above = each;
    }
    return true;
}

std::string WithoutTrailingBlanks(const std::string& text) {
    const std::string::size_type last = text.find_last_not_of(" \t\r");
    // A value of blanks only becomes empty.
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

}  // namespace

PowerConfig::Pass PowerConfig::scan(mqCmdType cmd, int value) {
    // Both the text and the stream's state flags are reset, so a previous pass leaves nothing
    // behind.
    content.str(std::string());
    content.clear();
    vornServer::KeyValueParser parser;

    const bool known = cmd == vornServer::cmdLowComputerPower || cmd == vornServer::cmdCriticalComputerPower;
    // Critical stops at 99 because its PercentageCritical target is value + 1. A command that is
    // neither request skips the range check, and every line is then copied unchanged.
    const int highest = cmd == vornServer::cmdCriticalComputerPower ? 99 : 100;
    if (known && (value < 0 || value > highest)) {
        LOGI << "Invalid power config capacity request: " << value;
        return Pass::Invalid;
    }
    const std::string path = configPath();
    InputFile file(path);
    if (!file.is_open()) {
        LOGI << "Open power config file error (" << kUPowerConfig << ")";
        return Pass::Invalid;
    }

    bool changed = false;
    bool zeroKept = false;
    std::set<int32_t> found;                 // the request's keys the file holds
    std::map<int32_t, int32_t> percentages;  // the file's percentages after the pass
    std::string line;
    while (std::getline(file, line)) {
        KeyValueItem* item = parser.parseKeyValue(line);
        if (item == nullptr) {
            content << line << "\n";
            continue;
        }
        // A critical request also forces CriticalPowerAction to Hibernate. This key counts in
        // `found`, so a critical request needs three keys and a low one needs one.
        if (cmd == vornServer::cmdCriticalComputerPower && item->id == vornServer::keyCriticalPowerAction) {
            found.insert(item->id);
            if (WithoutTrailingBlanks(item->value) == "Hibernate") {
                content << line << "\n";
            } else {
                content << item->key << "=Hibernate\n";
                changed = true;
            }
            continue;
        }
        const int32_t target = TargetOf(cmd, item->id, value);
        if (target < 0) {
            content << line << "\n";
            // Percentages the request does not set are still recorded when they parse, so
            // Descending checks the file as it would be written.
            if (IsPercentage(item->id)) {
                if (const auto current = vornServer::leadingInt32(item->value)) percentages[item->id] = *current;
            }
            continue;
        }
        found.insert(item->id);
        switch (checkCapacity(item, target)) {
            case PowerConfigSaved:
                changed = true;
                percentages[item->id] = target;
                break;
            case PowerConfigNotChanged:
                content << line << "\n";
                percentages[item->id] = target;
                break;
            case PowerConfigZero:
                // Kept as it is; unless 0 was asked, the request is then not
                // carried out.
                content << line << "\n";
                percentages[item->id] = 0;
                zeroKept = zeroKept || target != 0;
                break;
            // One unreadable old value abandons the whole pass, and nothing is written.
            case PowerConfigInvalid: return Pass::Invalid;
        }
    }
    // End of file only sets failbit, so bad() singles out a real read error.
    if (file.bad()) {
        // A read that broke off would write a shortened file.
        LOGE << "Read power config file error (" << kUPowerConfig << ")";
        return Pass::Invalid;
    }
    if (!known) return Pass::Held;

    const size_t requested = cmd == vornServer::cmdLowComputerPower ? 1 : 3;
    const bool holds = !zeroKept && found.size() == requested;
    if (!holds) LOGI << "Power config request not carried out: a threshold is 0 or missing";
    // Example: a low request of 20 on Low 10, Critical 5, Action 2 saves Low, finds one key, and
    // the new set 20, 5, 2 descends, so it is Rewrite. A critical request of 25 with Low 20 fails
    // Descending with Critical 26 and gives Invalid.
    if (!changed) return holds ? Pass::Held : Pass::NotHeld;
    if (!Descending(percentages)) {
        LOGI << "Power config not changed: PercentageLow > PercentageCritical > PercentageAction would not hold";
        return Pass::Invalid;
    }
    return holds ? Pass::Rewrite : Pass::RewritePartly;
}

bool PowerConfig::checkConfig(mqCmdType cmd, int value) {
    const Pass pass = scan(cmd, value);
    // Runs the full scan but never writes; true only when a rewrite would follow.
    return pass == Pass::Rewrite || pass == Pass::RewritePartly;
}

PowerUpdate PowerConfig::updateConfig(mqCmdType cmd, int value) {
    const Pass pass = scan(cmd, value);
    switch (pass) {
        // Held means the file already holds the request, so nothing is written and it is not a
        // failure. NotHeld and Invalid are failures. Both rewrite passes write the whole buffered
        // file, and PartlyRewritten marks a missing key or a kept 0.
        case Pass::Held: return PowerUpdate::NotRewritten;
        case Pass::NotHeld:
        case Pass::Invalid: return PowerUpdate::Failed;
        case Pass::Rewrite:
        case Pass::RewritePartly: break;
    }
    if (!replaceFileContent(configPath(), content.str())) {
        LOGE << "Write power config file error (" << kUPowerConfig << ")";
        return PowerUpdate::Failed;
    }
    return pass == Pass::Rewrite ? PowerUpdate::Rewritten : PowerUpdate::PartlyRewritten;
}

}  // namespace vornLinux
