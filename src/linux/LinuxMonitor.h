#pragma once
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "protocol/CommandWords.h"

namespace vornLinux {

// Base of the background monitors. Each running monitor owns one thread that
// ticks once per `interval` seconds: Prepare opens a measuring window at tick
// 0, Capture closes it at tick `captureTick`. Every tick and every Query runs
// under the monitor's mutex, so a query never sees a half-updated window;
// only a tick's slow measurement (MeasureUnlocked) runs outside it.
//
// A plain monitor object has no thread: tests drive Prepare, Capture and
// Tick directly. RunningMonitor<T> (below) is what starts and stops one.
class LinuxMonitor {
public:
    using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

    virtual ~LinuxMonitor();
    LinuxMonitor(const LinuxMonitor&) = delete;
    LinuxMonitor& operator=(const LinuxMonitor&) = delete;

    virtual void Prepare() = 0;
    virtual void Capture() = 0;
    // Text of one value; empty for a code the monitor does not serve.
    virtual std::string GetValue(vornServer::mqCmdType code) = 0;

    // Work of the tick just run that may block for long (a disk request),
    // done by the monitor's thread after the tick, without the mutex, so
    // that queries never wait for it. It may touch only what the monitor's
    // thread alone uses, and publishes its result so that GetValue can read
    // it at any time (an atomic value).
    virtual void MeasureUnlocked() {}

    // The request side's only way to read a monitor; never measures.
    std::string Query(vornServer::mqCmdType code);

    // Starts the thread. A failed creation is logged and leaves the monitor
    // answering its initial values. `create` is replaceable for tests.
    void Initial(ThreadCreate create = ::pthread_create);

    // Asks the thread to leave its loop and cuts its sleep short.
    void Stop();

    // One step of the cycle, under the mutex, then MeasureUnlocked without
    // it (what the thread does per tick).
    void Tick();

    bool IsRunning();

protected:
    LinuxMonitor() = default;

    // Stops the thread and waits for it; safe to call more than once.
    void Halt();

    int interval = 1;
    int64_t captureTick = 6;

private:
    static void* ThreadMain(void* self);
    void Background();
    void Step();  // mutex held

    pthread_t thread{};
    bool joinable = false;
    std::mutex mutex;
    std::condition_variable wake;
    bool running = false;
    int tick = 0;
};

// The monitor with its thread. The thread is started only after Monitor is
// completely constructed, and stopped and joined before any part of Monitor
// is destroyed, so a tick never meets a half-built or half-destroyed object.
template <class Monitor>
class RunningMonitor final : public Monitor {
public:
    template <class... Args>
    explicit RunningMonitor(Args&&... args) : Monitor(std::forward<Args>(args)...) {
        this->Initial();
    }
    ~RunningMonitor() override { this->Halt(); }
};

}  // namespace vornLinux
