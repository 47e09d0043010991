#pragma once
// The lowest layer of the SDK: permission to use the embedded controller's
// I/O ports and single-byte port input and output.
//
// Two backends stand behind these functions. Normally they are the real
// ports (per-process I/O permission for 0x280-0x283 and 0x6C-0x6F). When the
// environment variable VORN_ULMAR_EC names a controller profile, the
// simulated controller loaded from that file answers instead, and no real
// port is touched for the life of the process. Either can be wrapped in a
// tracer that writes every access to a file (src/trace).

#include <cstdint>

namespace vornAPI {

// Asks for the first range (0x280, 4 ports), then the second (0x6C, 4 ports).
// 0 when both were granted, 1 when either failed (the second is not tried
// when the first fails). A bad simulated profile also gives 1, after one line
// naming the file and the problem on standard error.
int OpenPortAccess();

// Gives both ranges back.
void ClosePortAccess();

// What a read gives without port access or off the granted ranges: done
// bit clear, so no controller transaction can be taken as finished.
inline constexpr uint64_t kNoAnswer = 0x00;

// Completes and closes the trace of the port traffic, when there is one
// (VORN_ULMAR_EC_TRACE or the configuration's "ec-trace"); port access
// itself stays as it is. The SDK's close calls it, also on products whose
// close keeps the ports.
void EndPortTrace();

// Size 1: reads one byte from `port` into *value, zero-extended (kNoAnswer
// without access). Any other size does nothing. Always 1.
int ReadPort(uint16_t port, uint64_t* value, uint8_t size);

// Size 1: writes the low byte of `value` to `port`. Any other size does
// nothing. Always 1.
int WritePort(uint16_t port, uint64_t value, uint8_t size);

// Sleeps `ms` milliseconds; nothing for 0 or less.
void SleepMs(int ms);

}  // namespace vornAPI
