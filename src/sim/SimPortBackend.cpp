#include "sim/SimPortBackend.h"

#include <cstdlib>

namespace vornSim {

std::unique_ptr<vornAPI::PortBackend> MakeSimPortBackend(const std::string& path, std::string& error) {
    SimProfile profile;
    error = LoadSimProfile(path, profile);
    if (!error.empty())
        return nullptr;
    auto backend = std::make_unique<SimPortBackend>(std::move(profile));
    // The profile may change while the daemon runs (tests rewrite it).
    backend->Controller().WatchProfile(path);
    // Where the controller shows its register pages after each write.
    if (const char* state = std::getenv("VORN_ULMAR_EC_STATE"); state != nullptr && *state != '\0')
        backend->Controller().SetStateFile(state);
    return backend;
}

SimController* ActiveSimController() {
    vornAPI::PortBackend* current = vornAPI::CurrentPortBackend();
    auto* sim = current ? dynamic_cast<SimPortBackend*>(&current->Underlying()) : nullptr;
    return sim ? &sim->Controller() : nullptr;
}

}  // namespace vornSim
