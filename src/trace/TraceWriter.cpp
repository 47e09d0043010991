#include "trace/TraceWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "sdk/core/WriteAll.h"
#include "trace/TraceFormat.h"

namespace vornTrace {

namespace {

// How long a transaction may wait for room before its line is dropped.
constexpr auto kRoomWait = std::chrono::milliseconds(5);

}  // namespace

TraceWriter::TraceWriter(const std::string& path, size_t capacity_) : capacity(capacity_) {
    // The trace holds serial numbers: readable by the owner only. A link in
    // the last component is not followed (the daemon runs as root).
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return;
    }
    worker = std::thread([this] { Run(); });
}

TraceWriter::~TraceWriter() {
    Close();
}

void TraceWriter::Line(const std::string& text) {
    std::unique_lock lock(mutex);
    if (fd < 0 || stopping)
        return;
    // Once a line has been dropped, the next ones are dropped at once until
    // the writer makes room: a stalled disk costs one wait, not one per line.
    if (pending.size() + text.size() + 1 > capacity &&
        (dropped != 0 ||
         !room.wait_for(lock, kRoomWait, [&] { return pending.size() + text.size() + 1 <= capacity || stopping; }))) {
        ++dropped;
        ++droppedTotal;
        return;
    }
    if (dropped != 0) {
        pending += kDroppedTag + std::to_string(dropped) + " lines\n";
        dropped = 0;
    }
    pending += text;
    pending += '\n';
    wake.notify_one();
}

uint64_t TraceWriter::Dropped() const {
    std::lock_guard lock(mutex);
    return droppedTotal;
}

void TraceWriter::Run() {
    std::string batch;
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !pending.empty(); });
        if (pending.empty() && stopping)
            return;
        batch.clear();
        batch.swap(pending);
        room.notify_all();
        lock.unlock();
        // A full disk loses the rest of the batch; the controller keeps working.
        vornAPI::WriteAll(fd, batch);
        lock.lock();
    }
}

void TraceWriter::Close() {
    {
        std::lock_guard lock(mutex);
        if (fd < 0)
            return;
        if (dropped != 0) {
            pending += kDroppedTag + std::to_string(dropped) + " lines\n";
            dropped = 0;
        }
        stopping = true;
    }
    wake.notify_one();
    room.notify_all();
    if (worker.joinable())
        worker.join();
    ::close(fd);
    fd = -1;
}

}  // namespace vornTrace
