// Tests of the blocking queue, thread objects, the main thread's dispatcher and the task pool.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Threads.h"

using namespace Platform::Rtl;

// Puts the queue, the thread class, the main thread's dispatcher and the task pool under real
// concurrency. The thread that runs the tests acts as the main thread: where a poster is
// installed, it pops the posted calls from a blocking queue and runs them itself. Results are read
// after a join or wait, or through atomics, so the checks don't depend on timing. The dispatcher
// is shared by the whole process, so a test that installs a poster uninstalls it before returning.
TEST(BlockingQueue, PushIntoAFullQueueWaitsForAPop) {
    TBlockingQueue<int> queue(100);
    std::atomic<int> pushed{0};
    std::thread producer([&] {
        for (int i = 0; i < 101; ++i) {
            ASSERT_TRUE(queue.Push(i));
            ++pushed;
        }
    });
    while (queue.Size() < 100)
        std::this_thread::yield();
    // Nothing pops, so the 101st push cannot have completed, however long it is given.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The counter goes up after Push returns, so it counts completed pushes. The queue can reach
    // 100 a moment before the counter does, and the sleep covers that gap as well.
    EXPECT_EQ(pushed.load(), 100);
    // Frees the one slot that the blocked push is waiting for.
    EXPECT_EQ(queue.Pop(), 0);
    producer.join();
    EXPECT_EQ(pushed.load(), 101);
    EXPECT_EQ(queue.Size(), 100u);
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(queue.Pop(), i);
}

TEST(BlockingQueue, KeepsOrderBetweenThreads) {
    // Three slots for 1000 items make the producer wait for the consumer again and again.
    TBlockingQueue<int> queue(3);
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i)
            queue.Push(i);
        // Ends the consumer's loop: Pop hands out what is left and then returns nothing.
        queue.Close();
    });
    std::vector<int> received;
    while (auto item = queue.Pop())
        received.push_back(*item);
    producer.join();
    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(received[i], i);
}

TEST(BlockingQueue, CloseWakesEveryoneAndDrains) {
    TBlockingQueue<std::string> empty(1);
    // The outcome is the same whether Close comes before or during the wait.
    std::thread consumer([&] { EXPECT_FALSE(empty.Pop().has_value()); });
    TBlockingQueue<std::string> full(1);
    full.Push("a");
    // "a" fills the only slot and nobody pops before the join, so this push can end only through
    // Close, and it returns false.
    std::thread producer([&] { EXPECT_FALSE(full.Push("b")); });
    empty.Close();
    full.Close();
    consumer.join();
    producer.join();
    EXPECT_TRUE(full.Closed());
    EXPECT_EQ(full.Pop(), "a");
    EXPECT_FALSE(full.Pop().has_value());
    EXPECT_FALSE(full.Push("c"));
    EXPECT_FALSE(empty.PopFor(std::chrono::milliseconds(1)).has_value());
}

namespace {

class TCounterThread : public TThread {
public:
    // Waits here because Count and SeenId, which Execute uses, are destroyed before the base
    // destructor runs.
    ~TCounterThread() override { WaitFor(); }
    std::atomic<int> Count{0};
    std::thread::id SeenId;
    // A plain bool, so it has to be set before Start.
    bool Fail = false;

protected:
    void Execute() override {
        SeenId = ThreadID();
        if (Fail)
            throw std::runtime_error("falhou");
        // Stops counting at a million but keeps running, so that Terminate is what ends the loop.
        while (!Terminated())
            if (Count < 1000000)
                ++Count;
            else
                std::this_thread::yield();
    }
};

} // namespace

TEST(Thread, RunsExecuteUntilTerminated) {
    TCounterThread thread;
    thread.Start();
    // Makes sure that Execute has entered its loop before it is told to stop.
    while (thread.Count == 0)
        std::this_thread::yield();
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(thread.SeenId, thread.ThreadID());
    EXPECT_NE(thread.ThreadID(), std::this_thread::get_id());
    EXPECT_FALSE(thread.FatalException());
    // A thread object can't be started a second time, even after it has finished.
    EXPECT_THROW(thread.Start(), EInvalidOperation);
}

