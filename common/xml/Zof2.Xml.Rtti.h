// The type information of the XML mapping. C++ has no walk over a class's fields, so each mapped class is
// declared once in code, in its module's registration function: its qualified name, its base, its annotations
// and its instance fields in declaration order, each with its own annotations. The reading handlers and the
// serializer reach fields through it by name and kind, and create instances through the class's parameterless
// constructor.
//
//   TXmlRtti::DeclareClass<TPessoa>("Cadastro.TPessoa")
//       .Attribute(XmlRootAttribute("Pessoa"))
//       .Field<&TPessoa::FNome>("FNome", XmlAttributeAttribute("nome"))
//       .Field<&TPessoa::FItens>("FItens", XmlElementAttribute("Item"));
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Rtti.h"
#include "Zof2.Types.DateTimeOffset.h"

namespace Zof::Xml {

using Platform::Rtl::TDateTime;
using Zof::DateTimeOffset;
// A member that may be absent: written and read only when it has a value.
template <class T> using Nullable = std::optional<T>;
using TBytes = std::vector<std::uint8_t>;

class TXElement;

ZUV_DECLARE_EXCEPTION(EXmlRttiException, Platform::Rtl::Exception)

// The root of mapped classes: the mapping creates, owns and frees instances through it.
class TObject {
public:
    virtual ~TObject() = default;
};

// The base of every annotation.
class TCustomAttribute {
public:
    virtual ~TCustomAttribute() = default;
};
using TCustomAttributes = std::vector<std::shared_ptr<const TCustomAttribute>>;

// The first annotation of class A (or derived from it), null when there is none.
template <class A> const A* FindCustomAttribute(const TCustomAttributes& attributes) {
    for (const auto& a : attributes)
        if (const A* found = dynamic_cast<const A*>(a.get()))
            return found;
    return nullptr;
}

// What a member (or a value handed to a builder) holds.
enum class TXmlTypeKind : std::uint8_t {
    String,
    Integer,
    Int64,
    Double,
    Boolean,
    Date,
    DateTime,
    Time,
    Bytes,
    DateTimeOffset,
    Object,
    List,
    Node
};
const char* XmlTypeKindName(TXmlTypeKind kind);

// A simple value; empty (monostate) for an optional member without a value. Date, DateTime and Time all hold
// a TDateTime.
using TXmlValue = std::variant<std::monostate, std::string, int, std::int64_t, double, bool, TDateTime,
                               TBytes, DateTimeOffset>;

class TXmlRttiType;

// The declared type of a member or of a builder's value.
struct TXmlMemberType {
    TXmlTypeKind Kind = TXmlTypeKind::String;
    bool IsNullable = false;
    // Lists: what each item is (Object, String or Node).
    TXmlTypeKind ItemKind = TXmlTypeKind::String;
    // Object and lists of objects: the declared class (of the items).
    std::type_index ClassIndex = typeid(void);

