#pragma once
// A port backend that passes every access on to another backend (the real
// ports or the simulated controller) and writes it to a trace file: one line
// per port access, and after each mailbox transaction one decoded line.
//
//   # vorn-ulmar ec-trace 1                      header: format, product, SMBIOS
//   812345 io 0x6C out 0x10                      time (monotonic µs), port, direction, value
//   812410 io 0x6D in 0x00 *3                    the same read three times in a row
//   812399 ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x57,0x14:0x00 status=done polls=2 took=65us
//   # end                                        the trace was closed cleanly

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/ec/PortBackend.h"
#include "trace/MailboxDecoder.h"
#include "trace/TraceWriter.h"

namespace vornTrace {

class TracingPortBackend : public vornAPI::PortBackend {
public:
    // `header` lines are written as they are (each should start with "#").
    TracingPortBackend(std::unique_ptr<vornAPI::PortBackend> inner, std::unique_ptr<TraceWriter> writer,
                       std::vector<std::string> header);
    ~TracingPortBackend() override;

    int Open() override;
    void Close() override;
    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;
    vornAPI::PortBackend& Underlying() override { return inner->Underlying(); }

    // Writes what is still open, closes the file; later accesses pass
    // through untraced.
    void EndTrace();

private:
    void Record(bool write, uint16_t port, uint8_t value);
    void EmitRun();

    std::unique_ptr<vornAPI::PortBackend> inner;
    std::unique_ptr<TraceWriter> writer;
    std::vector<std::string> header;
    MailboxDecoder decoder;
    std::vector<ECTransaction> finished;
    // A run of equal reads of a data port (the status polls of a wait).
    struct Run {
        uint64_t us = 0;
        uint16_t port = 0;
        uint8_t value = 0;
        uint32_t count = 0;
    } run;
};

// Microseconds of the monotonic clock.
uint64_t MonotonicUs();

}  // namespace vornTrace
