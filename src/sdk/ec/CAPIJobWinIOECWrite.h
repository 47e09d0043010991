#pragma once
#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

// Writes that a product does not carry although the feature table lists it:
// the job refuses them without touching the controller.
bool ECWriteRefused(std::uint32_t plat, std::uint32_t func);

// Writes controller registers: a prepared value, three values, a bus
// transfer, or a read-modify-write of the record's bits.
class CAPIJobWinIOECWrite : public CAPIJobItem {
public:
    using CAPIJobItem::CAPIJobItem;
    ~CAPIJobWinIOECWrite() override = default;
    bool Run() override;
};

}  // namespace vornAPI
