// The lock handle of the common library over a critical section that the handle does not own.
#pragma once
#include <mutex>

namespace Zof {

// The critical section of the common library: the thread that holds it may enter it again.
using TCriticalSection = std::recursive_mutex;

class ILock {
public:
    virtual ~ILock() = default;
    virtual void UnLock() = 0;
};

// Destroying the handle neither leaves nor frees the section: the caller leaves it with UnLock.
class TSectionLock : public ILock {
public:
    explicit TSectionLock(TCriticalSection& section) : FSection(section) {}
    void Lock() { FSection.lock(); }
    bool TryLock() { return FSection.try_lock(); }
    void UnLock() override { FSection.unlock(); }

private:
    TCriticalSection& FSection;
};

} // namespace Zof
