#pragma once
#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

// Opens (function 1) and closes (function 2) the controller's port access.
class CAPIJobWinIODriver : public CAPIJobItem {
public:
    using CAPIJobItem::CAPIJobItem;
    ~CAPIJobWinIODriver() override = default;
    bool Run() override;
    bool OpenDriver();
    bool CloseDriver();
};

}  // namespace vornAPI
