// The run-time type support of the common library's container: types declared once in code (classes with
// their parent, interfaces and constructors; interfaces with their GUID and parents), run-time values, and
// the assignability rule between types. C++ has no walk over a class's members, so each type the container
// builds or serves is declared at start-up with TType::DeclareClass / TType::DeclareInterface.
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>
#include "Platform.Rtl.Exceptions.h"

namespace Zof {

class TRttiType;

// A run-time value with its declared type. Objects travel as std::shared_ptr<T>, whose type is T's.
class TValue {
public:
    TValue() = default;

    template <class T> static TValue From(T value);
    static TValue From(const char* text);

    bool IsEmpty() const { return !FData.has_value(); }
    // The type of the held C++ value (std::shared_ptr<T> for objects).
    std::type_index ValueType() const { return std::type_index(FData.type()); }
    // The declared type, null for an empty value.
    const TRttiType* Type() const { return FType; }
    // EInvalidCast when the value does not hold exactly a T.
    template <class T> T AsType() const;
    const std::any& Data() const { return FData; }

private:
    std::any FData;
    const TRttiType* FType = nullptr;
};

enum class TRttiTypeKind { Other, Class, Interface };

// One constructor: the exact C++ types of its parameters and how to call it.
struct TRttiConstructor {
    std::vector<std::type_index> ParameterTypes;
    std::function<TValue(const std::vector<TValue>&)> Invoke;
};

class TRttiType {
public:
    const std::string& QualifiedName() const { return FQualifiedName; }
    TRttiTypeKind Kind() const { return FKind; }
    bool IsClass() const { return FKind == TRttiTypeKind::Class; }
    bool IsInterface() const { return FKind == TRttiTypeKind::Interface; }
    // Braced GUID text of an interface, empty when it has none.
    const std::string& Guid() const { return FGuid; }
    const TRttiType* Parent() const { return FParent; }
    // Own constructors in declaration order, then the parameterless one of a default-constructible class.
    const std::vector<TRttiConstructor>& Constructors() const { return FConstructors; }

    bool InheritsFrom(const TRttiType& other) const;
    // Whether a value of the given type may serve where this type is asked for: the same type; a class that
    // inherits from this class; a class that implements an interface with this interface's GUID; an interface
    // with this GUID or one that has this interface among its ancestors.
    bool IsAssignableFrom(const TRttiType& given) const;
    // The value (which holds this type) seen as target, or nothing when it cannot be.
    std::optional<TValue> Upcast(const TValue& value, const TRttiType& target) const;

private:
    friend class TType;
    template <class T> friend class TTypeDeclaration;
    using TCaster = std::function<TValue(const TValue&)>;
    struct TLink {
        const TRttiType* Type;
        TCaster Cast;
    };

    TRttiType(std::string name, TRttiTypeKind kind, std::type_index type)
        : FQualifiedName(std::move(name)), FKind(kind), FType(type) {}
    bool HasInterface(const TRttiType& target, bool byGuid) const;

    std::string FQualifiedName;
    TRttiTypeKind FKind;
    std::type_index FType;
    std::string FGuid;
    const TRttiType* FParent = nullptr;
    TCaster FToParent;
    std::vector<TLink> FInterfaces; // a class's own interfaces; an interface's parents
    std::vector<TRttiConstructor> FConstructors;
};

// Completes a declaration: .Inherits<TBase>(), .Implements<I...>(), .Constructor<Args...>(),
// .Extends<IParent>().
template <class T> class TTypeDeclaration {
public:
    explicit TTypeDeclaration(TRttiType& type) : FType(type) {}

    template <class TBase> TTypeDeclaration& Inherits();
    template <class... I> TTypeDeclaration& Implements();
    template <class... Args> TTypeDeclaration& Constructor();
    template <class... IParent> TTypeDeclaration& Extends();

private:
    template <class I> void AddInterface();
    template <class IParent> void AddParent();

    TRttiType& FType;
};

// The process-wide run-time type context.
class TType {
public:
    TType() = delete;

    // ERttiException when T is declared already.
    template <class T> static TTypeDeclaration<T> DeclareClass(const std::string& qualifiedName) {
        static_assert(std::is_class_v<T>, "a class type");
        TRttiType& type = Add(typeid(T), qualifiedName, TRttiTypeKind::Class, "");
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            AddDefaultConstructor(
                type, [](const std::vector<TValue>&) { return TValue::From(std::make_shared<T>()); });
        return TTypeDeclaration<T>(type);
    }
    template <class I>
    static TTypeDeclaration<I> DeclareInterface(const std::string& qualifiedName,
                                                const std::string& guid = "") {
        static_assert(std::is_polymorphic_v<I>, "an interface is a class with virtual functions");
        return TTypeDeclaration<I>(Add(typeid(I), qualifiedName, TRttiTypeKind::Interface, guid));
    }