    bool IsClass() const { return Kind == TXmlTypeKind::Object; }
    bool IsList() const { return Kind == TXmlTypeKind::List; }
    // The declared class of an object member or of a list's items; EXmlRttiException when it was never
    // declared.
    const TXmlRttiType& Class() const;
    static TXmlMemberType Simple(TXmlTypeKind kind, bool nullable = false) {
        return {kind, nullable, kind, typeid(void)};
    }
    static TXmlMemberType OfClass(const TXmlRttiType& type);
};

// Typed access to one field of instances; each operation raises EXmlRttiException when the member does not
// hold that kind of content.
class TXmlMemberAccess {
public:
    virtual ~TXmlMemberAccess() = default;
    virtual TXmlValue GetValue(const TObject& instance) const;
    virtual void SetValue(TObject& instance, TXmlValue value) const;
    virtual TObject* GetObject(const TObject& instance) const;
    // Takes ownership; the previous object is freed.
    virtual void SetObject(TObject& instance, std::unique_ptr<TObject> value) const;
    virtual TXElement* GetNode(const TObject& instance) const;
    virtual void SetNode(TObject& instance, std::unique_ptr<TXElement> value) const;
    virtual int Count(const TObject& instance) const;
    virtual TObject* ItemObject(const TObject& instance, int index) const;
    virtual TXmlValue ItemValue(const TObject& instance, int index) const;
    virtual TXElement* ItemNode(const TObject& instance, int index) const;
    virtual void AddObject(TObject& instance, std::unique_ptr<TObject> item) const;
    virtual void AddValue(TObject& instance, TXmlValue item) const;
    virtual void AddNode(TObject& instance, std::unique_ptr<TXElement> item) const;

protected:
    [[noreturn]] void Unsupported(const char* operation) const;
};

class TXmlRttiField {
public:
    TXmlRttiField(const TXmlRttiType* owner, std::string name, TXmlMemberType type,
                  std::shared_ptr<const TXmlMemberAccess> access, TCustomAttributes attributes)
        : FOwner(owner), FName(std::move(name)), FType(type), FAccess(std::move(access)),
          FAttributes(std::move(attributes)) {}
    // The field's own name, "F" included.
    const std::string& Name() const { return FName; }
    const TXmlMemberType& Type() const { return FType; }
    const TXmlRttiType& Owner() const { return *FOwner; }
    const TCustomAttributes& Attributes() const { return FAttributes; }
    template <class A> const A* GetAttribute() const { return FindCustomAttribute<A>(FAttributes); }
    template <class A> bool HasAttribute() const { return GetAttribute<A>() != nullptr; }
    // The instance must be of the owner class or derive from it.
    const TXmlMemberAccess& Access() const { return *FAccess; }

private:
    const TXmlRttiType* FOwner;
    std::string FName;
    TXmlMemberType FType;
    std::shared_ptr<const TXmlMemberAccess> FAccess;
    TCustomAttributes FAttributes;
};

class TXmlRttiType {
public:
    TXmlRttiType(const TXmlRttiType&) = delete;
    TXmlRttiType& operator=(const TXmlRttiType&) = delete;
    // "Unit.TName" as declared; Name() is the part after the last dot.
    const std::string& QualifiedName() const { return FQualifiedName; }
    std::string Name() const;
    std::type_index TypeIndex() const { return FType; }
    const TXmlRttiType* Parent() const { return FParent; }
    const TCustomAttributes& Attributes() const { return FAttributes; }
    template <class A> const A* GetAttribute() const { return FindCustomAttribute<A>(FAttributes); }
    template <class A> bool HasAttribute() const { return GetAttribute<A>() != nullptr; }
    // This level's fields in declaration order.
    const std::vector<TXmlRttiField>& DeclaredFields() const { return FFields; }
    // Every field: this level's first, then each ancestor's, as the platform's type information lists them.
    std::vector<const TXmlRttiField*> GetFields() const;
    // The first field of that name in GetFields order, null when none.
    const TXmlRttiField* GetField(const std::string& name) const;
    // The type itself or one of its ancestors.
    bool InheritsFrom(const TXmlRttiType& other) const;
    bool CanCreate() const { return static_cast<bool>(FCreate); }
    // A new instance through the parameterless constructor; EXmlRttiException for a class without one.
    std::unique_ptr<TObject> CreateInstance() const;

private:
    friend class TXmlRtti;
    template <class C> friend class TXmlClassDeclaration;
    TXmlRttiType(std::string name, std::type_index type) : FQualifiedName(std::move(name)), FType(type) {}
    std::string FQualifiedName;
    std::type_index FType;
    const TXmlRttiType* FParent = nullptr;
    TCustomAttributes FAttributes;
    std::vector<TXmlRttiField> FFields;
    std::unique_ptr<TObject> (*FCreate)() = nullptr;
};

namespace Detail {

template <class T> struct TIsUniquePtr : std::false_type {};
template <class T> struct TIsUniquePtr<std::unique_ptr<T>> : std::true_type { using Type = T; };
template <class T> struct TIsOptional : std::false_type {};
template <class T> struct TIsOptional<std::optional<T>> : std::true_type { using Type = T; };
template <class T> struct TIsVector : std::false_type { using Type = void; };
template <class T> struct TIsVector<std::vector<T>> : std::true_type { using Type = T; };

template <class T> constexpr TXmlTypeKind SimpleKind() {
    if constexpr (std::is_same_v<T, std::string>)
        return TXmlTypeKind::String;
    else if constexpr (std::is_same_v<T, int>)
        return TXmlTypeKind::Integer;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return TXmlTypeKind::Int64;
    else if constexpr (std::is_same_v<T, double>)
        return TXmlTypeKind::Double;
    else if constexpr (std::is_same_v<T, bool>)
        return TXmlTypeKind::Boolean;
    else if constexpr (std::is_same_v<T, TDateTime>)
        return TXmlTypeKind::DateTime;
    else if constexpr (std::is_same_v<T, TBytes>)
        return TXmlTypeKind::Bytes;
    else if constexpr (std::is_same_v<T, DateTimeOffset>)
        return TXmlTypeKind::DateTimeOffset;
    else
        static_assert(sizeof(T) == 0, "a member type the XML mapping does not know");
}

// Access to a member of type M, reached through a function that finds it in an instance.
template <class M> class TMemberAccess final : public TXmlMemberAccess {
public:
    using TGetter = M& (*)(TObject&);
    explicit TMemberAccess(TGetter getter) : FGetter(getter) {}

    TXmlValue GetValue(const TObject& instance) const override {
        if constexpr (TIsOptional<M>::value) {
            const M& member = Member(instance);
            return member ? TXmlValue(*member) : TXmlValue();
        } else if constexpr (IsSimple()) {
            return TXmlValue(Member(instance));
        } else {
            Unsupported("GetValue");
        }
    }
    void SetValue(TObject& instance, TXmlValue value) const override {
        if constexpr (TIsOptional<M>::value) {
            using V = typename TIsOptional<M>::Type;
            if (std::holds_alternative<std::monostate>(value))
                Member(instance).reset();
            else
                Member(instance) = Take<V>(value);
        } else if constexpr (IsSimple()) {
            Member(instance) = Take<M>(value);
        } else {
            Unsupported("SetValue");
        }
    }
    TObject* GetObject(const TObject& instance) const override {
        if constexpr (IsObject<M>())
            return Member(instance).get();
        else
            Unsupported("GetObject");
    }
    void SetObject(TObject& instance, std::unique_ptr<TObject> value) const override {
        if constexpr (IsObject<M>())
            Member(instance) = Cast<typename TIsUniquePtr<M>::Type>(std::move(value));
        else
            Unsupported("SetObject");
    }
    TXElement* GetNode(const TObject& instance) const override {
        if constexpr (std::is_same_v<M, std::unique_ptr<TXElement>>)
            return Member(instance).get();
        else
            Unsupported("GetNode");
    }
    void SetNode(TObject& instance, std::unique_ptr<TXElement> value) const override {
        if constexpr (std::is_same_v<M, std::unique_ptr<TXElement>>)
            Member(instance) = std::move(value);
        else
            Unsupported("SetNode");
    }
    int Count(const TObject& instance) const override {
        if constexpr (IsList())
            return static_cast<int>(Member(instance).size());
        else
            Unsupported("Count");
    }
    TObject* ItemObject(const TObject& instance, int index) const override {
        if constexpr (IsList() && IsObject<Item>())
            return Member(instance).at(Index(index)).get();
        else
            Unsupported("ItemObject");
    }
    TXmlValue ItemValue(const TObject& instance, int index) const override {
        if constexpr (IsList() && std::is_same_v<Item, std::string>)
            return TXmlValue(Member(instance).at(Index(index)));
        else
            Unsupported("ItemValue");
    }
    TXElement* ItemNode(const TObject& instance, int index) const override {
        if constexpr (IsList() && std::is_same_v<Item, std::unique_ptr<TXElement>>)
            return Member(instance).at(Index(index)).get();
        else
            Unsupported("ItemNode");
    }
    void AddObject(TObject& instance, std::unique_ptr<TObject> item) const override {
        if constexpr (IsList() && IsObject<Item>())
            Member(instance).push_back(Cast<typename TIsUniquePtr<Item>::Type>(std::move(item)));
        else
            Unsupported("AddObject");
    }
    void AddValue(TObject& instance, TXmlValue item) const override {
        if constexpr (IsList() && std::is_same_v<Item, std::string>)
            Member(instance).push_back(Take<std::string>(item));
        else
            Unsupported("AddValue");
    }
    void AddNode(TObject& instance, std::unique_ptr<TXElement> item) const override {
        if constexpr (IsList() && std::is_same_v<Item, std::unique_ptr<TXElement>>)
            Member(instance).push_back(std::move(item));
        else
            Unsupported("AddNode");
    }

private:
    static constexpr bool IsList() { return TIsVector<M>::value && !std::is_same_v<M, TBytes>; }
    static constexpr bool IsSimple() {
        return !IsList() && !TIsUniquePtr<M>::value && !TIsOptional<M>::value;
    }
    template <class T> static constexpr bool IsObject() {
        if constexpr (TIsUniquePtr<T>::value)
            return std::is_base_of_v<TObject, typename TIsUniquePtr<T>::Type>;
        else
            return false;
    }
    using Item = typename TIsVector<M>::Type;
    static std::size_t Index(int index) { return static_cast<std::size_t>(index < 0 ? -1 : index); }
    M& Member(TObject& instance) const { return FGetter(instance); }
    const M& Member(const TObject& instance) const { return FGetter(const_cast<TObject&>(instance)); }
    template <class V> V Take(TXmlValue& value) const {
        if (V* held = std::get_if<V>(&value))
            return std::move(*held);
        Unsupported("a value of another type");
    }
    template <class C> std::unique_ptr<C> Cast(std::unique_ptr<TObject> value) const {
        if (!value)
            return nullptr;
        C* cast = dynamic_cast<C*>(value.get());
        if (!cast)
            Unsupported("an object of another class");
        value.release();
        return std::unique_ptr<C>(cast);
    }
    TGetter FGetter;
};

template <class M> TXmlMemberType MemberTypeOf(TXmlTypeKind simpleKind) {
    TXmlMemberType type;
    if constexpr (TIsOptional<M>::value) {
        type.Kind = simpleKind;
        type.IsNullable = true;
    } else if constexpr (std::is_same_v<M, std::unique_ptr<TXElement>>) {
        type.Kind = TXmlTypeKind::Node;
    } else if constexpr (TIsUniquePtr<M>::value) {
        static_assert(std::is_base_of_v<TObject, typename TIsUniquePtr<M>::Type>,
                      "mapped classes derive from TObject");
        type.Kind = TXmlTypeKind::Object;
        type.ClassIndex = typeid(typename TIsUniquePtr<M>::Type);
    } else if constexpr (TIsVector<M>::value && !std::is_same_v<M, TBytes>) {
        using I = typename TIsVector<M>::Type;
        type.Kind = TXmlTypeKind::List;
        if constexpr (std::is_same_v<I, std::string>) {
            type.ItemKind = TXmlTypeKind::String;
        } else if constexpr (std::is_same_v<I, std::unique_ptr<TXElement>>) {
            type.ItemKind = TXmlTypeKind::Node;
        } else {
            static_assert(TIsUniquePtr<I>::value, "lists hold texts, elements or owned objects");
            type.ItemKind = TXmlTypeKind::Object;
            type.ClassIndex = typeid(typename TIsUniquePtr<I>::Type);
        }
    } else {
        type.Kind = simpleKind;
    }
    return type;
}

template <class M> constexpr TXmlTypeKind DefaultKindOf() {
    if constexpr (TIsOptional<M>::value)
        return SimpleKind<typename TIsOptional<M>::Type>();
    else if constexpr (TIsUniquePtr<M>::value || (TIsVector<M>::value && !std::is_same_v<M, TBytes>))
        return TXmlTypeKind::Object;
    else
        return SimpleKind<M>();
}

template <class T> struct TMemberPointer;
template <class C, class M> struct TMemberPointer<M C::*> {
    using Class = C;
    using Member = M;
};

} // namespace Detail

// Completes a class declaration; each call returns the declaration, so calls chain.
template <class C> class TXmlClassDeclaration {
public:
    explicit TXmlClassDeclaration(TXmlRttiType& type) : FType(type) {}

    template <class TBase> TXmlClassDeclaration& Inherits();
    template <class... A> TXmlClassDeclaration& Attribute(A... attributes) {
        (FType.FAttributes.push_back(std::make_shared<const A>(std::move(attributes))), ...);
        return *this;
    }
    // An instance field of this level, with its annotations; a TDateTime field is a date-time unless Date or
    // Time is given as its kind.
    template <auto P, class... A> TXmlClassDeclaration& Field(std::string name, A... attributes) {
        return FieldOfKind<P>(std::move(name), DefaultKind<P>(), std::move(attributes)...);
    }
    template <auto P, class... A>
    TXmlClassDeclaration& FieldOfKind(std::string name, TXmlTypeKind kind, A... attributes);

private:
    template <auto P> static constexpr TXmlTypeKind DefaultKind() {
        return Detail::DefaultKindOf<typename Detail::TMemberPointer<decltype(P)>::Member>();
    }
    TXmlRttiType& FType;
};

// The process-wide registry of mapped classes, filled at start-up from the modules' registration functions.
class TXmlRtti {
public:
    TXmlRtti() = delete;

