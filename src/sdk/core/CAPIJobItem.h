#pragma once
#include <memory>

#include "sdk/core/CAPICommandData.h"
#include "sdk/core/CAPIExchange.h"

namespace vornAPI {

// Base of every SDK job. A job owns its command record and works on the
// call's exchange (not owned). The base job succeeds without doing anything.
class CAPIJobItem {
public:
    CAPIJobItem(std::unique_ptr<CAPICommandData> data, CAPIExchange* callExchange)
        : commandData(std::move(data)), exchange(callExchange) {}
    virtual ~CAPIJobItem();
    CAPIJobItem(const CAPIJobItem&) = delete;
    CAPIJobItem& operator=(const CAPIJobItem&) = delete;

    // A job without its record or exchange is skipped by the pack.
    bool IsValid() const { return commandData != nullptr && exchange != nullptr; }
    virtual bool Run();

    CAPIExchange* Exchange() const { return exchange; }
    CAPICommandData* CommandData() const { return commandData.get(); }

protected:
    std::unique_ptr<CAPICommandData> commandData;
    CAPIExchange* exchange = nullptr;
};

}  // namespace vornAPI
