/*
 * Holds the line filter shared by every parser and a bounded splitter; parse calls the item's
 * clear before any check, so this happens for rejected lines too.
 */
#include "protocol/mqParser.h"

#include "server/log/Log.h"

namespace vornServer {

mqItem::~mqItem() { LOGD << "Delete object"; }

mqParser::~mqParser() { LOGD << "Delete object"; }

mqItem* mqParser::parse(const std::string& line) {
    item->clear();
    // A line such as "a=1", three characters long, is rejected before parseLine sees it.
    if (line.size() <= 3) return nullptr;
    if (line.front() == '#' || line.front() == '[') return nullptr;
    return parseLine(line) ? item.get() : nullptr;
}

std::vector<std::string> mqParser::split(const std::string& text, const std::string& separator,
                                         std::size_t limit) {
    std::vector<std::string> pieces;
    // A limit of 0 gives no pieces; an empty separator gives the whole text as one piece.
    if (limit == 0 || separator.empty()) {
        if (!text.empty() && limit != 0) pieces.push_back(text);
        return pieces;
    }
    std::size_t pos = 0;
    while (pos < text.size() && pieces.size() < limit) {
        std::size_t end;
        // One piece short of the limit, the rest of the text becomes the last piece, separators
        // included: split("a,b,c", ",", 2) gives "a" and "b,c".
        if (pieces.size() + 1 < limit) {
            end = text.find(separator, pos);
            if (end == std::string::npos) end = text.size();
        } else {
            end = text.size();
        }
        // Adjacent separators yield no empty piece: "a,,b" with limit 3 gives "a" and "b".
        if (end > pos) pieces.emplace_back(text, pos, end - pos);
        pos = end + (end < text.size() ? separator.size() : 0);
    }
    return pieces;
}

}  // namespace vornServer
