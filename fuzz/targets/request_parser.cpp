// The request parser on arbitrary lines, held against the word tables: an
// accepted line names a known subject/verb pair and command word, and a
// line made of known words in the request shape is never rejected.

#include <cstring>

#include "FuzzSupport.h"
#include "protocol/ClientParser.h"
#include "protocol/CommandWords.h"

using namespace vornServer;

namespace {

mqActionType ActionOf(const std::string& subject, const std::string& verb) {
    for (const ActionWords& row : kActionWords)
        if (subject == row.subject && verb == row.verb) return row.action;
    return actionNone;
}

mqCmdType CommandOf(const std::string& word) {
    for (const CommandWord& row : kCommandWords)
        if (word == row.word) return row.code;
    return cmdNone;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ClientParser parser;
    const std::string line = vornFuzz::AsText(data, size);

    const std::vector<std::string> pieces = mqParser::split(line, "/", 4);
    FUZZ_CHECK(pieces.size() <= 4, line);
    for (size_t i = 0; i < pieces.size(); ++i) {
        FUZZ_CHECK(!pieces[i].empty(), line);
        if (i + 1 < 4) FUZZ_CHECK(pieces[i].find('/') == std::string::npos, line);
    }

    const ClientItem* item = parser.parseRequest(line);
    const bool shapeOk = line.size() > 3 && line[0] != '#' && line[0] != '[' &&
                         (pieces.size() == 3 || pieces.size() == 4);
    const mqActionType action = shapeOk ? ActionOf(pieces[0], pieces[1]) : actionNone;
    const mqCmdType cmd = shapeOk ? CommandOf(pieces[2]) : cmdNone;
    const bool expected = action != actionNone && cmd != cmdNone;

    FUZZ_CHECK((item != nullptr) == expected, line);
    if (item != nullptr) {
        FUZZ_CHECK(item->action == action, line);
        FUZZ_CHECK(item->cmd == cmd, line);
        FUZZ_CHECK(item->opt == (pieces.size() == 4 ? pieces[3] : std::string()), line);
    }
    return 0;
}
