// Threads, the main thread's dispatcher and the default task pool.
#include "Platform.Rtl.Threads.h"

#include <chrono>
#include <vector>

#include "Platform.Rtl.Exceptions.h"

namespace Platform::Rtl {

namespace {

std::atomic<std::size_t> GThreadCounter{0};

std::size_t NextThreadNumber() {
    return ++GThreadCounter;
}

// Dynamic initialisation runs on the main thread before main: it names the main thread and gives it number 1.
const std::thread::id GMainThreadId = std::this_thread::get_id();
const std::size_t GMainThreadNumber = TThread::CurrentThreadNumber();

std::mutex GDispatchMutex;
TMainThreadDispatcher::TPoster GPoster;
std::function<void()> GDrain;
std::deque<std::function<void()>> GPending;

TMainThreadDispatcher::TPoster CurrentPoster() {
    std::lock_guard lock(GDispatchMutex);
    return GPoster;
}

class TPool {
public:
    class TItem : public TTask::ITask {
    public:
        TItem(TPool& pool, std::function<void()> work) : FPool(pool), FWork(std::move(work)) {}

        void Wait() override {
            std::unique_lock lock(FPool.FMutex);
            if (FState == TState::Pending) {
                // Running a task that no worker has taken yet on the waiting thread keeps nested waits from
                // starving the pool.
                FPool.Unqueue(this);
                FState = TState::Running;
                lock.unlock();
                Execute();
                lock.lock();
            }
            FPool.FDone.wait(lock, [&] { return FState == TState::Done; });
            if (FError)
                std::rethrow_exception(FError);
        }

        bool Finished() const override {
            std::lock_guard lock(FPool.FMutex);
            return FState == TState::Done;
        }

        void Execute() {
            std::exception_ptr error;
            try {
                FWork();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(FPool.FMutex);
            FError = error;
            FState = TState::Done;
            FWork = nullptr;
            FPool.FDone.notify_all();
        }

        enum class TState { Pending, Running, Done };
        TPool& FPool;
        std::function<void()> FWork;
        TState FState = TState::Pending;
        std::exception_ptr FError;
    };

    TPool() {
        unsigned count = std::thread::hardware_concurrency();
        if (count < 2)
            count = 2;
        for (unsigned i = 0; i < count; ++i)
            FWorkers.emplace_back([this] { WorkerLoop(); });
    }

    std::shared_ptr<TTask::ITask> Run(std::function<void()> work) {
        auto item = std::make_shared<TItem>(*this, std::move(work));
        {
            std::lock_guard lock(FMutex);
            FQueue.push_back(item);
        }
        FWork.notify_one();
        return item;
    }

    void WaitForIdle() {
        std::unique_lock lock(FMutex);
        FDone.wait(lock, [&] { return FQueue.empty() && FActive == 0; });
    }

    void Unqueue(TItem* item) {
        for (auto it = FQueue.begin(); it != FQueue.end(); ++it)
            if (it->get() == item) {
                FQueue.erase(it);
                return;
            }
    }

    std::mutex FMutex;
    std::condition_variable FWork, FDone;

private:
    void WorkerLoop() {
        std::unique_lock lock(FMutex);
        while (true) {
            FWork.wait(lock, [&] { return !FQueue.empty(); });
            std::shared_ptr<TItem> item = FQueue.front();
            FQueue.pop_front();
            item->FState = TItem::TState::Running;
            ++FActive;
            lock.unlock();
            item->Execute();
            item.reset();
            lock.lock();
            --FActive;
            FDone.notify_all();
        }
    }

