#pragma once
#include <cstdint>
#include <sstream>
#include <string>

#include "protocol/CommandWords.h"
#include "protocol/KeyValueItem.h"

namespace vornLinux {

enum PowerConfigStatus : int32_t {
    PowerConfigSaved = 1,       // the line went to content with the new value
    PowerConfigNotChanged = 2,  // the file already holds the requested value
    PowerConfigZero = 3,        // the file's current value is 0
    PowerConfigInvalid = 4,     // the file's current value is not a usable number
};

// What updateConfig did to the UPower file. The request is carried out
// (its reply is "ok") exactly when the file holds the requested values:
// Rewritten or NotRewritten.
enum class PowerUpdate {
    Rewritten,        // the file now holds the requested values
    NotRewritten,     // the file already held them and was left as it was
    Failed,           // nothing written: request refused, file unreadable or
                      // unusable, a threshold 0 or missing, or the write failed
    PartlyRewritten,  // the other lines were rewritten, but a threshold that
                      // is 0 (kept) or missing leaves the request not carried out
};

// Changes UPower's battery thresholds by rewriting its configuration file
// line by line: only the lines of the requested keys change, every other
// line is copied in its place.
class PowerConfig {
public:
    PowerConfig();
    virtual ~PowerConfig();
    PowerConfig(const PowerConfig&) = delete;
    PowerConfig& operator=(const PowerConfig&) = delete;

    // One pass over the file that assembles the new text in content; true
    // when the file is to be rewritten. A request is refused outright when
    // its percentage is above 100 or the result would leave UPower's
    // percentages out of descending order (UPower would ignore them).
    bool checkConfig(vornServer::mqCmdType cmd, int value);

    // Handles one threshold line.
    PowerConfigStatus checkCapacity(vornServer::KeyValueItem* item, int value);

    // checkConfig, then, when something changes, replaces the file with the
    // new text as a whole (never a partly written file). Lines already
    // holding their value stay as they are.
    PowerUpdate updateConfig(vornServer::mqCmdType cmd, int value);

    // The text assembled by the last pass.
    std::string text() const { return content.str(); }

    // The UPower file, below VORN_ULMAR_ROOT when that is set.
    static std::string configPath();

private:
    enum class Pass {
        Rewrite,        // lines change; afterwards the file holds the request
        RewritePartly,  // lines change, but a threshold is 0 or missing
        Held,           // nothing to change: the file holds the request
        NotHeld,        // nothing to change, but a threshold is 0 or missing
        Invalid,        // refused or unusable: the file stays as it is
    };
    Pass scan(vornServer::mqCmdType cmd, int value);

    std::ostringstream content;
};

}  // namespace vornLinux
