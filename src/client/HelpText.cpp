/*
 * Builds the client's help text. It starts with fixed usage, option and exit-status lines, with
 * the default endpoint and timeout filled in from their sources. Then it prints the request
 * catalogue as one block per action, padding each entry's command word and option to a common
 * column before its label.
 */
#include "client/HelpText.h"

#include <algorithm>

#include "client/ClientOptions.h"
#include "client/Endpoint.h"
#include "client/RequestCatalogue.h"

namespace vornClient {

using namespace vornServer;

std::string helpText(const std::string& programName) {
    std::string text;
    text += "Usage: " + programName + " [OPTIONS] SUBJECT VERB WORD [OPTION]\n";
    text += "       " + programName + " [OPTIONS] SUBJECT/VERB/WORD[/OPTION]\n";
    text += "       " + programName + " [OPTIONS] status [--json]\n";
    text += "       " + programName + " [OPTIONS] watch [--json] [TOPIC-PREFIX...]\n";
    text += "       " + programName + " [OPTIONS] metrics [--textfile DIR]\n";
    text += "\n";
    text += "Sends one request to the vorn-ulmar daemon and prints the reply.\n";
    text += "\"status\" prints an overview of the machine; values the daemon answers\n";
    text += "empty are shown as not available (null in JSON).\n";
    text += "\"watch\" prints the current values, then one line per change the daemon\n";
    text += "publishes (\"HH:MM:SS topic value\"), until Ctrl-C; prefixes such as\n";
    text += "\"battery/1/\" or \"computer/AdaptorStatus\" select topics.\n";
    text += "\"metrics\" prints the hardware figures in the Prometheus text format;\n";
    text += "with --textfile it writes them to DIR/vorn_ulmar.prom for node_exporter.\n";
    text += "\n";
    text += "Options:\n";
    // Taken from defaultEndpoint, so the text shows the same address the client falls back to.
    text += "  -e, --endpoint URL     daemon address (default " + defaultEndpoint() + ")\n";
    text += "  -c, --conf_file FILE   take the address from the daemon's configuration file\n";
    text += "  -t, --timeout MS       wait at most MS milliseconds for a reply (default " +
            std::to_string(kDefaultTimeoutMs) + ")\n";
    text += "  -s, --strict           exit 1 when a reply is empty\n";
    text += "  -j, --json             status as one JSON object; watch: one JSON object per line\n";
    text += "  -E, --events URL       watch: event address (default: the configuration file's\n";
    text += "                         zmq-event-port, else port 5651 on the daemon's host,\n";
    text += "                         127.0.0.1 beside an ipc:// endpoint)\n";
    text += "  -h, --help             this text\n";
    text += "  --                     what follows are request words, even if they begin with \"-\"\n";
    text += "\n";
    text += "Exit status: 0 replied, 1 empty reply with --strict, 2 no reply within the\n";
    text += "timeout (metrics still writes vorn_ulmar_up 0), 64 wrong command line or\n";
    text += "unusable endpoint, 73 the --textfile directory cannot be written.\n";

    // A first pass finds the widest command-and-option text so that every label lines up in the
    // second pass.
    size_t width = 0;
    for (const CatalogueEntry& entry : requestCatalogue()) {
        // An empty option adds nothing, not even the space; only its first character is tested.
        std::string left = commandWord(entry.cmd) + (*entry.option ? std::string(" ") + entry.option : "");
        width = std::max(width, left.size());
    }
    // Starting at actionNone makes the first entry open a heading. A heading is written each time
    // the action differs from the entry before, so an action whose entries are not next to each
    // other gets its heading more than once.
    mqActionType current = actionNone;
    for (const CatalogueEntry& entry : requestCatalogue()) {
        if (entry.action != current) {
            current = entry.action;
            std::string prefix = actionPrefix(current);
            // Slashes become spaces so that the heading reads like the space-separated SUBJECT
            // VERB form of the usage lines.
            std::replace(prefix.begin(), prefix.end(), '/', ' ');
            text += "\n" + prefix + ":\n";
        }
        std::string left = commandWord(entry.cmd) + (*entry.option ? std::string(" ") + entry.option : "");
        // The padding is the width less the text's length, plus two: with a width of 20, a
        // 14-character text gets 8 spaces.
        text += "  " + left + std::string(width - left.size() + 2, ' ') + entry.label + "\n";
    }
    text += "\nBattery queries read battery 0, or battery 1 with the option 1.\n";
    text += "Example: " + programName + " battery query RemainPercent 1\n";
    return text;
}

}  // namespace vornClient
