// Registrations, lifetimes and resolution of the common library's container.
#include "Zof2.Container.h"

namespace Zof {

namespace {

// Maps service types and names to component registrations and builds instances on request.
// TContainer finds a registration in the registry, the resolver passes it to the registration's
// service factory, and the factory creates the object or returns one it kept; the container then
// casts the result to the requested service type. The registry owns the registrations, and its
// maps hold plain pointers to them. Registration works in steps: RegisterType adds the component
// as transient, and later calls on the returned reference change lifetime, arguments or services.
bool SameArgumentTypes(const TRttiConstructor& constructor, const TArguments& arguments) {
    if (constructor.ParameterTypes.size() != arguments.size())
        return false;
    // Types must be equal position by position; no conversion or base class is tried.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (constructor.ParameterTypes[i] != arguments[i].ValueType())
            return false;
    return true;
}

} // namespace

TValue TReflectionServiceFactory::CreateInstance(IResolverContext& context) {
    TRegistration& registration = context.GetRegistration();
    const TRttiType& component = registration.ComponentType();
    TArguments arguments = registration.Arguments();
    // Arguments given at the call replace the registered ones as a whole and are not merged with
    // them. An empty list counts as none, so it cannot cancel registered arguments.
    if (auto given = context.GetArguments(); given && given->GetCount() > 0)
        arguments = given->ToArray();
    if (!component.IsClass())
        throw EInvalidCast("Invalid class typecast");
    // The first constructor that matches wins, so the order of Constructors() decides if two have
    // the same parameter types.
    for (const TRttiConstructor& constructor : component.Constructors())
        if (SameArgumentTypes(constructor, arguments))
            return constructor.Invoke(arguments);
    throw EUnsatisfiedConstructorException("Unsatisfied constructor on type: " + component.QualifiedName());
}

TValue TSingletonServiceFactory::CreateInstance(IResolverContext& context) {
    // The arguments matter just for the first call; later calls get the kept instance whatever
    // they pass. There is no lock here: callers rely on the one held in TResolver::Resolve. If
    // creation throws, nothing is kept and the next call tries again.
    if (FInstance.IsEmpty())
        FInstance = TReflectionServiceFactory().CreateInstance(context);
    return FInstance;
}

TValue TSingletonPerThreadServiceFactory::CreateInstance(IResolverContext& context) {
    std::shared_ptr<TSingletonServiceFactory> factory;
    {
        // FLock covers only the lookup of this thread's factory. Its pointer is copied out so that
        // the construction itself runs without this lock.
        std::lock_guard lock(FLock);
        auto& slot = FFactories[std::this_thread::get_id()];
        if (!slot)
            slot = std::make_shared<TSingletonServiceFactory>();
        factory = slot;
    }
    return factory->CreateInstance(context);
}

// ---------------------------------------------------------------------------------------------------------------

TRegistration& TRegistration::Implements(const TRttiType& serviceType, const std::string& serviceName) {
    // Can be called repeatedly to offer one component under several services; they share its
    // factory, and so its singleton if it has one.
    FRegistry.RegisterService(*this, serviceType, serviceName);
    return *this;
}

TRegistration& TRegistration::InjectConstructor(TArguments arguments) {
    FArguments = std::move(arguments);
    return *this;
}

TRegistration& TRegistration::AsSingleton() {
    // The instance lives in the factory, so each registration has its own singleton, even for the
    // same component type. Calling this again installs a new factory without an instance.
    return AsCustom(std::make_shared<TSingletonServiceFactory>());
}

TRegistration& TRegistration::AsSingletonPerThread() {
    return AsCustom(std::make_shared<TSingletonPerThreadServiceFactory>());
}

TRegistration& TRegistration::AsTransient() {
    return AsCustom(std::make_shared<TReflectionServiceFactory>());
}

TRegistration& TRegistration::AsCustom(std::shared_ptr<IServiceFactory> serviceFactory) {
    FServiceFactory = std::move(serviceFactory);
    return *this;
}

TRegistration& TRegistration::AsDefault() {
    // Covers the services registered so far. A named service added afterwards does not become a
    // default by itself.
    for (const auto& [name, type] : FServices)
        FRegistry.RegisterDefault(*this, *type);
    return *this;
}

// ---------------------------------------------------------------------------------------------------------------

TRegistration& TComponentRegistry::AddRegistration(const TRttiType& componentType) {
    // Held by unique_ptr so that the returned reference and the pointers in the maps stay valid
    // when the vector grows.
    FRegistrations.push_back(std::make_unique<TRegistration>(*this, componentType));
    return *FRegistrations.back();
}

void TComponentRegistry::RegisterService(TRegistration& registration, const TRttiType& serviceType,
                                         const std::string& serviceName) {
    const TRttiType& component = registration.ComponentType();
    // An interface as component skips the compatibility check; it cannot be built by reflection,
    // which accepts classes only, so it needs a factory of its own.
    if (!component.IsInterface() && !serviceType.IsAssignableFrom(component))
        throw ERegistrationException("Component type \"" + component.QualifiedName() +
                                     "\" incompatible with service type \"" + serviceType.QualifiedName() +
                                     "\".");
    // A service without a name gets one from both types, such as "IService@TComponent".
    // Registering the same pair twice without a name therefore fails as a duplicate.
    const std::string name =
        serviceName.empty() ? serviceType.QualifiedName() + "@" + component.QualifiedName() : serviceName;
    // Both checks come before the first change, so a refused service leaves the maps as they were.
    if (FServiceNameMappings.contains(name))
        throw ERegistrationException("Duplicate service name found: " + name);
    registration.FServices.emplace_back(name, &serviceType);
    FServiceTypeMappings.Add(&serviceType, &registration);
    FServiceNameMappings.emplace(name, &registration);
    // A registration without a name becomes the default for its type at once and replaces an
    // earlier default. A named one has to be made the default explicitly.
    if (serviceName.empty()) {
        RegisterDefault(registration, serviceType);
        FUnnamedRegistrations.Add(&serviceType, &registration);
    }
}

void TComponentRegistry::RegisterDefault(TRegistration& registration, const TRttiType& serviceType) {
    FDefaultRegistrations[&serviceType] = &registration;
}

bool TComponentRegistry::HasService(const TRttiType& serviceType) const {
    return FServiceTypeMappings.ContainsKey(&serviceType);
}

bool TComponentRegistry::HasService(const std::string& serviceName) const {
    return FServiceNameMappings.contains(serviceName);
}

bool TComponentRegistry::HasService(const TRttiType& serviceType, const std::string& serviceName) const {
    TRegistration* registration = FindOne(serviceName);
    // Asks whether the registration behind the name serves the type, not whether that name was
    // given for it: a component registered as "a" for one service and "b" for another is found for
    // either type under both names.
    return registration && FServiceTypeMappings.Contains(&serviceType, registration);
}

TRegistration* TComponentRegistry::FindDefault(const TRttiType& serviceType) const {
    // An explicit default wins. Failing that, a type with exactly one registration uses it even if
    // it is named; with two named ones there is no default and the result is null.
    if (auto it = FDefaultRegistrations.find(&serviceType); it != FDefaultRegistrations.end())
        return it->second;
    std::shared_ptr<IReadOnlyList<TRegistration*>> registrations;
    if (FServiceTypeMappings.TryGetValues(&serviceType, registrations) && registrations->GetCount() == 1)
        return registrations->First();
    return nullptr;
}

TRegistration* TComponentRegistry::FindOne(const std::string& serviceName) const {
    auto it = FServiceNameMappings.find(serviceName);
    return it == FServiceNameMappings.end() ? nullptr : it->second;
}

std::size_t TComponentRegistry::RegistrationCount(const TRttiType& serviceType) const {
    std::shared_ptr<IReadOnlyList<TRegistration*>> registrations;
    return FServiceTypeMappings.TryGetValues(&serviceType, registrations) ? registrations->GetCount() : 0;
}

void TComponentRegistry::Clear() {
    // The maps hold plain pointers into FRegistrations, so the owners go last. References handed
    // out by AddRegistration are invalid after this.
    FDefaultRegistrations.clear();
    FUnnamedRegistrations.Clear();
    FServiceTypeMappings.Clear();
    FServiceNameMappings.clear();
    FRegistrations.clear();
}

// ---------------------------------------------------------------------------------------------------------------

std::shared_ptr<IResolverContext> TResolver::CreateContext(TRegistration& registration,
                                                           const TRttiType& targetType,
                                                           const std::string& serviceName,
                                                           std::shared_ptr<IList<TValue>> arguments) {
    return std::make_shared<TResolverContext>(registration, targetType, serviceName, std::move(arguments));
}

TValue TResolver::Resolve(IResolverContext& context) {
    // A registration made directly through the registry may not have been given a lifetime yet; it
    // is refused here, before any creation starts.
    const std::shared_ptr<IServiceFactory> factory = context.GetRegistration().ServiceFactory();
    if (!factory)
        throw EResolveException("Incomplete registration for type: " +
                                context.GetRegistration().ComponentType().QualifiedName());
    // Creation through this resolver runs one call at a time, which keeps two threads from both
    // finding a singleton empty and building it twice.
    std::lock_guard lock(FLock);
    return factory->CreateInstance(context);
}

// ---------------------------------------------------------------------------------------------------------------

TRegistration& TContainer::RegisterType(const TRttiType& componentType, const TRttiType& serviceType,
                                        const std::string& serviceName) {
    TRegistration& registration = FRegistry->AddRegistration(componentType);
    // Transient is the starting lifetime, so a registration can be resolved even if the caller
    // sets no other.
    registration.AsTransient();
    registration.Implements(serviceType, serviceName);
    return registration;
}

void TContainer::RegisterDefault(const std::string& serviceName) {
    TRegistration* registration = FRegistry->FindOne(serviceName);
    if (!registration)
        throw EServiceNotFoundExxception("Service not found: " + serviceName);
    // Makes the component the default for all services it has been registered for, not just for
    // the one with this name.
    registration->AsDefault();
}

TValue TContainer::Resolve(const TRttiType& serviceType, const TArguments& arguments) {
    TRegistration* registration = FRegistry->FindDefault(serviceType);
    if (!registration) {
        // Two causes are told apart: the type is known but has several registrations and no
        // default, or it is not registered at all.
        if (FRegistry->HasService(serviceType))
            throw ENoDefaultFoundExxception("No default found for type: " + serviceType.QualifiedName());
        throw ECannotResolveTypeExxception("Cannot resolve type: " + serviceType.QualifiedName());
    }
    return ResolveRegistration(*registration, serviceType, "", arguments);
}

TValue TContainer::Resolve(const TRttiType& serviceType, const std::string& serviceName,
                           const TArguments& arguments) {
    TRegistration* registration = FRegistry->FindOne(serviceName);
    // An unknown name is reported before a known name that does not serve the requested type.
    if (!registration)
        throw EServiceNotFoundExxception("Service not found: " + serviceName);
    if (!FRegistry->HasService(serviceType, serviceName))
        throw ECannotResolveTypeExxception("Cannot resolve type: " + serviceType.QualifiedName());
    return ResolveRegistration(*registration, serviceType, serviceName, arguments);
}

TValue TContainer::ResolveRegistration(TRegistration& registration, const TRttiType& serviceType,
                                       const std::string& serviceName, const TArguments& arguments) {
    std::shared_ptr<IList<TValue>> list;
    // With no arguments the list stays null, and the factory falls back to those registered by
    // InjectConstructor.
    if (!arguments.empty())
        list = std::make_shared<TListWrapper<TValue>>(arguments);
    auto context = FResolver->CreateContext(registration, serviceType, serviceName, list);
    const TValue instance = FResolver->Resolve(*context);
    // Custom factories may return an empty value; that is reported as a failure to resolve instead
    // of reaching the caller.
    if (instance.IsEmpty() || !instance.Type())
        throw ECannotResolveTypeExxception("Cannot resolve type: " + serviceType.QualifiedName());
    // The factory returns the component under its own type, and the cast is done on every call, so
    // one singleton can be served as different service types.
    std::optional<TValue> served = instance.Type()->Upcast(instance, serviceType);
    if (!served)
        throw ECannotResolveTypeExxception("Cannot resolve type: " + serviceType.QualifiedName());
    return *served;
}

TContainer& GlobalContainer() {
    // Built on the first call, which C++ guarantees happens once even if several threads arrive
    // together.
    static TContainer container;
    return container;
}

} // namespace Zof
