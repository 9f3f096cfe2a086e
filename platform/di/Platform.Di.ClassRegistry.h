// The explicit class registry: what the system finds by walking all class types, declared by each module.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>
#include "Platform.Di.Types.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Di {

// The declaring macro inherits constructors by the base's own name, which must therefore be unqualified.
using TRtlException = Platform::Rtl::Exception;
ZUV_DECLARE_EXCEPTION(ERegistryException, TRtlException)

class TClassRegistry;

// Objects leave the registry type-erased; each pointer points at the exact type its step says.
using TErasedPtr = std::shared_ptr<void>;

// One interface a class implements itself.
struct TInterfaceEntry {
    Platform::Rtl::TGUID Guid;
    std::type_index Type;
    std::string QualifiedName;
    std::function<TErasedPtr(const TErasedPtr&)> FromClass; // class pointer -> interface pointer
};

// One registered class: the stand-in for its run-time type information.
class TClassInfo {
public:
    const std::string& QualifiedName() const { return FQualifiedName; }
    std::type_index Type() const { return FType; }
    const TClassInfo* Parent() const { return FParent; }
    bool InheritsFrom(const TClassInfo& other) const; // itself or an ancestor
    bool CanCreate() const { return static_cast<bool>(FFactory); }

    // Own and inherited interfaces, nearest class first.
    std::vector<const TInterfaceEntry*> Interfaces() const;
    bool Implements(const Platform::Rtl::TGUID& guid) const;
    bool Implements(std::type_index interfaceType) const;

    // Attributes in the order they were given; Null when absent.
    const std::vector<std::pair<std::string, Platform::Rtl::TValue>>& Attributes() const {
        return FAttributes;
    }
    bool HasAttribute(const std::string& name) const;
    Platform::Rtl::TValue Attribute(const std::string& name) const;

    // A new instance handed out as interface I (an own or inherited interface). ERegistryException when the
    // class has no factory or does not implement I.
    template <class I> std::shared_ptr<I> CreateAs() const {
        return std::static_pointer_cast<I>(CreateErased(std::type_index(typeid(I)), QualifiedNameOf<I>()));
    }
    // The erased form: a pointer to the interface with that type.
    TErasedPtr CreateErased(std::type_index interfaceType, const std::string& interfaceName) const;

private:
    friend class TClassRegistry;
    template <class T> friend class TClassRegistration;
    TClassInfo(std::string name, std::type_index type) : FQualifiedName(std::move(name)), FType(type) {}

    std::string FQualifiedName;
    std::type_index FType;
    const TClassInfo* FParent = nullptr;
    std::function<TErasedPtr(const TErasedPtr&)> FToParent; // class pointer -> parent class pointer
    std::function<TErasedPtr()> FFactory;                   // a new instance, as a class pointer
    std::vector<TInterfaceEntry> FInterfaces;
    std::vector<std::pair<std::string, Platform::Rtl::TValue>> FAttributes;
};

// Fills one entry while its module registers it: registry.Add<TClass>().Inherits<TBase>().Implements<I1,
// I2>() .Attribute("Version", 3). A class without a public parameterless constructor gets Factory(...) or
// none.
template <class T> class TClassRegistration {
public:
    TClassRegistration(TClassRegistry& registry, TClassInfo& info) : FRegistry(registry), FInfo(info) {}

    template <class TBase> TClassRegistration& Inherits();

    template <class... I> TClassRegistration& Implements() {
        auto lock = Lock();
        (AddInterface<I>(), ...);
        return *this;
    }

    TClassRegistration& Attribute(std::string name, Platform::Rtl::TValue value);

    TClassRegistration& Factory(std::function<std::shared_ptr<T>()> factory) {
        if (!factory)
            throw ERegistryException("Empty factory for class " + FInfo.QualifiedName());
        auto lock = Lock();
        FInfo.FFactory = [factory = std::move(factory)]() -> TErasedPtr { return factory(); };
        return *this;
    }

    const TClassInfo& Info() const { return FInfo; }

private:
    // Entries are completed after Add returned, while other threads may already query the registry.
    std::unique_lock<std::shared_mutex> Lock();

    template <class I> void AddInterface() {
        static_assert(IsInterfaceType<I>, "declare the interface with ZUV_DI_INTERFACE");
        static_assert(std::is_base_of_v<I, T>, "the class does not derive from the interface");
        FInfo.FInterfaces.push_back(
            TInterfaceEntry{GuidOf<I>(), std::type_index(typeid(I)), QualifiedNameOf<I>(),
                            [](const TErasedPtr& object) -> TErasedPtr {
                                return std::shared_ptr<I>(std::static_pointer_cast<T>(object));
                            }});
    }

    TClassRegistry& FRegistry;
    TClassInfo& FInfo;
};

