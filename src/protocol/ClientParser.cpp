/*
 * Fills the parser's ClientItem from one request line: the constructor copies kCommandWords into a
 * word-to-code map, and parseLine checks the subject and verb against kActionWords before it looks
 * up the command word.
 */
#include "protocol/ClientParser.h"

#include "server/log/Log.h"

namespace vornServer {

ClientItem::~ClientItem() { LOGD << "Delete object"; }

ClientParser::ClientParser() : mqParser(std::make_unique<ClientItem>()) {
    for (const auto& row : kCommandWords) cmdTable.emplace(row.word, row.code);
}

ClientParser::~ClientParser() = default;

bool ClientParser::checkRule(ClientItem* item, const std::string& subject, const std::string& verb) {
    for (const auto& row : kActionWords) {
        if (subject == row.subject && verb == row.verb) {
            item->action = row.action;
            return true;
        }
    }
    return false;
}

bool ClientParser::parseLine(const std::string& line) {
    auto pieces = split(line, "/", 4);
    if (pieces.size() != 3 && pieces.size() != 4) return false;
    auto* client = static_cast<ClientItem*>(item.get());
    if (!checkRule(client, pieces[0], pieces[1])) return false;
    // The option and action are stored before the command lookup, so a line with an unknown
    // command still leaves them on the item while parseLine returns false.
    if (pieces.size() == 4) client->opt = pieces[3];
    auto found = cmdTable.find(pieces[2]);
    client->cmd = found == cmdTable.end() ? cmdNone : static_cast<mqCmdType>(found->second);
    return client->cmd != cmdNone;
}

}  // namespace vornServer
