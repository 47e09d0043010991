/*
 * Wraps another port backend and records each access it passes on. Record feeds every access to
 * the MailboxDecoder and writes each completed transaction as an "ec" line stamped with its end
 * time. Equal consecutive reads of a mailbox data port are held in run and written as one port
 * line with a "*N" count. EndTrace writes the pending run, the transactions the decoder still
 * holds and the end line, then closes and drops the writer, so later accesses pass through
 * untraced.
 */
#include "trace/TracingPortBackend.h"

#include <ctime>
#include <cstdio>

#include "sdk/ec/CECUtility.h"
#include "trace/TraceFormat.h"

namespace vornTrace {

namespace {

using vornAPI::CECUtility;

bool IsMailboxDataPort(uint16_t port) {
    return port == CECUtility::MailboxDataPort || port == CECUtility::Arvel3SDataPort;
}

std::string PortLine(uint64_t us, bool write, uint16_t port, uint8_t value, uint32_t count) {
    char text[80];
    std::snprintf(text, sizeof text, "%llu io 0x%02X %s 0x%02X", static_cast<unsigned long long>(us), port,
                  write ? "out" : "in", value);
    std::string line = text;
    if (count > 1)
        line += " *" + std::to_string(count);
    return line;
}

}  // namespace

uint64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: 2 s and 500000 ns give 2000500 µs.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

TracingPortBackend::TracingPortBackend(std::unique_ptr<vornAPI::PortBackend> inner_,
                                       std::unique_ptr<TraceWriter> writer_, std::vector<std::string> header_)
    : inner(std::move(inner_)), writer(std::move(writer_)), header(std::move(header_)) {}

TracingPortBackend::~TracingPortBackend() {
    EndTrace();
}

int TracingPortBackend::Open() {
    const int result = inner->Open();
    if (writer) {
        for (const std::string& line : header)
            writer->Line(line);
        writer->Line("# open " + std::to_string(result));
    }
    return result;
}

void TracingPortBackend::Close() {
    inner->Close();
    EndTrace();
}

uint8_t TracingPortBackend::Read(uint16_t port) {
    const uint8_t value = inner->Read(port);
    if (writer)
        Record(false, port, value);
    return value;
}

void TracingPortBackend::Write(uint16_t port, uint8_t value) {
    if (writer)
        Record(true, port, value);
    inner->Write(port, value);
}

void TracingPortBackend::EmitRun() {
    if (run.count == 0)
        return;
    writer->Line(PortLine(run.us, false, run.port, run.value, run.count));
    run.count = 0;
}

void TracingPortBackend::Record(bool write, uint16_t port, uint8_t value) {
    const uint64_t us = MonotonicUs();
    finished.clear();
    decoder.Access(write, port, value, us, finished);
    const bool pollable = !write && IsMailboxDataPort(port);
    // A read extends the run only when it completes no transaction and repeats the run's port and
    // value: three reads of 0x00 on the data port become one line "*3" stamped with the first
    // read's time.
    if (pollable && finished.empty() && run.count != 0 && run.port == port && run.value == value) {
        ++run.count;
        return;
    }
    // The pending run is written before the transaction lines, so the polls appear ahead of the
    // transaction they ended.
    EmitRun();
    for (const ECTransaction& t : finished)
        writer->Line(std::to_string(t.endUs) + " " + DecodedLine(t));
    if (pollable)
        run = Run{us, port, value, 1};
    else
        writer->Line(PortLine(us, write, port, value, 1));
}

void TracingPortBackend::EndTrace() {
    // Close and the destructor both call this; resetting the writer makes the second call return
    // here.
    if (!writer)
        return;
    EmitRun();
    finished.clear();
    decoder.Flush(finished);
    for (const ECTransaction& t : finished)
        writer->Line(std::to_string(t.endUs) + " " + DecodedLine(t));
    writer->Line(kEndLine);
    writer->Close();
    writer.reset();
}

}  // namespace vornTrace
