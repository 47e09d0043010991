#include "sdk/ec/PortAccess.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "sdk/ec/PortBackend.h"
#include "sdk/ec/RealPortBackend.h"
#include "server/log/Log.h"
#include "sim/SimPortBackend.h"
#include "trace/TraceSetup.h"
#include "trace/TracingPortBackend.h"

namespace vornAPI {

namespace {

// Owned here alone; non-null only while access is held.
std::unique_ptr<PortBackend> backend;

// Only the two granted ranges are ever passed on: a stray port number must
// not reach the real hardware (or fault the process).
bool InGrantedRange(uint16_t port) {
    return (port >= 0x280 && port <= 0x283) || (port >= 0x6C && port <= 0x6F);
}

std::unique_ptr<PortBackend> ChooseBackend() {
    const char* profile = std::getenv("VORN_ULMAR_EC");
    if (profile == nullptr || *profile == '\0')
        return std::make_unique<RealPortBackend>();
    std::string error;
    auto simulated = vornSim::MakeSimPortBackend(profile, error);
    if (!simulated) {
        const std::string line = "Simulated controller profile " + std::string(profile) + ": " + error;
        std::cerr << line << std::endl;
        LOGE << line;
    }
    return simulated;
}

}  // namespace

PortBackend* CurrentPortBackend() {
    return backend.get();
}

int OpenPortAccess() {
    ClosePortAccess();
    auto chosen = vornTrace::TraceIfAsked(ChooseBackend());
    if (!chosen)
        return 1;
    if (chosen->Open() != 0)
        return 1;
    backend = std::move(chosen);
    return 0;
}

void ClosePortAccess() {
    if (backend) {
        backend->Close();
        backend.reset();
    }
}

void EndPortTrace() {
    if (auto* tracer = dynamic_cast<vornTrace::TracingPortBackend*>(backend.get()))
        tracer->EndTrace();
}

int ReadPort(uint16_t port, uint64_t* value, uint8_t size) {
    if (size != 1 || value == nullptr)
        return 1;
    // Without access (or off the ranges) nothing answers: 0, whose clear
    // done bit the completion wait never takes as done, so the transaction
    // times out instead of reading as finished.
    *value = backend && InGrantedRange(port) ? backend->Read(port) : kNoAnswer;
    return 1;
}

int WritePort(uint16_t port, uint64_t value, uint8_t size) {
    if (size != 1)
        return 1;
    if (backend && InGrantedRange(port))
        backend->Write(port, static_cast<uint8_t>(value & 0xFF));
    return 1;
}

void SleepMs(int ms) {
    if (ms <= 0)
        return;
    timespec remaining{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace vornAPI
