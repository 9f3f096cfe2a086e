// The lifetime mapping and the lock of the container registrations.
#include "Vantrel.Core.ContainerManager.h"

namespace Vantrel::Core {

std::mutex& TContainerManager::RegistrationLock() {
    static std::mutex lock;
    return lock;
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

}
