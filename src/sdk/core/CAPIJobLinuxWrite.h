#pragma once
#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

// The display backlight's brightness file of the kernel.
inline constexpr const char* kBacklightBrightnessPath = "/sys/class/backlight/acpi_video0/brightness";

// Sets the display brightness through the kernel's backlight file (function 51).
class CAPIJobLinuxWrite : public CAPIJobItem {
public:
    using CAPIJobItem::CAPIJobItem;
    ~CAPIJobLinuxWrite() override = default;
    bool Run() override;

private:
    bool SetBrightness();
};

}  // namespace vornAPI
