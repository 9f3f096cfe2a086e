// The container's registrations, lifetimes and the process-wide instance.
#include "Platform.Di.Container.h"
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

namespace Platform::Di {

namespace {

// Keeps what an interface is bound to and turns a resolve into an instance. A registration is
// added unbuilt, may gain builders for argument tuples, and has to go through Build before
// ResolveErased accepts it. A resolve finds the registration and picks a builder under the
// container's lock, releases that lock, and then lets the lifetime decide whether the builder
// runs. The state is split between two locks: the one in TState covers the registrations, the one
// in a TRegistration covers the instances it keeps.
struct TRegistration {
    std::string ServiceName;
    TLifetime Lifetime = TLifetime::Transient;
    TErasedBuilder Builder;
    // Keyed by the std::tuple type of the decayed arguments, so Resolve<I>(42) looks for
    // std::tuple<int>. Map nodes do not move when others are added, which keeps the builder
    // pointer taken in ResolveErased usable.
    std::map<std::type_index, TErasedBuilder> Constructors;
    bool Built = false;
    // Guards the instances only; held while a single instance is made so that concurrent first resolves
    // make exactly one.
    std::mutex InstanceLock;
    TErasedPtr Single;
    std::unordered_map<std::thread::id, TErasedPtr> PerThread;
};

} // namespace

struct TContainer::TState {
    mutable std::shared_mutex Lock;
    // A TRegistration holds a mutex and cannot be moved; on the heap it keeps its address while
    // the map grows.
    std::unordered_map<std::type_index, std::unique_ptr<TRegistration>> Registrations;
};

TContainer::TContainer() : FState(std::make_unique<TState>()) {}
// Defaulted here and not in the header because deleting FState needs the complete TState.
TContainer::~TContainer() = default;

void TContainer::AddRegistration(std::type_index service, std::string serviceName, TLifetime lifetime,
                                 TErasedBuilder builder) {
    std::unique_lock lock(FState->Lock);
    // Tested before anything is changed, so a refused duplicate leaves the first registration as
    // it was.
    if (FState->Registrations.contains(service))
        throw EContainerException("The interface " + serviceName + " is already registered");
    auto registration = std::make_unique<TRegistration>();
    registration->ServiceName = std::move(serviceName);
    registration->Lifetime = lifetime;
    registration->Builder = std::move(builder);
    FState->Registrations.emplace(service, std::move(registration));
}

void TContainer::RegisterClass(const TClassInfo& implementation, std::type_index service,
                               const std::string& serviceName, TLifetime lifetime) {
    if (!implementation.Implements(service))
        throw EContainerException("Class " + implementation.QualifiedName() + " does not implement " +
                                  serviceName);
    // The lambda captures this address and not a copy, so the class info must outlive the
    // registration.
    const TClassInfo* info = &implementation;
    AddRegistration(service, serviceName, lifetime,
                    [info, service, serviceName](const std::any*) -> TErasedPtr {
                        return info->CreateErased(service, serviceName);
                    });
}

void TContainer::AddConstructor(std::type_index service, std::type_index argsType, TErasedBuilder builder) {
    std::unique_lock lock(FState->Lock);
    // A second builder for the same tuple type replaces the first; at() throws std::out_of_range
    // when the service was never registered.
    FState->Registrations.at(service)->Constructors[argsType] = std::move(builder);
}

void TContainer::Build() {
    std::unique_lock lock(FState->Lock);
    // Makes no instances, only sets the flag. A registration added later starts unbuilt and needs
    // another Build; calling it again for built ones changes nothing.
    for (auto& [service, registration] : FState->Registrations)
        registration->Built = true;
}

bool TContainer::IsRegistered(std::type_index service) const {
    std::shared_lock lock(FState->Lock);
    return FState->Registrations.contains(service);
}

TErasedPtr TContainer::ResolveErased(std::type_index service, const std::string& serviceName,
                                     const std::any* args) {
    TRegistration* registration = nullptr;
    const TErasedBuilder* builder = nullptr;
    {
        std::shared_lock lock(FState->Lock);
        auto found = FState->Registrations.find(service);
        if (found == FState->Registrations.end())
            throw EContainerException("No registration for the interface " + serviceName);
        registration = found->second.get();
        if (!registration->Built)
            throw EContainerException("The interface " + serviceName +
                                      " is registered but the container was not built since");
        if (args) {
            // A miss leaves builder null without failing yet: the error is raised in build(), so a
            // kept instance is still returned for arguments that match no constructor.
            auto ctor = registration->Constructors.find(std::type_index(args->type()));
            if (ctor != registration->Constructors.end())
                builder = &ctor->second;
        } else if (registration->Builder) {
            builder = &registration->Builder;
        }
    }
    // Registrations are never removed, so the pointers stay valid without the container's lock; building
    // without it lets a constructor resolve its own dependencies.
    auto build = [&]() -> TErasedPtr {
        if (!builder)
            throw EContainerException(
                args ? "No constructor of the class registered for " + serviceName + " takes these arguments"
                     : "The class registered for " + serviceName + " has no parameterless constructor");
        TErasedPtr instance = (*builder)(args);
        if (!instance)
            throw EContainerException("The factory for " + serviceName + " returned no instance");
        return instance;
    };
    switch (registration->Lifetime) {
    case TLifetime::Transient:
        return build();
    case TLifetime::Singleton: {
        std::lock_guard lock(registration->InstanceLock);
        // If build() throws, Single stays null and the next resolve tries again.
        if (!registration->Single)
            registration->Single = build();
        return registration->Single;
    }
    case TLifetime::SingletonPerThread: {
        const auto self = std::this_thread::get_id();
        {
            std::lock_guard lock(registration->InstanceLock);
            auto found = registration->PerThread.find(self);
            if (found != registration->PerThread.end())
                return found->second;
        }
        // Only this thread makes its own instance, so it can be made outside the lock.
        TErasedPtr instance = build();
        std::lock_guard lock(registration->InstanceLock);
        registration->PerThread.emplace(self, instance);
        return instance;
    }
    }
    // Reached only when the lifetime holds a value outside the three enumerators.
    throw EContainerException("Unknown lifetime for " + serviceName);
}

TContainer& GlobalContainer() {
    // Made on the first call; C++ guarantees that concurrent first calls initialise it once.
    static TContainer container;
    return container;
}

} // namespace Platform::Di