class TClassRegistry {
public:
    TClassRegistry() = default;
    TClassRegistry(const TClassRegistry&) = delete;
    TClassRegistry& operator=(const TClassRegistry&) = delete;

    // Registers class T (declared with ZUV_DI_CLASS). ERegistryException when T is already registered.
    template <class T> TClassRegistration<T> Add() {
        static_assert(IsClassType<T>, "declare the class with ZUV_DI_CLASS");
        TClassInfo& info = AddEntry(QualifiedNameOf<T>(), std::type_index(typeid(T)));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.FFactory = []() -> TErasedPtr { return std::make_shared<T>(); };
        return TClassRegistration<T>(*this, info);
    }

    // All classes in registration order (the enumeration order of every query).
    std::vector<const TClassInfo*> Classes() const;
    const TClassInfo* Find(std::type_index type) const;
    const TClassInfo* Find(const std::string& qualifiedName) const;
    template <class T> const TClassInfo* Find() const { return Find(std::type_index(typeid(T))); }

    // Classes whose own or inherited interfaces hold the GUID (every IDAO<T> shares one, so this cannot tell
    // them apart); the type form matches the exact interface type.
    std::vector<const TClassInfo*> Implementing(const Platform::Rtl::TGUID& guid) const;
    std::vector<const TClassInfo*> Implementing(std::type_index interfaceType) const;
    // The one implementing class; ERegistryException when there is none or more than one.
    const TClassInfo& SingleImplementation(const Platform::Rtl::TGUID& guid) const;
    std::vector<const TClassInfo*> DirectSubclasses(const TClassInfo& parent) const;

private:
    template <class T> friend class TClassRegistration;
    TClassInfo& AddEntry(std::string name, std::type_index type);
    const TClassInfo* FindLocked(std::type_index type) const;

    mutable std::shared_mutex FLock;
    std::deque<TClassInfo> FClasses; // deque: entries keep their address as the registry grows
};

// The process-wide registry that the program's registration functions fill.
TClassRegistry& ClassRegistry();

template <class T> template <class TBase> TClassRegistration<T>& TClassRegistration<T>::Inherits() {
    static_assert(IsClassType<TBase>, "declare the base class with ZUV_DI_CLASS");
    static_assert(std::is_base_of_v<TBase, T>, "the class does not derive from that base");
    auto lock = Lock();
    const TClassInfo* parent = FRegistry.FindLocked(std::type_index(typeid(TBase)));
    if (!parent)
        throw ERegistryException("Base class " + QualifiedNameOf<TBase>() + " of " + FInfo.QualifiedName() +
                                 " must be registered before it");
    FInfo.FParent = parent;
    FInfo.FToParent = [](const TErasedPtr& object) -> TErasedPtr {
        return std::shared_ptr<TBase>(std::static_pointer_cast<T>(object));
    };
    return *this;
}

template <class T> std::unique_lock<std::shared_mutex> TClassRegistration<T>::Lock() {
    return std::unique_lock<std::shared_mutex>(FRegistry.FLock);
}

template <class T>
TClassRegistration<T>& TClassRegistration<T>::Attribute(std::string name, Platform::Rtl::TValue value) {
    auto lock = Lock();
    FInfo.FAttributes.emplace_back(std::move(name), std::move(value));
    return *this;
}

} // namespace Platform::Di

// Static libraries drop object files nobody references, so a static initialiser could never register
// anything. Each module instead defines one registration function with this macro, declares it in a header
// (void Name();) and the program calls it at start; it fills ClassRegistry() once, however often it is
// called.
#define ZUV_DI_REGISTRATION_FUNCTION(Name)                                                                   \
    static void Name##Body(::Platform::Di::TClassRegistry& registry);                                        \
    void Name() {                                                                                            \
        static std::once_flag once;                                                                          \
        std::call_once(once, [] { Name##Body(::Platform::Di::ClassRegistry()); });                           \
    }                                                                                                        \
    static void Name##Body([[maybe_unused]] ::Platform::Di::TClassRegistry& registry)
