// The statement watchdog: one thread for the process, a list of the connections whose statement runs.
#include "Platform.Db.Watchdog.h"
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include "Platform.Rtl.Threads.h"

namespace Platform::Db {

namespace {
std::atomic<TStatementWaitHook> GWaitHook{nullptr};
}

void SetStatementWaitHook(TStatementWaitHook hook) {
    GWaitHook.store(hook, std::memory_order_release);
}

void NotifyStatementWait() {
    const TStatementWaitHook hook = GWaitHook.load(std::memory_order_acquire);
    if (hook && Platform::Rtl::TThread::IsMainThread())
        hook();
}

struct TStatementWatchdog::TState {
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<RStatementWatch*> Watches;
    // The deadline the thread sleeps until; max() while it sleeps without one.
    std::chrono::steady_clock::time_point Sleeping = std::chrono::steady_clock::time_point::max();
};

TStatementWatchdog& TStatementWatchdog::Instance() {
    // Never destroyed: statements may still run on other threads while the process ends.
    static TStatementWatchdog* instance = new TStatementWatchdog();
    return *instance;
}

TStatementWatchdog::TStatementWatchdog() : FState(new TState) {
    std::thread([this] { Run(); }).detach();
}

void TStatementWatchdog::Arm(RStatementWatch& watch, IStatementCancel& target,
                             std::chrono::steady_clock::duration limit) {
    watch.Deadline = std::chrono::steady_clock::now() + limit;
    watch.Target = &target;
    watch.Stage = RStatementWatch::Armed;
    std::lock_guard lock(FState->Lock);
    watch.Slot = FState->Watches.size();
    FState->Watches.push_back(&watch);
    // Deadlines mostly come in the order of their watches, so the thread is seldom woken for a new one.
    if (watch.Deadline < FState->Sleeping)
        FState->Wake.notify_one();
}

RStatementWatch::TStage TStatementWatchdog::Disarm(RStatementWatch& watch) {
    std::lock_guard lock(FState->Lock);
    auto& watches = FState->Watches;
    if (watch.Slot < watches.size() && watches[watch.Slot] == &watch) {
        watches[watch.Slot] = watches.back();
        watches[watch.Slot]->Slot = watch.Slot;
        watches.pop_back();
    }
    return watch.Stage;
}

void TStatementWatchdog::Run() {
    std::unique_lock lock(FState->Lock);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        auto& watches = FState->Watches;
        for (std::size_t i = 0; i < watches.size();) {
            RStatementWatch* watch = watches[i];
            if (watch->Deadline > now) {
                next = std::min(next, watch->Deadline);
                ++i;
                continue;
            }
            // The target is called under the lock: its connection cannot end its statement and go away
            // meanwhile.
            if (watch->Stage == RStatementWatch::Armed) {
                watch->Stage = RStatementWatch::CancelAsked;
                watch->Deadline = now + CloseGrace;
                watch->Target->CancelStatement(false);
                next = std::min(next, watch->Deadline);
                ++i;
            } else {
                watch->Stage = RStatementWatch::ConnectionClosed;
                watch->Target->CancelStatement(true);
                watches[i] = watches.back();
                watches[i]->Slot = i;
                watches.pop_back();
            }
        }
        FState->Sleeping = next;
        if (next == std::chrono::steady_clock::time_point::max())
            FState->Wake.wait(lock);
        else
            FState->Wake.wait_until(lock, next);
    }
}

} // namespace Platform::Db
