// The lifetime mapping and the lock of the container registrations.
#include "Vantrel.Core.ContainerManager.h"
#include <atomic>

namespace Vantrel::Core {

// Holds the parts of the container registrations that do not depend on the interface type: the one
// mutex that all Register instantiations share, the count of bindings made, and the translation of
// lifetimes.
std::mutex& TContainerManager::RegistrationLock() {
    static std::mutex lock;
    return lock;
}

namespace {
std::atomic<std::uint64_t> BindingCount{0};
}

void TContainerManager::CountBinding() {
    // Relaxed order is enough, since the number publishes no other data.
    BindingCount.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t TContainerManager::BindingsMade() {
    return BindingCount.load(std::memory_order_relaxed);
}

Platform::Di::TLifetime TContainerManager::ToLifetime(TRegistrationLifetimeType lifetime) {
    switch (lifetime) {
    case rmSingleton:
        return Platform::Di::TLifetime::Singleton;
    case rmSingletonPerThread:
        return Platform::Di::TLifetime::SingletonPerThread;
    case rmDefault:
        break;
    }
    return Platform::Di::TLifetime::Transient;
}

} // namespace Vantrel::Core
