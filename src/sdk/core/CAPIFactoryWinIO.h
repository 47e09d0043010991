#pragma once
#include "sdk/core/CAPIFactory.h"

namespace vornAPI {

// Builds the embedded-controller jobs (driver, EC read, EC write, battery).
class CAPIFactoryWinIO : public CAPIFactory {
public:
    CAPIFactoryWinIO() : CAPIFactory(FactoryWinIO) {}
    ~CAPIFactoryWinIO() override = default;
    void Build(CAPIJobPack* pack, std::uint32_t func, CAPIExchange* exchange,
               CAPIFeatureItem* item) override;
};

}  // namespace vornAPI
