// The common library's dependency-injection container: registrations of component classes for service types
// under service names, one default per service type, and instances made by the lifetime of each registration
// (a new one per request, one shared, one per thread, or a factory of the caller's).
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Collections.h"
#include "Zof2.Rtti.Helpers.h"

namespace Zof {

ZUV_DECLARE_EXCEPTION(EContainerException, TRtlException)
ZUV_DECLARE_EXCEPTION(ERegistrationException, EContainerException)
ZUV_DECLARE_EXCEPTION(EResolveException, EContainerException)
ZUV_DECLARE_EXCEPTION(EUnsatisfiedConstructorException, EResolveException)
ZUV_DECLARE_EXCEPTION(ECannotResolveTypeExxception, EResolveException)
ZUV_DECLARE_EXCEPTION(EServiceNotFoundExxception, EResolveException)
ZUV_DECLARE_EXCEPTION(ENoDefaultFoundExxception, EResolveException)

class TComponentRegistry;
class TRegistration;

using TArguments = std::vector<TValue>;

// One resolution request.
class IResolverContext {
public:
    virtual ~IResolverContext() = default;
    virtual TRegistration& GetRegistration() = 0;
    virtual const TRttiType& GetTargetType() = 0;
    virtual std::string GetServiceName() = 0;
    // The arguments given with the request; null when none were.
    virtual std::shared_ptr<IList<TValue>> GetArguments() = 0;
};

class TResolverContext : public IResolverContext {
public:
    TResolverContext(TRegistration& registration, const TRttiType& targetType, std::string serviceName,
                     std::shared_ptr<IList<TValue>> arguments)
        : FRegistration(registration), FTargetType(targetType), FServiceName(std::move(serviceName)),
          FArguments(std::move(arguments)) {}
    TRegistration& GetRegistration() override { return FRegistration; }
    const TRttiType& GetTargetType() override { return FTargetType; }
    std::string GetServiceName() override { return FServiceName; }
    std::shared_ptr<IList<TValue>> GetArguments() override { return FArguments; }

private:
    TRegistration& FRegistration;
    const TRttiType& FTargetType;
    std::string FServiceName;
    std::shared_ptr<IList<TValue>> FArguments;
};

// A lifetime: how instances are made.
class IServiceFactory {
public:
    virtual ~IServiceFactory() = default;
    virtual TValue CreateInstance(IResolverContext& context) = 0;
};

// A new instance on every call, through the first declared constructor whose parameter types are exactly
// those of the arguments (the request's when it has any, else those injected at registration).
class TReflectionServiceFactory : public IServiceFactory {
public:
    TValue CreateInstance(IResolverContext& context) override;
};

// One instance for every call, made on the first; the shared pointers decide how long it lives.
class TSingletonServiceFactory : public IServiceFactory {
public:
    TValue CreateInstance(IResolverContext& context) override;

private:
    TValue FInstance;
};

// One instance per thread, kept until the factory goes.
class TSingletonPerThreadServiceFactory : public IServiceFactory {
public:
    TValue CreateInstance(IResolverContext& context) override;

private:
    std::mutex FLock;
    std::map<std::thread::id, std::shared_ptr<TSingletonServiceFactory>> FFactories;
};

class TCustomServiceFactory : public IServiceFactory {
public:
    using TFactory = std::function<TValue(IResolverContext&)>;
    explicit TCustomServiceFactory(TFactory factory) : FFactory(std::move(factory)) {}
    TValue CreateInstance(IResolverContext& context) override { return FFactory(context); }

private:
    TFactory FFactory;
};

// A component type, the services (name -> type) it is registered for, its lifetime and injected arguments.
class TRegistration {
public:
    TRegistration(TComponentRegistry& registry, const TRttiType& componentType)
        : FRegistry(registry), FComponentType(componentType) {}
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;

    const TRttiType& ComponentType() const { return FComponentType; }
    const std::shared_ptr<IServiceFactory>& ServiceFactory() const { return FServiceFactory; }
    const TArguments& Arguments() const { return FArguments; }
    const std::vector<std::pair<std::string, const TRttiType*>>& Services() const { return FServices; }

    // Registers the component for one more service type, under a name or, without one, as that type's
    // default.
    TRegistration& Implements(const TRttiType& serviceType, const std::string& serviceName = "");
    template <class TService> TRegistration& Implements(const std::string& serviceName = "") {
        return Implements(TType::GetType<TService>(), serviceName);
    }
    TRegistration& InjectConstructor(TArguments arguments);
    TRegistration& AsSingleton();
    TRegistration& AsSingletonPerThread();
    TRegistration& AsTransient();
    TRegistration& AsCustom(std::shared_ptr<IServiceFactory> serviceFactory);
    TRegistration& AsCustom(TCustomServiceFactory::TFactory factory) {
        return AsCustom(std::make_shared<TCustomServiceFactory>(std::move(factory)));
    }
    // The default of every service type it serves.
    TRegistration& AsDefault();

private:
    friend class TComponentRegistry;
    TComponentRegistry& FRegistry;
    std::vector<std::pair<std::string, const TRttiType*>> FServices;
    const TRttiType& FComponentType;
    std::shared_ptr<IServiceFactory> FServiceFactory;
    TArguments FArguments;
};

class TComponentRegistry {
public:
    TComponentRegistry() = default;
    TComponentRegistry(const TComponentRegistry&) = delete;
    TComponentRegistry& operator=(const TComponentRegistry&) = delete;

