#pragma once
#include <string>

#include "dispatch/mqAction.h"

namespace vornServer {

// Keeps one text for the client between requests: Push stores, Pop returns.
class actUlmarCache : public mqAction {
public:
    ~actUlmarCache() override;
    std::string Run(ClientItem* item) override;

private:
    std::string cache;
};

}  // namespace vornServer
