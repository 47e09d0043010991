#pragma once
// Writes trace lines to a file from a thread of its own, so that a
// controller transaction never waits for the disk. Lines go into a bounded
// buffer; when the disk cannot keep up and the buffer stays full for a
// moment, lines are dropped and counted, and the count is written as a
// comment line once there is room again.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vornTrace {

class TraceWriter {
public:
    static constexpr size_t DefaultCapacity = 1 << 20;  // bytes waiting for the disk

    // Opens (creates or truncates) the file; check Opened() and Error().
    explicit TraceWriter(const std::string& path, size_t capacity = DefaultCapacity);
    ~TraceWriter();  // Close()
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool Opened() const { return fd >= 0; }
    const std::string& Error() const { return error; }

    // Queues one line (the line end is added). Waits at most a few
    // milliseconds for room, then drops the line; while lines are being
    // dropped, later ones are dropped without waiting.
    void Line(const std::string& text);

    // Writes out everything queued, stops the thread and closes the file.
    void Close();

    uint64_t Dropped() const;

private:
    void Run();

    int fd = -1;
    std::string error;
    size_t capacity;
    mutable std::mutex mutex;
    std::condition_variable wake;   // the writer: data or stop
    std::condition_variable room;   // producers: the buffer was emptied
    std::string pending;
    uint64_t dropped = 0;
    uint64_t droppedTotal = 0;
    bool stopping = false;
    std::thread worker;
};

}  // namespace vornTrace