TEST(Thread, KeepsTheExceptionThatEndedExecute) {
    TCounterThread thread;
    thread.Fail = true;
    thread.Start();
    thread.WaitFor();
    ASSERT_TRUE(thread.FatalException());
    // WaitFor returned normally; the exception is kept in the object until somebody rethrows it.
    EXPECT_THROW(std::rethrow_exception(thread.FatalException()), std::runtime_error);
}

namespace {

// Threads of the self-freeing test that have not left their thread yet: a thread-local object's destructor
// runs once the thread function has returned, after everything the thread object's machinery does.
std::atomic<int> GSelfFreeingRunning{0};

struct TThreadExitNotice {
    TThreadExitNotice() { ++GSelfFreeingRunning; }
    ~TThreadExitNotice() { --GSelfFreeingRunning; }
};

// The reference the main thread keeps, let go by a call the thread queues to it.
struct TMainReference;

class TSelfFreeingThread : public TThread, public std::enable_shared_from_this<TSelfFreeingThread> {
public:
    TSelfFreeingThread(std::shared_ptr<TMainReference> AHolder, bool AFreeHere)
        : FHolder(std::move(AHolder)), FFreeHere(AFreeHere) {}
    // Runs on whichever thread drops the last reference. On its own thread it must not wait, as a
    // thread can't join itself; elsewhere it has to wait, because the thread may still be using
    // the object.
    ~TSelfFreeingThread() override {
        if (ThreadID() != std::this_thread::get_id())
            WaitFor();
    }

protected:
    void Execute() override;

private:
    // Forms a cycle with the holder's Object, which the queued call breaks by resetting Object.
    std::shared_ptr<TMainReference> FHolder;
    bool FFreeHere;
    std::vector<int> FWork = std::vector<int>(64, 7);
};

struct TMainReference {
    std::shared_ptr<TSelfFreeingThread> Object;
    // Set after the reset, so once it reads true the holder's reference is gone.
    std::atomic<bool> Released{false};
};

void TSelfFreeingThread::Execute() {
    // Constructed when the thread gets here, which counts it as running until its thread-local
    // objects are destroyed.
    thread_local TThreadExitNotice notice;
    auto self = shared_from_this();
    // A local copy, because the member goes away with the object while the loop below still needs
    // the holder.
    auto holder = FHolder;
    TThread::Queue([holder] {
        holder->Object.reset();
        holder->Released = true;
    });
    // Waiting for the main thread to let go makes this thread's own reference the last one: the object is
    // destroyed here, inside Execute, while its thread still runs.
    if (FFreeHere)
        while (!holder->Released)
            std::this_thread::yield();
    // May destroy the object, so no member can be touched from here on.
    self.reset();
}

} // namespace

TEST(Thread, AThreadWhoseObjectIsFreedWhileItRunsTouchesNothingFreed) {
    TBlockingQueue<std::function<void()>> loop(16);
    // The queue plays the part of the main thread's event loop.
    TMainThreadDispatcher::Install([&](std::function<void()> work) { loop.Push(std::move(work)); });
    for (int i = 0; i < 300; ++i) {
        // Every other object is freed on its own thread; the rest by whichever of the two lets go last.
        auto holder = std::make_shared<TMainReference>();
        holder->Object = std::make_shared<TSelfFreeingThread>(holder, i % 2 == 0);
        // Watches the object without keeping it alive.
        std::weak_ptr<TSelfFreeingThread> object = holder->Object;
        object.lock()->Start();
        // The queued call runs only if this thread pops it. The short timeout lets the loop look
        // at Released again.
        while (!holder->Released)
            if (auto work = loop.PopFor(std::chrono::milliseconds(10)))
                (*work)();
        while (!object.expired())
            std::this_thread::yield();
    }
    // The object expires before its thread has left, so the threads get time to finish. The limit
    // turns a stuck thread into a failed check instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (GSelfFreeingRunning > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    // The poster refers to the local queue and must be gone before that is destroyed.
    TMainThreadDispatcher::Uninstall();
    EXPECT_EQ(GSelfFreeingRunning.load(), 0);
}

TEST(Thread, MainThreadAndThreadNumbers) {
    EXPECT_TRUE(TThread::IsMainThread());
    EXPECT_EQ(TThread::MainThreadID(), std::this_thread::get_id());
    EXPECT_EQ(TThread::CurrentThreadNumber(), 1u);
    std::size_t a = 0, b = 0;
    bool main = true;
    std::thread t([&] {
        a = TThread::CurrentThreadNumber();
        b = TThread::CurrentThreadNumber();
        main = TThread::IsMainThread();
    });
    t.join();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, 1u);
    EXPECT_FALSE(main);
}

