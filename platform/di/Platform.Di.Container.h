// The dependency-injection container: interfaces bound to classes or factories with their lifetimes.
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Types.h"
#include "Platform.Rtl.Exceptions.h"

namespace Platform::Di {

ZUV_DECLARE_EXCEPTION(EContainerException, TRtlException)

enum class TLifetime {
    Transient,         // a new instance per resolve (the container's default)
    Singleton,         // one instance, made on the first resolve
    SingletonPerThread // one instance per thread, made on that thread's first resolve
};

// Builds one instance as the registered interface. `args` is null, or points at the std::tuple of the
// resolve's arguments, which the builder only reads when it was registered for exactly that tuple type.
using TErasedBuilder = std::function<TErasedPtr(const std::any* args)>;

class TContainer;

// Returned by RegisterType so a registration can name the constructor that resolve arguments go to.
template <class I, class TImpl> class TTypeRegistration {
public:
    TTypeRegistration(TContainer& container, std::type_index service)
        : FContainer(container), FService(service) {}
    // Resolve<I>(a, b, c) builds TImpl(a, b, c) when the arguments decay to exactly Args...
    template <class... Args> TTypeRegistration& WithConstructor();

private:
    TContainer& FContainer;
    std::type_index FService;
};

class TContainer {
public:
    TContainer();
    ~TContainer();
    TContainer(const TContainer&) = delete;
    TContainer& operator=(const TContainer&) = delete;

    // Binds interface I to class TImpl. EContainerException when I already has a registration.
    template <class I, class TImpl>
    TTypeRegistration<I, TImpl> RegisterType(TLifetime lifetime = TLifetime::Transient) {
        static_assert(std::is_base_of_v<I, TImpl>, "the class does not implement the interface");
        TErasedBuilder builder;
        if constexpr (std::is_default_constructible_v<TImpl>)
            builder = [](const std::any*) -> TErasedPtr {
                return std::shared_ptr<I>(std::make_shared<TImpl>());
            };
        AddRegistration(Key<I>(), QualifiedNameOf<I>(), lifetime, std::move(builder));
        return TTypeRegistration<I, TImpl>(*this, Key<I>());
    }

    // Binds interface I to a registered class (found by reflection), built through the class's factory.
    template <class I>
    void RegisterClass(const TClassInfo& implementation, TLifetime lifetime = TLifetime::Transient) {
        if (!implementation.Implements(Key<I>()))
            throw EContainerException("Class " + implementation.QualifiedName() + " does not implement " +
                                      QualifiedNameOf<I>());
        const TClassInfo* info = &implementation;
        AddRegistration(Key<I>(), QualifiedNameOf<I>(), lifetime, [info](const std::any*) -> TErasedPtr {
            return info->CreateErased(Key<I>(), QualifiedNameOf<I>());
        });
    }

    // The erased form, for registrations found by walking the class registry: binds the service type (one of
    // the class's own or inherited interfaces) to the class.
    void RegisterClass(const TClassInfo& implementation, std::type_index service,
                       const std::string& serviceName, TLifetime lifetime = TLifetime::Transient);

    // Binds interface I to a factory; the lifetime decides how often the container calls it.
    template <class I>
    void RegisterFactory(std::function<std::shared_ptr<I>()> factory,
                         TLifetime lifetime = TLifetime::Transient) {
        if (!factory)
            throw EContainerException("Empty factory for " + QualifiedNameOf<I>());
        AddRegistration(Key<I>(), QualifiedNameOf<I>(), lifetime,
                        [factory = std::move(factory)](const std::any*) -> TErasedPtr { return factory(); });
    }

    // Makes the registrations since the last Build resolvable.
    void Build();

    // True once registered, even before Build.
    template <class I> bool IsRegistered() const { return IsRegistered(Key<I>()); }
    bool IsRegistered(std::type_index service) const;

    // The instance for I under its lifetime. Arguments go to the constructor named by WithConstructor and
    // count only when an instance is made: a single instance already made ignores them. EContainerException
    // when I has no built registration, or when no constructor takes the arguments.
    template <class I, class... Args> std::shared_ptr<I> Resolve(Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            return std::static_pointer_cast<I>(ResolveErased(Key<I>(), QualifiedNameOf<I>(), nullptr));
        } else {
            const std::any packed = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...);
            return std::static_pointer_cast<I>(ResolveErased(Key<I>(), QualifiedNameOf<I>(), &packed));
        }
    }

    TErasedPtr ResolveErased(std::type_index service, const std::string& serviceName, const std::any* args);

private:
    template <class I, class TImpl> friend class TTypeRegistration;

    template <class I> static std::type_index Key() { return std::type_index(typeid(I)); }

    void AddRegistration(std::type_index service, std::string serviceName, TLifetime lifetime,
                         TErasedBuilder builder);
    void AddConstructor(std::type_index service, std::type_index argsType, TErasedBuilder builder);

    struct TState;
    std::unique_ptr<TState> FState;
};

template <class I, class TImpl>
template <class... Args>
TTypeRegistration<I, TImpl>& TTypeRegistration<I, TImpl>::WithConstructor() {
    static_assert(std::is_constructible_v<TImpl, const Args&...>, "no such constructor");
    using TArgs = std::tuple<Args...>;
    FContainer.AddConstructor(
        FService, std::type_index(typeid(TArgs)), [](const std::any* args) -> TErasedPtr {
            const TArgs& values = std::any_cast<const TArgs&>(*args);
            return std::shared_ptr<I>(
                std::apply([](const Args&... a) { return std::make_shared<TImpl>(a...); }, values));
        });
    return *this;
}

// The process-wide container the framework and the shell register into and resolve from.
TContainer& GlobalContainer();

} // namespace Platform::Di