    std::deque<std::shared_ptr<TItem>> FQueue;
    std::vector<std::thread> FWorkers;
    std::size_t FActive = 0;
};

// Never destroyed: a long-running task (a log consumer waiting on its queue) would make joining the workers
// at exit hang the process. WaitForIdle is the orderly way to let queued work finish.
TPool& Pool() {
    static TPool* pool = new TPool;
    return *pool;
}

} // namespace

TThread::TThread() : FEnd(std::make_shared<TEnd>()) {}

TThread::~TThread() {
    Terminate();
    if (FThread.joinable()) {
        if (std::this_thread::get_id() == FThread.get_id())
            FThread.detach();
        else
            FThread.join();
    }
}

void TThread::Start() {
    if (FStarted.exchange(true))
        throw EInvalidOperation("Cannot call Start on a running or terminated thread");
    FThread = std::thread([this, end = FEnd] {
        // ThreadID() is valid once Start has stored it.
        FIdKnown.wait(false);
        std::exception_ptr error;
        try {
            Execute();
        } catch (...) {
            error = std::current_exception();
        }
        // The object may be gone from here: Execute may have dropped its last reference, and whoever waited
        // for its end may have freed it. Only the shared end state is written, the exception before the flag.
        end->FatalException = std::move(error);
        end->Finished.store(true, std::memory_order_release);
    });
    FThreadId = FThread.get_id();
    FIdKnown = true;
    FIdKnown.notify_one();
}

std::exception_ptr TThread::FatalException() const {
    return Finished() ? FEnd->FatalException : nullptr;
}

void TThread::WaitFor() {
    if (!FThread.joinable())
        return;
    if (std::this_thread::get_id() == FThread.get_id())
        throw EInvalidOperation("Thread cannot wait for itself");
    FThread.join();
}

void TThread::Synchronize(const std::function<void()>& proc) {
    if (IsMainThread()) {
        proc();
        return;
    }
    const TMainThreadDispatcher::TPoster poster = CurrentPoster();
    if (!poster) {
        proc();
        return;
    }
    struct TWaiter {
        std::mutex Mutex;
        std::condition_variable Done;
        std::atomic<bool> Finished{false};
        std::exception_ptr Error;
    };
    auto waiter = std::make_shared<TWaiter>();
    poster([waiter, proc] {
        std::exception_ptr error;
        try {
            proc();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(waiter->Mutex);
            waiter->Error = error;
            waiter->Finished.store(true, std::memory_order_release);
        }
        waiter->Done.notify_all();
    });
    // A progress callback is short: the thread stays on its processor for a moment instead of sleeping at
    // once, since on a busy machine a thread that sleeps waits for a processor again when it is woken.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (!waiter->Finished.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < limite) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::unique_lock lock(waiter->Mutex);
    waiter->Done.wait(lock, [&] { return waiter->Finished.load(std::memory_order_acquire); });
    if (waiter->Error)
        std::rethrow_exception(waiter->Error);
}

void TThread::Queue(const std::function<void()>& proc) {
    const TMainThreadDispatcher::TPoster poster = IsMainThread() ? nullptr : CurrentPoster();
    if (poster)
        poster(proc);
    else
        proc();
}

std::thread::id TThread::MainThreadID() {
    return GMainThreadId;
}

bool TThread::IsMainThread() {
    return std::this_thread::get_id() == GMainThreadId;
}

std::size_t TThread::CurrentThreadNumber() {
    thread_local const std::size_t number = NextThreadNumber();
    return number;
}

void TMainThreadDispatcher::Install(TPoster poster, std::function<void()> drain) {
    std::lock_guard lock(GDispatchMutex);
    GPoster = std::move(poster);
    GDrain = std::move(drain);
}

void TMainThreadDispatcher::Uninstall() {
    std::lock_guard lock(GDispatchMutex);
    GPoster = nullptr;
    GDrain = nullptr;
}

bool TMainThreadDispatcher::Installed() {
    std::lock_guard lock(GDispatchMutex);
    return static_cast<bool>(GPoster);
}

void TMainThreadDispatcher::Post(std::function<void()> work) {
    TPoster poster;
    {
        std::lock_guard lock(GDispatchMutex);
        if (!GPoster) {
            GPending.push_back(std::move(work));
            return;
        }
        poster = GPoster;
    }
    poster(std::move(work));
}

void TMainThreadDispatcher::ProcessPending() {
    while (true) {
        std::function<void()> work;
        {
            std::lock_guard lock(GDispatchMutex);
            if (GPending.empty())
                break;
            work = std::move(GPending.front());
            GPending.pop_front();
        }
        work();
    }
    if (!TThread::IsMainThread())
        return;
    std::function<void()> drain;
    {
        std::lock_guard lock(GDispatchMutex);
        drain = GDrain;
    }
    if (drain)
        drain();
}

std::shared_ptr<TTask::ITask> TTask::Run(std::function<void()> work) {
    return Pool().Run(std::move(work));
}

void TTask::WaitForIdle() {
    Pool().WaitForIdle();
}

} // namespace Platform::Rtl