    // A new registration without services, lifetime or arguments, owned by the registry.
    TRegistration& AddRegistration(const TRttiType& componentType);
    // ERegistrationException when the component cannot serve the type or the name (given, or
    // "service@component" when empty) is taken in any letter case. Without a name the registration becomes
    // the type's default.
    void RegisterService(TRegistration& registration, const TRttiType& serviceType,
                         const std::string& serviceName);
    void RegisterDefault(TRegistration& registration, const TRttiType& serviceType);
    bool HasService(const TRttiType& serviceType) const;
    bool HasService(const std::string& serviceName) const;
    bool HasService(const TRttiType& serviceType, const std::string& serviceName) const;
    bool HasDefault(const TRttiType& serviceType) const { return FindDefault(serviceType) != nullptr; }
    // The type's default, else its only registration, else null.
    TRegistration* FindDefault(const TRttiType& serviceType) const;
    TRegistration* FindOne(const std::string& serviceName) const;
    std::size_t RegistrationCount(const TRttiType& serviceType) const;
    void Clear();

private:
    std::vector<std::unique_ptr<TRegistration>> FRegistrations;
    std::unordered_map<const TRttiType*, TRegistration*> FDefaultRegistrations;
    TMultiMap<const TRttiType*, TRegistration*> FUnnamedRegistrations;
    TMultiMap<const TRttiType*, TRegistration*> FServiceTypeMappings;
    std::unordered_map<std::string, TRegistration*, TIgnoreCaseHash, TIgnoreCaseEqual> FServiceNameMappings;
};

// Makes instances under one lock, which the holder may enter again (a constructor may resolve further
// services).
class TResolver {
public:
    explicit TResolver(TComponentRegistry& registry) : FRegistry(registry) {}
    std::shared_ptr<IResolverContext> CreateContext(TRegistration& registration, const TRttiType& targetType,
                                                    const std::string& serviceName,
                                                    std::shared_ptr<IList<TValue>> arguments);
    // EResolveException "Incomplete registration for type: %s" when the registration has no lifetime.
    TValue Resolve(IResolverContext& context);

private:
    TComponentRegistry& FRegistry;
    TCriticalSection FLock;
};

class TContainer {
public:
    TContainer()
        : FRegistry(std::make_unique<TComponentRegistry>()),
          FResolver(std::make_unique<TResolver>(*FRegistry)) {}
    ~TContainer() {
        FResolver.reset();
        FRegistry.reset();
    }
    TContainer(const TContainer&) = delete;
    TContainer& operator=(const TContainer&) = delete;

    TComponentRegistry& Registry() { return *FRegistry; }
    TResolver& Resolver() { return *FResolver; }

    // A transient registration of TComponent for TService (named, or the service's default without a name).
    template <class TService, class TComponent>
    TRegistration& RegisterType(const std::string& serviceName = "") {
        return RegisterType(TType::GetType<TComponent>(), TType::GetType<TService>(), serviceName);
    }
    TRegistration& RegisterType(const TRttiType& componentType, const TRttiType& serviceType,
                                const std::string& serviceName = "");
    // EServiceNotFoundExxception "Service not found: %s" when the name is not registered.
    void RegisterDefault(const std::string& serviceName);
    void Clear() { FRegistry->Clear(); }

    // By type: ECannotResolveTypeExxception when nothing serves it, ENoDefaultFoundExxception when several
    // registrations do and none is the default. By name: EServiceNotFoundExxception for an unknown name.
    TValue Resolve(const TRttiType& serviceType, const TArguments& arguments = {});
    TValue Resolve(const TRttiType& serviceType, const std::string& serviceName,
                   const TArguments& arguments = {});
    template <class TService> std::shared_ptr<TService> Resolve(const TArguments& arguments = {}) {
        return Resolve(TType::GetType<TService>(), arguments).template AsType<std::shared_ptr<TService>>();
    }
    template <class TService>
    std::shared_ptr<TService> Resolve(const std::string& serviceName, const TArguments& arguments = {}) {
        return Resolve(TType::GetType<TService>(), serviceName, arguments)
            .template AsType<std::shared_ptr<TService>>();
    }

private:
    TValue ResolveRegistration(TRegistration& registration, const TRttiType& serviceType,
                               const std::string& serviceName, const TArguments& arguments);

    std::unique_ptr<TComponentRegistry> FRegistry;
    std::unique_ptr<TResolver> FResolver;
};

// The process-wide container of the common library (the desktop resolves through Platform::Di's).
TContainer& GlobalContainer();

} // namespace Zof
