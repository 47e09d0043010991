#include "sim/SimPortBackend.h"

namespace vornSim {

std::unique_ptr<vornAPI::PortBackend> MakeSimPortBackend(const std::string& path, std::string& error) {
    SimProfile profile;
    error = LoadSimProfile(path, profile);
    if (!error.empty())
        return nullptr;
    return std::make_unique<SimPortBackend>(std::move(profile));
}

SimController* ActiveSimController() {
    auto* sim = dynamic_cast<SimPortBackend*>(vornAPI::CurrentPortBackend());
    return sim ? &sim->Controller() : nullptr;
}

}  // namespace vornSim
