#pragma once
// The port backend that hands every port access to a simulated controller.

#include <memory>
#include <string>

#include "sdk/ec/PortBackend.h"
#include "sim/SimController.h"

namespace vornSim {

class SimPortBackend : public vornAPI::PortBackend {
public:
    explicit SimPortBackend(SimProfile profile) : controller(std::move(profile)) {}
    int Open() override { return 0; }
    void Close() override {}
    uint8_t Read(uint16_t port) override { return controller.Read(port); }
    void Write(uint16_t port, uint8_t value) override { controller.Write(port, value); }

    SimController& Controller() { return controller; }

private:
    SimController controller;
};

// Loads and checks the whole profile first; null (with `error` set) when it
// is bad, so a half-loaded controller is never used.
std::unique_ptr<vornAPI::PortBackend> MakeSimPortBackend(const std::string& path, std::string& error);

// The simulated controller behind the port layer while access is held, or
// null (real ports, or no access).
SimController* ActiveSimController();

}  // namespace vornSim
