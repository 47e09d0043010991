#pragma once
#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

// The SDK's own version text.
inline constexpr const char* kSDKVersion = "USDK_L_3.19";

// Answers the SDK version (function 56).
class CAPIJobCheckData : public CAPIJobItem {
public:
    using CAPIJobItem::CAPIJobItem;
    ~CAPIJobCheckData() override = default;
    bool Run() override;
};

}  // namespace vornAPI
