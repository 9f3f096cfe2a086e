// Registers the one class that implements an interface in the process container with a chosen lifetime.
#pragma once
#include <cstdint>
#include <mutex>
#include "Platform.Di.Container.h"
#include "Vantrel.Utils.Reflection.h"

namespace Vantrel::Core {

enum TRegistrationLifetimeType { rmSingleton, rmSingletonPerThread, rmDefault };

class TContainerManager {
public:
    TContainerManager() = delete;

    // Binds I to its single implementing class and builds the container; a second call for I does nothing.
    // EVantrelCoreException (before anything is registered) when no class or more than one implements I.
    template <class I> static void Register(TRegistrationLifetimeType lifetime) {
        TReflectionUtils::ValidateSingleImplementation<I>();
        auto& container = Platform::Di::GlobalContainer();
        // Data services register their DAO contracts on first use from any thread; the check and the
        // registration must not interleave, or the second thread would fail on a duplicate.
        std::lock_guard lock(RegistrationLock());
        if (container.IsRegistered<I>())
            return;
        container.RegisterClass<I>(*TReflectionUtils::GetImplementationType<I>(), ToLifetime(lifetime));
        container.Build();
        CountBinding();
    }

    // Binds I as Register does when the container does not know it yet; one the program registered itself is
    // resolved as it stands. A binding is registered a moment before it is built: a caller that finds it
    // registered while another thread makes it waits for it to be built, so that its resolve does not fail.
    template <class I> static void RegisterUnknownType(TRegistrationLifetimeType lifetime) {
        if (!Platform::Di::GlobalContainer().IsRegistered<I>()) {
            Register<I>(lifetime);
            return;
        }
        std::lock_guard lock(RegistrationLock());
    }

    // How many bindings Register has made in this process (a call that found its interface bound makes none).
    static std::uint64_t BindingsMade();

    // The same, under the name the data services and the shell's start-up registrations use. A lifetime
    // outside the three registers with the container's default (a new instance per resolve).
    template <class I> static void RegisterType(TRegistrationLifetimeType lifetime) { Register<I>(lifetime); }

    static void RegisterTypes() {}
    static void RegisterTypesServicesDAOs() {}

private:
    static std::mutex& RegistrationLock();
    static void CountBinding();
    static Platform::Di::TLifetime ToLifetime(TRegistrationLifetimeType lifetime);
};

} // namespace Vantrel::Core
