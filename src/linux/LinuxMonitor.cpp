/*
 * Runs each monitor's measuring cycle on one pthread. Initial starts the thread, and Background
 * loops: Step under the mutex, MeasureUnlocked without it, then a sleep of `interval` seconds.
 * Stop clears `running` and wakes the sleep, and Halt also joins. `running`, `tick` and the
 * subclass's values are shared with Query through `mutex`.
 */
#include "linux/LinuxMonitor.h"

#include <chrono>

#include "linux/BlockedSignals.h"
#include "server/log/Log.h"

namespace vornLinux {

LinuxMonitor::~LinuxMonitor() {
    // Normally RunningMonitor has already joined the thread; this only keeps a
    // forgotten thread from outliving the object.
    Halt();
    LOGD << "Delete object";
}

std::string LinuxMonitor::Query(vornServer::mqCmdType code) {
    std::lock_guard<std::mutex> lock(mutex);
    return GetValue(code);
}

void LinuxMonitor::Initial(ThreadCreate create) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A second Initial while a thread runs or awaits joining does nothing, so one object never
        // gets two threads.
        if (running || joinable) return;
        running = true;
    }
    int rc;
    {
        // A new pthread inherits its creator's signal mask, so the thread starts with the mask in
        // force while `mask` lives.
        BlockedSignals mask;
        rc = create(&thread, nullptr, &LinuxMonitor::ThreadMain, this);
    }
    if (rc != 0) {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
        LOGI << "Monitor thread create failed, rc: " << rc;
        return;
    }
    joinable = true;
}

void LinuxMonitor::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
        LOGD << "Stop monitor thread running";
    }
    wake.notify_all();
}

void LinuxMonitor::Halt() {
    // Runs without the mutex; clearing `joinable` after the join makes later calls, such as the
    // base destructor's after RunningMonitor's, return at once.
    if (!joinable) return;
    Stop();
    pthread_join(thread, nullptr);
    joinable = false;
}

bool LinuxMonitor::IsRunning() {
    std::lock_guard<std::mutex> lock(mutex);
    return running;
}

void LinuxMonitor::Tick() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        Step();
    }
    MeasureUnlocked();
}

void LinuxMonitor::Step() {
    if (tick == 0) {
        Prepare();
    } else if (tick == captureTick) {
        Capture();
    }
    // Example: with captureTick 6, ticks run 0 to 6, with Prepare at 0 and Capture at 6, then back
    // to 0. That makes a seven-tick cycle whose window spans six ticks.
    tick = (tick + 1 > captureTick) ? 0 : tick + 1;
}

void* LinuxMonitor::ThreadMain(void* self) {
    static_cast<LinuxMonitor*>(self)->Background();
    return nullptr;
}

void LinuxMonitor::Background() {
    // `running` is read and the predicate checked under the same mutex Stop takes, so a Stop
    // between the loop test and the wait is not missed.
    std::unique_lock<std::mutex> lock(mutex);
    while (running) {
        Step();
        lock.unlock();
        MeasureUnlocked();
        lock.lock();
        // The wait releases the mutex while sleeping; Stop wakes it early.
        wake.wait_for(lock, std::chrono::seconds(interval), [this] { return !running; });
    }
    lock.unlock();
    LOGD << "Exit monitor thread main loop";
}

}  // namespace vornLinux