    // EXmlRttiException when C was declared already.
    template <class C> static TXmlClassDeclaration<C> DeclareClass(const std::string& qualifiedName) {
        static_assert(std::is_base_of_v<TObject, C>, "mapped classes derive from TObject");
        TXmlRttiType& type = Add(typeid(C), qualifiedName);
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
            type.FCreate = []() -> std::unique_ptr<TObject> { return std::make_unique<C>(); };
        return TXmlClassDeclaration<C>(type);
    }
    template <class C> static bool IsDeclared() { return Find(typeid(C)) != nullptr; }
    // EXmlRttiException when C was never declared.
    template <class C> static const TXmlRttiType& GetType() { return GetType(typeid(C)); }
    static const TXmlRttiType& GetType(std::type_index type);
    // The declared class of the instance itself; EXmlRttiException when it was never declared.
    static const TXmlRttiType& TypeOf(const TObject& instance) { return GetType(typeid(instance)); }
    static const TXmlRttiType* Find(std::type_index type);
    // Every declared class in declaration order.
    static std::vector<const TXmlRttiType*> Types();

private:
    static TXmlRttiType& Add(std::type_index type, const std::string& name);
};

// A simple value as the platform's reflection gives it: dates, date-times and times under their own type
// names, a DateTimeOffset as a record of that name; the empty value for none.
Platform::Rtl::TRttiValue XmlRttiValue(const TXmlValue& AValue, TXmlTypeKind AKind);
// An object of a graph as a reflected value that only refers to it (it owns nothing, so it is valid while the
// graph is), named after its own declared class; an absent object is the empty value of the declared class.
Platform::Rtl::TRttiValue XmlRttiObject(const TObject* AObject, const TXmlMemberType& AType);
// An element of a graph in the same way, as an object of class TXElement.
Platform::Rtl::TRttiValue XmlRttiNode(const TXElement* ANode);

// Hands every field of every object of a graph to a callback. Each object is visited once, however often the
// graph holds it: first its fields in GetFields order (the callback may change them), then the objects that
// its object members and its lists of objects hold, in the same order. The fields are those the class was
// declared with; an object of a class never declared raises EXmlRttiException.
class TRttiObjectScanner {
public:
    TRttiObjectScanner() = delete;

