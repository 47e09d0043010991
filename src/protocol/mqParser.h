#pragma once
#include <memory>
#include <string>
#include <vector>

#include "protocol/mqItem.h"

namespace vornServer {

// Base of the line parsers: shared line checks and the splitter. The parser
// owns one item, which every accepted line overwrites.
class mqParser {
public:
    virtual ~mqParser();

    // The item when the line was accepted, null otherwise. Lines of three
    // characters or fewer and lines beginning with '#' or '[' are rejected.
    mqItem* parse(const std::string& line);

    // Splits at `separator` into at most `limit` non-empty pieces; the last
    // piece is the whole remaining text.
    static std::vector<std::string> split(const std::string& text, const std::string& separator,
                                          std::size_t limit);

protected:
    explicit mqParser(std::unique_ptr<mqItem> item) : item(std::move(item)) {}
    virtual bool parseLine(const std::string& line) = 0;

    std::unique_ptr<mqItem> item;
};

}  // namespace vornServer
