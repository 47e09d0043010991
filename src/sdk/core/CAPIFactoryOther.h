#pragma once
#include "sdk/core/CAPIFactory.h"

namespace vornAPI {

// Builds the SDK version job and the jobs of facilities not offered here.
class CAPIFactoryOther : public CAPIFactory {
public:
    CAPIFactoryOther() : CAPIFactory(FactoryOther) {}
    ~CAPIFactoryOther() override = default;
    void Build(CAPIJobPack* pack, std::uint32_t func, CAPIExchange* exchange,
               CAPIFeatureItem* item) override;
};

}  // namespace vornAPI
