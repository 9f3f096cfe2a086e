// Type checks of generic arguments and the search for the classes that implement an interface.
#pragma once
#include <string>
#include <typeindex>
#include <vector>
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Types.h"
#include "Platform.Rtl.Guid.h"

namespace Vantrel::Core {

// A registered class stands for its run-time class type (and its metaclass).
using TRttiClassType = const Platform::Di::TClassInfo*;
using TClassList = std::vector<TRttiClassType>;

// What the type information says of an interface or class type given as a generic argument.
struct TRttiType {
    Platform::Di::TTypeKind Kind;
    std::string QualifiedName;
    std::type_index Type;
    Platform::Rtl::TGUID Guid;          // interfaces only
    TRttiClassType ClassType = nullptr; // classes only
};

// Class methods only. A type counts as interface or class as it was declared to the registry
// (ZUV_DI_INTERFACE, ZUV_DI_CLASS); any other type is a record. The searches walk every registered class, so
// they belong to start-up and first use.
class TReflectionUtils {
public:
    TReflectionUtils() = delete;

    // The classes whose own or inherited interfaces hold the GUID, in registration order; empty when none.
    static TClassList GetListImplementationsType(const Platform::Rtl::TGUID& interfaceGuid);
    // The first of them; null when there is none.
    static TRttiClassType GetImplementationType(const Platform::Rtl::TGUID& interfaceGuid);

    template <class T> static constexpr bool IsInterface() { return Platform::Di::IsInterfaceType<T>; }

    template <class T> static constexpr bool IsClass() { return Platform::Di::IsClassType<T>; }

    template <class T> static void CheckInterface() {
        if constexpr (!IsInterface<T>())
            RaiseNotInterface(Platform::Di::QualifiedNameOf<T>());
    }

    template <class T> static void CheckClass() {
        if constexpr (!IsClass<T>())
            RaiseNotClass(Platform::Di::QualifiedNameOf<T>());
    }

    template <class T> static void CheckType() {
        if constexpr (IsInterface<T>())
            CheckInterface<T>();
        else if constexpr (IsClass<T>())
            CheckClass<T>();
        else
            RaiseNeitherClassNorInterface();
    }

    template <class T> static TRttiType GetRttiType() {
        CheckType<T>();
        if constexpr (IsInterface<T>())
            return GetRttiInterfaceType<T>();
        else
            return TRttiType{Platform::Di::TTypeKind::Class,
                             GetTypeName<T>(),
                             std::type_index(typeid(T)),
                             {},
                             GetRttiClassType<T>()};
    }

    template <class T> static TRttiType GetRttiInterfaceType() {
        if constexpr (IsInterface<T>())
            return TRttiType{Platform::Di::TTypeKind::Interface, Platform::Di::QualifiedNameOf<T>(),
                             std::type_index(typeid(T)), Platform::Di::GuidOf<T>(), nullptr};
        else
            RaiseNotInterface(Platform::Di::QualifiedNameOf<T>());
    }

    // The registered class; ERegistryException when the class was declared but never registered.
    template <class T> static TRttiClassType GetRttiClassType() {
        CheckClass<T>();
        return FindRegistered(std::type_index(typeid(T)), Platform::Di::QualifiedNameOf<T>());
    }

    template <class T> static std::string GetTypeName() {
        CheckType<T>();
        return Platform::Di::QualifiedNameOf<T>();
    }

    template <class T> static Platform::Rtl::TGUID GetGUID() {
        if constexpr (IsInterface<T>())
            return Platform::Di::GuidOf<T>();
        else
            RaiseNotInterface(Platform::Di::QualifiedNameOf<T>());
    }

    template <class T> static TClassList GetImplementations() {
        CheckInterface<T>();
        return GetListImplementationsType(GetGUID<T>());
    }

    template <class T> static std::vector<std::string> GetImplementationNames() {
        CheckInterface<T>();
        std::vector<std::string> names;
        for (TRttiClassType c : GetImplementations<T>())
            names.push_back(c->QualifiedName());
        return names;
    }

    // EVantrelCoreException unless exactly one registered class implements T.
    template <class T> static void CheckSingleImplementation() {
        CheckInterface<T>();
        CheckSingle(GetImplementations<T>(), GetTypeName<T>());
    }

    // The first implementing class; EListError when there is none.
    template <class T> static TRttiClassType GetImplementation() {
        CheckInterface<T>();
        return First(GetImplementations<T>());
    }

    template <class T> static TRttiClassType GetClass() { return GetRttiClassType<T>(); }

private:
    [[noreturn]] static void RaiseNotInterface(const std::string& typeName);
    [[noreturn]] static void RaiseNotClass(const std::string& typeName);
    [[noreturn]] static void RaiseNeitherClassNorInterface();
    static void CheckSingle(const TClassList& classes, const std::string& interfaceName);
    static TRttiClassType First(const TClassList& classes);
    static TRttiClassType FindRegistered(std::type_index type, const std::string& typeName);
};

} // namespace Vantrel::Core
