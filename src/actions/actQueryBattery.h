#pragma once
#include <cstdint>
#include <string>

#include "actions/SdkText.h"
#include "dispatch/mqAction.h"

namespace vornServer {

// battery/query: values of battery 0, or of battery 1 when the option is
// exactly "1".
class actQueryBattery : public mqAction {
public:
    ~actQueryBattery() override;
    std::string Run(ClientItem* item) override;

    static std::uint32_t batteryIndex(const std::string& option) { return option == "1" ? 1 : 0; }
    // The current arrives as a 16-bit two's complement pattern.
    static int32_t signedCurrent(std::uint64_t value);
    // "%d" of the low 32 bits.
    static std::string decimal(std::uint64_t value);

private:
    std::string status(std::uint32_t index);
    SdkTextBuffer buffer;
};

}  // namespace vornServer