TEST(Dispatcher, SynchronizeRunsInlineWithoutAPoster) {
    // The check below means nothing if an earlier test left a poster installed.
    ASSERT_FALSE(TMainThreadDispatcher::Installed());
    std::thread::id ranOn;
    std::thread worker([&] { TThread::Synchronize([&] { ranOn = std::this_thread::get_id(); }); });
    // Read before the join, since a joined thread no longer has an id.
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(ranOn, workerId);
}

TEST(Dispatcher, SynchronizeRunsOnTheMainThreadThroughThePoster) {
    TBlockingQueue<std::function<void()>> loop(10);
    TMainThreadDispatcher::Install([&](std::function<void()> work) { loop.Push(std::move(work)); });
    std::thread::id ranOn;
    bool rethrown = false;
    std::thread worker([&] {
        TThread::Synchronize([&] { ranOn = std::this_thread::get_id(); });
        try {
            // The exception is thrown on the main thread and has to come out of Synchronize on the
            // worker.
            TThread::Synchronize([] { throw EConvertError("no main"); });
        } catch (const EConvertError&) {
            rethrown = true;
        }
        // Queued last, so it runs after both synchronized calls and ends the loop below.
        TThread::Queue([&] { loop.Close(); });
    });
    while (auto work = loop.Pop())
        (*work)();
    worker.join();
    TMainThreadDispatcher::Uninstall();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(rethrown);
}

TEST(Dispatcher, PostWithoutAPosterWaitsForProcessPending) {
    std::vector<int> ran;
    std::thread worker([&] {
        TMainThreadDispatcher::Post([&] { ran.push_back(1); });
        TMainThreadDispatcher::Post([&] { ran.push_back(2); });
    });
    worker.join();
    // The posts returned without running anything; the work stays queued, in order, until the main
    // thread asks for it.
    EXPECT_TRUE(ran.empty());
    TMainThreadDispatcher::ProcessPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(Task, RunsWorkAndRethrowsItsException) {
    std::atomic<int> sum{0};
    std::vector<std::shared_ptr<TTask::ITask>> tasks;
    for (int i = 1; i <= 100; ++i)
        tasks.push_back(TTask::Run([&sum, i] { sum += i; }));
    for (auto& t : tasks)
        t->Wait();
    // The sum of 1 to 100 is 100 * 101 / 2.
    EXPECT_EQ(sum.load(), 5050);
    EXPECT_TRUE(tasks.front()->Finished());
    auto failing = TTask::Run([] { throw EInOutError("disco"); });
    EXPECT_THROW(failing->Wait(), EInOutError);
    EXPECT_TRUE(failing->Finished());
}

TEST(Task, NestedWaitsDoNotStarveThePool) {
    std::atomic<int> done{0};
    std::vector<std::shared_ptr<TTask::ITask>> outer;
    // Each outer task holds a pool thread while it waits for an inner one. If waiting tasks took
    // up every thread and no other ran the inner tasks, none could ever finish.
    for (int i = 0; i < 64; ++i)
        outer.push_back(TTask::Run([&done] {
            auto inner = TTask::Run([&done] { ++done; });
            inner->Wait();
            ++done;
        }));
    for (auto& t : outer)
        t->Wait();
    // 64 inner and 64 outer increments.
    EXPECT_EQ(done.load(), 128);
    std::atomic<int> late{0};
    // The returned handles are dropped at once, and the tasks must run all the same.
    for (int i = 0; i < 20; ++i)
        TTask::Run([&late] { ++late; });
    TTask::WaitForIdle();
    EXPECT_EQ(late.load(), 20);
}

TEST(Task, AWaitingTaskDoesNotHoldUpTheEndOfTheProcess) {
    // A consumer that waits for ever (as a log consumer does) must not make the exit hang.
    static auto* never = new TBlockingQueue<int>(1);
    // Nothing is ever pushed, so the task blocks for good. The queue is allocated once and not
    // deleted, so no destructor runs under the waiting task at exit.
    auto task = TTask::Run([] { never->Pop(); });
    EXPECT_FALSE(task->Finished());
}