    // One field of one object, as the callback gets it.
    class TCallbackArgs {
    public:
        TCallbackArgs(TObject& AInstance, const TXmlRttiField& AField)
            : FInstance(&AInstance), FField(&AField) {}
        TObject& Instance() const { return *FInstance; }
        const TXmlRttiField& Field() const { return *FField; }
        // The field's current value: a simple value as XmlRttiValue gives it; an optional member's holder as
        // a record "Nullable<T>" ("Nullable<Integer>") that holds the reflected value inside (empty while the
        // holder holds none); an object or element member's object (see XmlRttiObject); a list as an object
        // "TList<string>", "TObjectList<Unit.TItem>" or "TObjectList<TXElement>" holding a copy of its items'
        // values (std::vector<TRttiValue>).
        Platform::Rtl::TRttiValue Value() const;
        // An optional member (Nullable<T>).
        bool IsNullable() const { return FField->Type().IsNullable; }
        // An optional member's value; the empty value while it holds none, and for any other member.
        Platform::Rtl::TRttiValue NullableValue() const;
        // Stores a text: an optional member is given a value made by the rules below; a DateTimeOffset member
        // takes DateTimeOffset::Parse of the text (EConvertError for a bad one); a text member the
        // text itself. The reflected values convert a text only to a text, so a member of any other kind
        // raises Platform::Rtl::EInvalidCast "Invalid class typecast" and keeps its value.
        void SetValue(const std::string& AValue) const;

