// Threads, the default task pool and a bounded blocking queue.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Platform::Rtl {

// A thread object: derive, override Execute, then Start. Terminate only sets the flag that Execute polls.
// Execute may let go of the last reference to its own object (a queued call that frees it, or a reference it
// held itself): once Execute returns, the thread touches only a state of its own, never the object.
class TThread {
public:
    TThread();
    virtual ~TThread(); // terminates and waits when still running
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    void WaitFor();
    bool Finished() const { return FEnd->Finished.load(std::memory_order_acquire); }
    std::thread::id ThreadID() const { return FThreadId; }
    // The exception that ended Execute: published once the thread has ended, so it is null while the thread
    // runs (and when Execute returned normally). Read it after WaitFor, or once Finished.
    std::exception_ptr FatalException() const;
    // Runs proc on the main thread and waits for it (see TMainThreadDispatcher).
    static void Synchronize(const std::function<void()>& proc);
    static void Queue(const std::function<void()>& proc);
    static std::thread::id MainThreadID();
    static bool IsMainThread();
    static std::size_t CurrentThreadNumber(); // a small stable number per thread, for logs

protected:
    // A derived class whose Execute uses its own members calls WaitFor in its destructor: the base destructor
    // runs only after those members are gone.
    virtual void Execute() = 0;

private:
    // What the thread writes after Execute, shared by the object and the thread: the object may be freed by
    // then, on any thread. The exception is written before Finished is set and read only after.
    struct TEnd {
        std::atomic<bool> Finished{false};
        std::exception_ptr FatalException;
    };
    std::shared_ptr<TEnd> FEnd;
    std::thread FThread;
    std::thread::id FThreadId;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FIdKnown{false};
    std::atomic<bool> FTerminated{false};
};

// The main thread's dispatcher: Synchronize from a worker puts work here; the main loop (or a test) drains
// it. Without a main loop installed, Synchronize runs the work at once on the calling thread.
class TMainThreadDispatcher {
public:
    using TPoster = std::function<void(std::function<void()>)>;
    // The user interface installs a poster that runs work on its event loop, and with it the routine that
    // runs on the main thread what the poster has queued so far (ProcessPending calls it): a main thread that
    // waits for a worker which itself waits in Synchronize serves it that way without turning its whole event
    // loop.
    static void Install(TPoster poster, std::function<void()> drain = nullptr);
    static void Uninstall();
    static bool Installed();
    static void Post(std::function<void()> work);
    // For the main thread outside a UI loop: runs everything posted so far, also what the installed poster
    // queued.
    static void ProcessPending();
};

// The process-wide default pool of worker threads (one per core, at least 2).
class TTask {
public:
    class ITask {
    public:
        virtual ~ITask() = default;
        virtual void Wait() = 0; // rethrows the task's exception
        virtual bool Finished() const = 0;
    };
    static std::shared_ptr<ITask> Run(std::function<void()> work);
    // Waits for every queued task; used at shutdown.
    static void WaitForIdle();
};

// A queue of at most Capacity items: Push blocks while it is full, Pop blocks while it is empty; Close wakes
// everyone, after which Push refuses (returns false) and Pop drains what is left, then returns nothing.
template <typename T> class TBlockingQueue {
public:
    explicit TBlockingQueue(std::size_t capacity) : FCapacity(capacity) {}

    bool Push(T item) {
        std::unique_lock lock(FMutex);
        FNotFull.wait(lock, [&] { return FClosed || FItems.size() < FCapacity; });
        if (FClosed)
            return false;
        FItems.push_back(std::move(item));
        FNotEmpty.notify_one();
        return true;
    }
    std::optional<T> Pop() {
        std::unique_lock lock(FMutex);
        FNotEmpty.wait(lock, [&] { return FClosed || !FItems.empty(); });
        return TakeLocked();
    }
    template <typename Rep, typename Period>
    std::optional<T> PopFor(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(FMutex);
        FNotEmpty.wait_for(lock, timeout, [&] { return FClosed || !FItems.empty(); });
        return TakeLocked();
    }
    void Close() {
        std::lock_guard lock(FMutex);
        FClosed = true;
        FNotEmpty.notify_all();
        FNotFull.notify_all();
    }
    bool Closed() const {
        std::lock_guard lock(FMutex);
        return FClosed;
    }
    std::size_t Size() const {
        std::lock_guard lock(FMutex);
        return FItems.size();
    }
    std::size_t Capacity() const { return FCapacity; }

private:
    std::optional<T> TakeLocked() {
        if (FItems.empty())
            return std::nullopt;
        T item = std::move(FItems.front());
        FItems.pop_front();
        FNotFull.notify_one();
        return item;
    }
    const std::size_t FCapacity;
    mutable std::mutex FMutex;
    std::condition_variable FNotEmpty, FNotFull;
    std::deque<T> FItems;
    bool FClosed = false;
};

} // namespace Platform::Rtl
