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
// they belong to start-up and first use. Each routine answers to the two names its callers use
// (CheckInterface and CheckIsInterface, CheckSingleImplementation and ValidateSingleImplementation, ...).
class TReflectionUtils {
public:
    TReflectionUtils() = delete;

    // The classes whose own or inherited interfaces hold the GUID, in registration order; empty when none.
    static TClassList GetListImplementationsType(const Platform::Rtl::TGUID& interfaceGuid);
    // The first of them; null when there is none.
    static TRttiClassType GetImplementationType(const Platform::Rtl::TGUID& interfaceGuid);

    template <class T> static constexpr bool IsInterface() { return Platform::Di::IsInterfaceType<T>; }

    template <class T> static constexpr bool IsClass() { return Platform::Di::IsClassType<T>; }

    // Each check names T through GetTypeName, which checks first that T is an interface or a class: a record
    // given where an interface or a class is wanted is refused as neither.
    template <class T> static void CheckIsInterface() {
        if constexpr (!IsInterface<T>())
            RaiseNotInterface(GetTypeName<T>());
    }

    template <class T> static void CheckIsClass() {
        if constexpr (!IsClass<T>())
            RaiseNotClass(GetTypeName<T>());
    }

    template <class T> static void CheckIsClassOrInterface() {
        if constexpr (!IsInterface<T>() && !IsClass<T>())
            RaiseNeitherClassNorInterface();
    }

    template <class T> static void CheckInterface() { CheckIsInterface<T>(); }
    template <class T> static void CheckClass() { CheckIsClass<T>(); }
    template <class T> static void CheckType() { CheckIsClassOrInterface<T>(); }

    template <class T> static TRttiType GetRttiType() {
        CheckIsClassOrInterface<T>();
        if constexpr (IsInterface<T>())
            return GetRttiInterfaceType<T>();
        else
            return TRttiType{Platform::Di::TTypeKind::Class,
                             Platform::Di::QualifiedNameOf<T>(),
                             std::type_index(typeid(T)),
                             {},
                             GetRttiClassType<T>()};
    }

    template <class T> static TRttiType GetRttiInterfaceType() {
        CheckIsInterface<T>();
        return TRttiType{Platform::Di::TTypeKind::Interface, Platform::Di::QualifiedNameOf<T>(),
                         std::type_index(typeid(T)), GuidOfInterface<T>(), nullptr};
    }

    // The registered class; ERegistryException when the class was declared but never registered.
    template <class T> static TRttiClassType GetRttiClassType() {
        CheckIsClass<T>();
        return FindRegistered(std::type_index(typeid(T)), Platform::Di::QualifiedNameOf<T>());
    }

    // The unit and the name ("Vantrel.Persistence.Interfaces.IDAO<Entidades.Zuv.TDam>").
    template <class T> static std::string GetTypeName() {
        CheckIsClassOrInterface<T>();
        return Platform::Di::QualifiedNameOf<T>();
    }
    template <class T> static std::string GetQualifiedName() { return GetTypeName<T>(); }

    template <class T> static Platform::Rtl::TGUID GetGUID() {
        CheckIsInterface<T>();
        return GuidOfInterface<T>();
    }
    template <class T> static Platform::Rtl::TGUID GetInterfaceGUID() { return GetGUID<T>(); }

    template <class T> static TClassList GetListImplementationsType() {
        CheckIsInterface<T>();
        return GetListImplementationsType(GetGUID<T>());
    }
    template <class T> static TClassList GetImplementations() { return GetListImplementationsType<T>(); }

    template <class T> static std::vector<std::string> GetListImplementationsNames() {
        CheckIsInterface<T>();
        std::vector<std::string> names;
        for (TRttiClassType c : GetListImplementationsType<T>())
            names.push_back(c->QualifiedName());
        return names;
    }
    template <class T> static std::vector<std::string> GetListImplementationsName() {
        return GetListImplementationsNames<T>();
    }
    template <class T> static std::vector<std::string> GetImplementationNames() {
        return GetListImplementationsNames<T>();
    }

    // EVantrelCoreException unless exactly one registered class implements T.
    template <class T> static void ValidateSingleImplementation() {
        CheckIsInterface<T>();
        CheckSingle(GetListImplementationsType<T>(), GetTypeName<T>());
    }
    template <class T> static void CheckSingleImplementation() { ValidateSingleImplementation<T>(); }

    // The first implementing class; EListError when there is none.
    template <class T> static TRttiClassType GetImplementationType() {
        CheckIsInterface<T>();
        return First(GetListImplementationsType<T>());
    }
    template <class T> static TRttiClassType GetImplementation() { return GetImplementationType<T>(); }

    template <class T> static TRttiClassType GetClass() { return GetRttiClassType<T>(); }

private:
    [[noreturn]] static void RaiseNotInterface(const std::string& typeName);
    [[noreturn]] static void RaiseNotClass(const std::string& typeName);
    [[noreturn]] static void RaiseNeitherClassNorInterface();
    static void CheckSingle(const TClassList& classes, const std::string& interfaceName);
    static TRttiClassType First(const TClassList& classes);
    static TRttiClassType FindRegistered(std::type_index type, const std::string& typeName);
    // Only reached for interfaces: the checks before it refuse any other type at run time.
    template <class T> static Platform::Rtl::TGUID GuidOfInterface() {
        if constexpr (IsInterface<T>())
            return Platform::Di::GuidOf<T>();
        else
            return {};
    }
};

} // namespace Vantrel::Core
