// How a type is declared to the registry and the container: interface (with its GUID), class or record.
#pragma once
#include <string>
#include <typeinfo>
#include "Platform.Rtl.Guid.h"

namespace Platform::Di {

enum class TTypeKind { Record, Interface, Class };

// C++ cannot tell an interface from a class, so each type says what it is by specialising TTypeDecl (the
// macros below do it). An undeclared type counts as a record. A declaration carries:
//   Kind, QualifiedName() ("Unit.TName"), and for interfaces GuidText (the braced 38-character form).
// Template interfaces (one GUID for every argument) specialise TTypeDecl partially by hand.
template <class T> struct TTypeDecl { static constexpr TTypeKind Kind = TTypeKind::Record; };

// The demangled C++ name, for types that were never declared with a qualified name.
std::string DemangledName(const std::type_info& type);

template <class T>
concept CHasQualifiedName = requires {
    { TTypeDecl<T>::QualifiedName() } -> std::convertible_to<std::string>;
};

template <class T> constexpr TTypeKind KindOf() {
    return TTypeDecl<T>::Kind;
}

template <class T> constexpr bool IsInterfaceType = TTypeDecl<T>::Kind == TTypeKind::Interface;

template <class T> constexpr bool IsClassType = TTypeDecl<T>::Kind == TTypeKind::Class;

template <class T> std::string QualifiedNameOf() {
    if constexpr (CHasQualifiedName<T>)
        return TTypeDecl<T>::QualifiedName();
    else
        return DemangledName(typeid(T));
}

// The declared GUID, read once per interface type.
template <class T>
requires IsInterfaceType<T>
const Platform::Rtl::TGUID& GuidOf() {
    static const Platform::Rtl::TGUID guid = Platform::Rtl::StringToGUID(TTypeDecl<T>::GuidText);
    return guid;
}

} // namespace Platform::Di

// Declarations are specialisations, so these macros must be used at global scope, after the type is declared.
#define ZUV_DI_INTERFACE(Type, Name, Guid)                                                                   \
    template <> struct Platform::Di::TTypeDecl<Type> {                                                       \
        static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Interface;              \
        static std::string QualifiedName() { return Name; }                                                  \
        static constexpr const char* GuidText = Guid;                                                        \
    };

#define ZUV_DI_CLASS(Type, Name)                                                                             \
    template <> struct Platform::Di::TTypeDecl<Type> {                                                       \
        static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Class;                  \
        static std::string QualifiedName() { return Name; }                                                  \
    };

#define ZUV_DI_RECORD(Type, Name)                                                                            \
    template <> struct Platform::Di::TTypeDecl<Type> {                                                       \
        static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Record;                 \
        static std::string QualifiedName() { return Name; }                                                  \
    };
