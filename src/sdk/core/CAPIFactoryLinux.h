#pragma once
#include "sdk/core/CAPIFactory.h"

namespace vornAPI {

// Builds the jobs that work through Linux files (the display brightness).
class CAPIFactoryLinux : public CAPIFactory {
public:
    CAPIFactoryLinux() : CAPIFactory(FactoryLinux) {}
    ~CAPIFactoryLinux() override = default;
    void Build(CAPIJobPack* pack, std::uint32_t func, CAPIExchange* exchange,
               CAPIFeatureItem* item) override;
};

}  // namespace vornAPI
