#pragma once

namespace vornServer {

// Base of the items that a parser fills from one line.
class mqItem {
public:
    virtual ~mqItem();
    virtual void clear() = 0;
};

}  // namespace vornServer
