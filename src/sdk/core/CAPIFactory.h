#pragma once
#include <cstdint>

#include "sdk/core/CAPIExchange.h"
#include "sdk/core/CAPIFeature.h"
#include "sdk/core/CAPIJobPack.h"

namespace vornAPI {

// Factory types, the keys of the gate's factory map.
enum FactoryType : std::uint32_t {
    FactoryGlobal = 1,
    FactoryWinIO = 2,
    FactoryWMI = 3,
    FactoryOther = 4,
    FactoryLinux = 5,
};

// Turns one call into the jobs that carry it out. The global factory builds
// one plain job that succeeds without doing anything.
class CAPIFactory {
public:
    explicit CAPIFactory(std::uint32_t factoryType) : type(factoryType) {}
    virtual ~CAPIFactory();
    CAPIFactory(const CAPIFactory&) = delete;
    CAPIFactory& operator=(const CAPIFactory&) = delete;

    // Appends the jobs of the call to pack; never runs them.
    virtual void Build(CAPIJobPack* pack, std::uint32_t func, CAPIExchange* exchange,
                       CAPIFeatureItem* item);

    std::uint32_t type;
};

}  // namespace vornAPI
