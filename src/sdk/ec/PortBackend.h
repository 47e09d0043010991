#pragma once
// What stands behind the port layer: the machine's real I/O ports or the
// simulated controller. Only PortAccess.cpp creates and owns one.

#include <cstdint>
#include <string>

namespace vornAPI {

class PortBackend {
public:
    virtual ~PortBackend() = default;
    // 0 when access to both port ranges was granted, 1 otherwise.
    virtual int Open() = 0;
    virtual void Close() = 0;
    virtual uint8_t Read(uint16_t port) = 0;
    virtual void Write(uint16_t port, uint8_t value) = 0;
    // The backend that finally answers: itself, or for one that wraps
    // another (a tracer), the wrapped one's.
    virtual PortBackend& Underlying() { return *this; }
};

// The backend of the last successful OpenPortAccess while access is held,
// null otherwise. Lets tests look at the simulated controller.
PortBackend* CurrentPortBackend();

}  // namespace vornAPI
