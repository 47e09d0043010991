#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace vornAPI {

// How one SDK function is carried out on one product.
class CAPIFeatureItem {
public:
    CAPIFeatureItem(std::uint32_t platform, std::uint32_t operation) : plat(platform), op(operation) {}
    ~CAPIFeatureItem();
    CAPIFeatureItem(const CAPIFeatureItem&) = delete;
    CAPIFeatureItem& operator=(const CAPIFeatureItem&) = delete;

    std::uint32_t plat;
    std::uint32_t op;  // operation kind: selects the factory and the job
};

// The products that carry one SDK function, each at most once.
class CAPIFeaturePack {
public:
    explicit CAPIFeaturePack(std::uint32_t function) : func(function) {}
    ~CAPIFeaturePack();
    CAPIFeaturePack(const CAPIFeaturePack&) = delete;
    CAPIFeaturePack& operator=(const CAPIFeaturePack&) = delete;

    // Appends (plat, op) unless plat is already in the pack: the first
    // registration of a platform wins.
    void Add(std::uint32_t plat, std::uint32_t op);

    // The item for plat, or null.
    CAPIFeatureItem* Find(std::uint32_t plat) const;

    std::uint32_t func;
    std::vector<std::unique_ptr<CAPIFeatureItem>> items;
};

}  // namespace vornAPI
