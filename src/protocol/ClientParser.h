/*
 * Declares ClientParser, an mqParser whose item is a ClientItem that parseLine fills.
 */
#pragma once
#include <map>
#include <string>

#include "protocol/ClientItem.h"
#include "protocol/mqParser.h"

namespace vornServer {

// Parses "subject/verb/command[/option]" into a ClientItem.
class ClientParser : public mqParser {
public:
    ClientParser();
    ~ClientParser() override;

    // The cast holds because the constructor hands the base a ClientItem.
    ClientItem* parseRequest(const std::string& line) {
        return static_cast<ClientItem*>(parse(line));
    }
    static bool checkRule(ClientItem* item, const std::string& subject, const std::string& verb);

protected:
    bool parseLine(const std::string& line) override;

private:
    // Maps each exact, case-sensitive command word to its code.
    std::map<std::string, int32_t> cmdTable;
};

}  // namespace vornServer
