#pragma once
#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

// Writes controller registers: a prepared value, three values, a bus
// transfer, or a read-modify-write of the record's bits.
class CAPIJobWinIOECWrite : public CAPIJobItem {
public:
    using CAPIJobItem::CAPIJobItem;
    ~CAPIJobWinIOECWrite() override = default;
    bool Run() override;
};

}  // namespace vornAPI