    private:
        TObject* FInstance;
        const TXmlRttiField* FField;
    };
    using TCallback = std::function<void(const TCallbackArgs&)>;

    // Walks the graph from AInstance; nothing happens for a null instance.
    static void Scan(TObject* AInstance, const TCallback& ACallback);
    // The value of the field named AFieldName exactly ("F" included) in the object visited last that has one
    // (an optional member's NullableValue); the empty value when no object of the graph has such a field.
    static Platform::Rtl::TRttiValue GetFieldValue(TObject* AInstance, const std::string& AFieldName);
};

template <class C> template <class TBase> TXmlClassDeclaration<C>& TXmlClassDeclaration<C>::Inherits() {
    static_assert(std::is_base_of_v<TBase, C>, "the class does not derive from that base");
    FType.FParent = &TXmlRtti::GetType<TBase>();
    return *this;
}

template <class C>
template <auto P, class... A>
TXmlClassDeclaration<C>& TXmlClassDeclaration<C>::FieldOfKind(std::string name, TXmlTypeKind kind,
                                                              A... attributes) {
    using TPointer = Detail::TMemberPointer<decltype(P)>;
    using M = typename TPointer::Member;
    static_assert(std::is_base_of_v<typename TPointer::Class, C>, "a field of another class");
    TCustomAttributes list;
    (list.push_back(std::make_shared<const A>(std::move(attributes))), ...);
    auto getter = [](TObject& instance) -> M& { return static_cast<C&>(instance).*P; };
    FType.FFields.emplace_back(&FType, std::move(name), Detail::MemberTypeOf<M>(kind),
                               std::make_shared<const Detail::TMemberAccess<M>>(getter), std::move(list));
    return *this;
}

} // namespace Zof::Xml
