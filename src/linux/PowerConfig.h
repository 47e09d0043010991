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

// What updateConfig did to the UPower file.
enum class PowerUpdate {
    Rewritten,    // the file now holds the new thresholds
    NotRewritten, // nothing to change (or no file): the file is as it was
    Failed,       // a threshold in the file is unusable or the write failed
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
    // when a line was replaced and the pass was not abandoned.
    bool checkConfig(vornServer::mqCmdType cmd, int value);

    // Handles one threshold line.
    PowerConfigStatus checkCapacity(vornServer::KeyValueItem* item, int value);

    // checkConfig, then, when something changed, replaces the file with the
    // new text as a whole (never a partly written file).
    PowerUpdate updateConfig(vornServer::mqCmdType cmd, int value);

    // The text assembled by the last pass.
    std::string text() const { return content.str(); }

    // The UPower file, below VORN_ULMAR_ROOT when that is set.
    static std::string configPath();

private:
    enum class Pass { Changed, Unchanged, Invalid };
    Pass scan(vornServer::mqCmdType cmd, int value);

    std::ostringstream content;
};

}  // namespace vornLinux