    // The declared type, or a plain type named after the C++ type when T was never declared.
    template <class T> static const TRttiType& GetType() { return GetType(typeid(T)); }
    static const TRttiType& GetType(const std::type_info& type);
    // Null when the type was never declared.
    static const TRttiType* Find(std::type_index type);

private:
    template <class T> friend class TTypeDeclaration;
    static TRttiType& Add(const std::type_info& type, const std::string& name, TRttiTypeKind kind,
                          const std::string& guid);
    static void AddDefaultConstructor(TRttiType& type,
                                      std::function<TValue(const std::vector<TValue>&)> invoke);
    static TRttiType& Declared(const std::type_info& type, const char* role);
};

using TRtlException = Platform::Rtl::Exception;
ZUV_DECLARE_EXCEPTION(ERttiException, TRtlException)

namespace Detail {
[[noreturn]] void RaiseInvalidCast();
template <class T> struct TSharedPointee {
    using Type = T; // a plain value is its own type
};
template <class T> struct TSharedPointee<std::shared_ptr<T>> {
    using Type = T; // an object is of its pointee's type
};
} // namespace Detail

template <class T> TValue TValue::From(T value) {
    TValue result;
    result.FType = &TType::GetType<typename Detail::TSharedPointee<T>::Type>();
    result.FData = std::move(value);
    return result;
}

inline TValue TValue::From(const char* text) {
    return From(std::string(text));
}

template <class T> T TValue::AsType() const {
    if (const T* value = std::any_cast<T>(&FData))
        return *value;
    Detail::RaiseInvalidCast();
}

template <class T> template <class TBase> TTypeDeclaration<T>& TTypeDeclaration<T>::Inherits() {
    static_assert(std::is_base_of_v<TBase, T>, "the class does not derive from that base");
    FType.FParent = &TType::Declared(typeid(TBase), "base class");
    FType.FToParent = [](const TValue& value) {
        return TValue::From(std::shared_ptr<TBase>(value.AsType<std::shared_ptr<T>>()));
    };
    return *this;
}

template <class T> template <class... I> TTypeDeclaration<T>& TTypeDeclaration<T>::Implements() {
    (AddInterface<I>(), ...);
    return *this;
}

template <class T> template <class I> void TTypeDeclaration<T>::AddInterface() {
    static_assert(std::is_base_of_v<I, T>, "the class does not derive from the interface");
    FType.FInterfaces.push_back(
        TRttiType::TLink{&TType::Declared(typeid(I), "interface"), [](const TValue& value) {
                             return TValue::From(std::shared_ptr<I>(value.AsType<std::shared_ptr<T>>()));
                         }});
}

template <class T> template <class... IParent> TTypeDeclaration<T>& TTypeDeclaration<T>::Extends() {
    (AddParent<IParent>(), ...);
    return *this;
}

template <class T> template <class IParent> void TTypeDeclaration<T>::AddParent() {
    static_assert(std::is_base_of_v<IParent, T>, "the interface does not derive from that parent");
    FType.FInterfaces.push_back(TRttiType::TLink{
        &TType::Declared(typeid(IParent), "parent interface"), [](const TValue& value) {
            return TValue::From(std::shared_ptr<IParent>(value.AsType<std::shared_ptr<T>>()));
        }});
}

template <class T> template <class... Args> TTypeDeclaration<T>& TTypeDeclaration<T>::Constructor() {
    static_assert(std::is_constructible_v<T, Args...>, "no such constructor");
    TRttiConstructor constructor{{std::type_index(typeid(Args))...}, [](const std::vector<TValue>& args) {
                                     return [&]<std::size_t... N>(std::index_sequence<N...>) {
                                         return TValue::From(std::make_shared<T>(args[N].AsType<Args>()...));
                                     }
                                     (std::index_sequence_for<Args...>{});
                                 }};
    // Own constructors come before the parameterless one that every class has.
    auto& list = FType.FConstructors;
    auto at = list.end();
    if (!list.empty() && list.back().ParameterTypes.empty() && sizeof...(Args) > 0)
        at = list.end() - 1;
    list.insert(at, std::move(constructor));
    return *this;
}

} // namespace Zof
