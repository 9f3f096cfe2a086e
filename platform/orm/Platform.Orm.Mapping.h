// Mapping metadata: entity declarations, member access by name, named models, set-ups and explorers.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>
#include "Platform.Orm.Exceptions.h"
#include "Platform.Rtl.Rtti.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Platform::Orm {

using Platform::Rtl::TValue;
class TObjectManager;
class TMappingExplorer;
struct TMemberType;

// A value-or-nothing holder; an empty holder is written as NULL and NULL is read as an empty holder.
template <class T> class Nullable {
public:
    Nullable() = default;
    Nullable(std::nullptr_t) {}
    Nullable(const T& value) : FValue(value), FHasValue(true) {} // NOLINT: a value converts, as in assignment
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                !std::is_same_v<std::decay_t<U>, Nullable>>>
    Nullable(U&& value) : FValue(std::forward<U>(value)), FHasValue(true) {} // NOLINT
    bool HasValue() const { return FHasValue; }
    bool IsNull() const { return !FHasValue; }
    // The value; a default value when empty, as the platform's holder reads.
    const T& Value() const { return FValue; }
    T ValueOrDefault(const T& fallback = T()) const { return FHasValue ? FValue : fallback; }
    void Clear() {
        FValue = T();
        FHasValue = false;
    }
    friend bool operator==(const Nullable& a, const Nullable& b) {
        return a.FHasValue == b.FHasValue && (!a.FHasValue || a.FValue == b.FValue);
    }

private:
    T FValue{};
    bool FHasValue = false;
};

// The database types a column can have. String is varchar(n); Text is unbounded text; Memo a text blob.
enum class TColumnType { Integer, Int64, String, Text, Memo, Decimal, Double, Date, DateTime, Blob, Boolean };

const char* ColumnTypeName(TColumnType type);

// How the key of a new entity is made.
enum class TIdGeneratorKind { Sequence, None, Custom };

// An untyped entity: the instance and its class. Entities are shared, so one a caller keeps stays valid after
// the manager that read it is gone.
struct TObjectRef {
    std::shared_ptr<void> Instance;
    std::type_index Class = typeid(void);

    bool Assigned() const { return Instance != nullptr; }
    template <class T> static TObjectRef Of(const std::shared_ptr<T>& object) {
        return {std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(object)),
                typeid(T)};
    }
    // The instance as T: also when it holds a mapped descendant of T; null when it holds another class.
    template <class T> std::shared_ptr<T> As() const& { return TObjectRef(*this).template As<T>(); }
    // As above, taking the reference over.
    template <class T> std::shared_ptr<T> As() && {
        if (Class == typeid(T))
            return std::static_pointer_cast<T>(std::move(Instance));
        void* base = Instance ? UpCastTo(typeid(T)) : nullptr;
        return base ? std::shared_ptr<T>(std::move(Instance), static_cast<T*>(base)) : nullptr;
    }
    // The address of the instance as the mapped ancestor cls; null when cls is not an ancestor of Class.
    void* UpCastTo(std::type_index cls) const;
};

// The reference of an entity held by a typed pointer; a polymorphic entity is referred to by its own class.
template <class T> TObjectRef EntityRef(const std::shared_ptr<T>& object) {
    if constexpr (std::is_polymorphic_v<T>) {
        if (!object)
            return {};
        auto* raw = const_cast<std::remove_const_t<T>*>(object.get());
        return {std::shared_ptr<void>(object, dynamic_cast<void*>(raw)), typeid(*raw)};
    } else {
        return TObjectRef::Of(object);
    }
}

// What an operation on an owner carries over to the objects its references and detail lists hold.
enum class TCascadeType { SaveUpdate, Merge, Remove, RemoveOrphan, Refresh, Evict, Flush };

class TCascadeTypes {
public:
    TCascadeTypes() = default;
    TCascadeTypes(std::initializer_list<TCascadeType> types) {
        for (auto t : types)
            FBits |= Bit(t);
    }
    static TCascadeTypes All() {
        return {TCascadeType::SaveUpdate,   TCascadeType::Merge,   TCascadeType::Remove,
                TCascadeType::RemoveOrphan, TCascadeType::Refresh, TCascadeType::Evict,
                TCascadeType::Flush};
    }
    bool Contains(TCascadeType type) const { return (FBits & Bit(type)) != 0; }
    bool Empty() const { return FBits == 0; }
    friend bool operator==(const TCascadeTypes&, const TCascadeTypes&) = default;

private:
    static unsigned Bit(TCascadeType t) { return 1u << static_cast<unsigned>(t); }
    unsigned FBits = 0;
};

// The untyped state of a lazy reference: the object, whether it was read, the join column's value it is read
// by, and the loader that the manager which read the owner puts in.
//
// A reference holds its object strongly, except a detail item's reference back to the owner whose detail list
// holds the item, however the item got there (added or set by the program, saved, read, merged): the owner
// holds the item, so a strong back-reference would keep both alive for ever. A weak hold keeps the join
// value; once its object is gone, the reference reads as not loaded again and the next read finds the row
// again through the manager.
struct TProxyState {
    TObjectRef Object; // the object held strongly; empty while held weakly
    bool Loaded = false;
    TValue JoinValue;
    std::function<void(TProxyState&)> Loader;
    std::weak_ptr<void> WeakInstance; // the object held weakly, with its class (void when not held weakly)
    std::type_index WeakClass = typeid(void);

    bool HeldWeakly() const { return !Object.Assigned() && WeakClass != typeid(void); }
    // A weak hold whose object is gone: the join value still names its row.
    bool Expired() const { return HeldWeakly() && WeakInstance.expired(); }
    bool IsLoaded() const { return Loaded && !Expired(); }
    // The object held, strongly or weakly; empty when nothing is held or the weakly held object is gone.
    TObjectRef Current() const {
        if (!HeldWeakly())
            return Object;
        TObjectRef o{WeakInstance.lock(), WeakClass};
        return o.Instance ? o : TObjectRef{};
    }
    // Reads the object once; nothing is read for a NULL join value or for an owner no manager read.
    void Load() {
        if (Expired()) {
            Hold({});
            Loaded = false;
        }
        if (Loaded)
            return;
        if (!JoinValue.IsNull() && Loader)
            Loader(*this);
        Loaded = true;
    }
    // The object, read first when needed.
    TObjectRef Get() {
        Load();
        return Current();
    }
    // Holds the object strongly.
    void Hold(TObjectRef object) {
        Object = std::move(object);
        WeakInstance.reset();
        WeakClass = typeid(void);
    }
    // Holds the current object weakly; joinValue is the value its row is found by again.
    void HoldWeakly(TValue joinValue) {
        if (!Object.Assigned())
            return;
        JoinValue = std::move(joinValue);
        WeakInstance = Object.Instance;
        WeakClass = Object.Class;
        Object = {};
    }
    void HoldStrongly() {
        if (!HeldWeakly())
            return;
        TObjectRef current = Current();
        if (!current.Assigned())
            Loaded = false;
        Hold(std::move(current));
    }
    // The program's own setting (Proxy::SetValue): the object, loaded, held weakly when it is an owner whose
    // detail list holds the entity of this reference.
    void Set(TObjectRef object);
};

// A many-to-one reference read on first access: `Value` reads the target row once through the manager that
// read the owner; `SetValue` keeps the object without reading anything.
template <class T> class Proxy {
public:
    std::shared_ptr<T> Value() const { return FState.Get().template As<T>(); }
    void SetValue(const std::shared_ptr<T>& object) { FState.Set(EntityRef(object)); }
    bool Loaded() const { return FState.IsLoaded(); }
    // The join column's value as last read from the database.
    const TValue& JoinValue() const { return FState.JoinValue; }
    TProxyState& State() const { return FState; }

private:
    mutable TProxyState FState;
};

// The untyped state of a detail list. Baseline holds the items that the database has for the owner as last
// read or written, from which the manager learns which items were added and taken out.
struct TDetailListState {
    std::vector<TObjectRef> Items;
    std::vector<TObjectRef> Baseline;
    bool Loaded = false;
    std::function<void(TDetailListState&)> Loader;
    // The owner (weakly, since it holds the list) and its key as it was read: what the loader reads the items
    // by.
    std::weak_ptr<void> Owner;
    TValue OwnerKey;
    void Load() {
        if (Loaded)
            return;
        Loaded = true;
        if (Loader)
            Loader(*this);
    }
    // The program's own changes (TDetailList's): an item added whose reference back refers to the owner of
    // this list holds it weakly from then on; one taken out holds it strongly again once the baseline holds
    // it no more either (an item read from the database stays there until the owner is saved).
    void Add(TObjectRef item);
    bool Remove(const void* instance);
    void Clear();
};

// A one-to-many detail list, made empty with its owner and filled from the database on the first read of an
// owner that a manager read; the detail entities in it belong to the manager.
template <class T> class TDetailList {
public:
    using TItem = T;
    std::vector<std::shared_ptr<T>> Items() const {
        FState.Load();
        std::vector<std::shared_ptr<T>> result;
        for (const auto& i : FState.Items)
            result.push_back(i.template As<T>());
        return result;
    }
    int Count() const {
        FState.Load();
        return static_cast<int>(FState.Items.size());
    }
    std::shared_ptr<T> operator[](int index) const { return Items().at(static_cast<std::size_t>(index)); }
    void Add(const std::shared_ptr<T>& item) {
        if (item)
            FState.Add(EntityRef(item));
        else
            FState.Load();
    }
    // Whether the item was in the list.
    bool Remove(const std::shared_ptr<T>& item) { return FState.Remove(EntityRef(item).Instance.get()); }
    void Clear() { FState.Clear(); }
    bool Loaded() const { return FState.Loaded; }
    TDetailListState& State() const { return FState; }

private:
    mutable TDetailListState FState;
};

// The untyped state of a large value read on first access.
struct TLazyValueState {
    bool Loaded = true;    // a new entity's value is what the program wrote
    bool Modified = false; // written by the program since the manager last wrote or read it
    std::function<TValue()> Loader;
};

// One mapped column and the access to its member. Get/Set move the member's value as a TValue; an empty
// optional holder reads as Null, and Null sets it empty (a plain member gets 0, "" or false).
struct TColumnMap {
    std::string MemberName;
    std::string ColumnName;
    TColumnType Type = TColumnType::Integer;
    int Length = 0; // characters of varchar(n)
    int Precision = 0, Scale = 0;
    int MaxLength = 0; // 0: no limit checked before insert and update
    bool Required = false;
    bool Unique = false;
    bool Lazy = false;
    bool NoInsert = false;
    bool NoUpdate = false;
    bool Secret = false;     // the value is never written out by a command listener
    bool IsNullable = false; // the member is a value-or-nothing holder
    // The type of the member's field; null for a column that no field of its own holds (a subclass's copy of
    // its parent's key keeps the parent's).
    const TMemberType* FieldType = nullptr;
    // A plain member is reached through its member pointer by functions made for its type, so reading a row
    // or comparing with a snapshot costs no call through a function object. A member reached another way (a
    // reference's join value, an enumeration's text, a parent's key) has GetFunction and SetFunction instead.
    struct TAccess {
        alignas(std::max_align_t) unsigned char Field[16]{};
        TValue (*Get)(const TAccess&, const void*) = nullptr;
        void (*Set)(const TAccess&, void*, const TValue&) = nullptr;
        bool (*Equals)(const TAccess&, const void*, const TValue&) = nullptr;
        // Set, then Equals: in one call, and without looking at the value again where Set found it of the
        // member's own type.
        bool (*SetAndEquals)(const TAccess&, void*, const TValue&) = nullptr;
    };
    TAccess Access;
    std::function<TValue(const void*)> GetFunction;
    std::function<void(void*, const TValue&)> SetFunction;
    TValue Get(const void* instance) const {
        return Access.Get ? Access.Get(Access, instance) : GetFunction(instance);
    }
    void Set(void* instance, const TValue& value) const {
        if (Access.Set)
            Access.Set(Access, instance, value);
        else
            SetFunction(instance, value);
    }
    // Whether the member holds value, as Get(instance) == value tells, without making a value where the type
    // allows.
    bool Equals(const void* instance, const TValue& value) const {
        return Access.Equals ? Access.Equals(Access, instance, value) : GetFunction(instance) == value;
    }
    // Sets the member to value and tells whether it then holds value, as Set and Equals would.
    bool SetAndEquals(void* instance, const TValue& value) const {
        if (Access.SetAndEquals)
            return Access.SetAndEquals(Access, instance, value);
        Set(instance, value);
        return Equals(instance, value);
    }
    // The association whose join column this is ("" for a plain column); Get and Set then move its join
    // value.
    std::string AssociationMember;
    // For a member read on first access (Lazy<T>): its state; null for members read with the row.
    std::function<TLazyValueState*(void*)> LazyState;
};

// A many-to-one association as the criteria see it: the member, its join columns and the target class.
// The lazy holder of the member and its loading come with the associations themselves.
struct TAssociationMap {
    std::string MemberName;
    std::vector<std::string> JoinColumns;
    std::vector<std::string> ReferencedColumns; // empty: the target's key columns
    std::type_index Target = typeid(void);
    bool Required = false;
    TCascadeTypes Cascade;
    bool Lazy = false;
    // The reference holder of the member; null for an association declared for criteria paths only.
    std::function<TProxyState*(void*)> State;
    // The type of the member's field (Proxy<Target>); null with State.
    const TMemberType* FieldType = nullptr;
};

// A one-to-many detail list: the details refer back to the owner by their member MappedBy, or, where the
// detail class has no such member, by the column ForeignJoinColumn of the detail table.
struct TDetailListMap {
    std::string MemberName;
    std::type_index Target = typeid(void);
    std::string MappedBy;
    std::string ForeignJoinColumn;
    // The ForeignJoinColumn is NOT NULL: no detail row without its owner.
    bool ForeignJoinColumnRequired = false;
    std::string OrderBy; // "COLUMN [ASC|DESC], ..." over the detail's columns
    TCascadeTypes Cascade;
    std::function<TDetailListState*(void*)> State;
    const TMemberType* FieldType = nullptr;
};

// Column names and their values, in the order of the mapping.
class TColumnValueMap {
public:
    void Add(std::string column, TValue value) { FItems.emplace_back(std::move(column), std::move(value)); }
    bool Contains(std::string_view column) const { return Find(column) != nullptr; }
    // Null when the map lacks the column.
    const TValue* Find(std::string_view column) const {
        for (const auto& i : FItems)
            if (i.first == column)
                return &i.second;
        return nullptr;
    }
    TValue Value(std::string_view column) const {
        const TValue* v = Find(column);
        return v ? *v : TValue();
    }
    std::size_t Count() const { return FItems.size(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::pair<std::string, TValue>> FItems;
};

// The mapping of one entity class. Immutable once registered; explorers share it.
class TClassMap {
public:
    std::string ClassName;
    std::type_index Class = typeid(void);
    std::string Model;               // "" for a class registered by name only; the first of Models
    std::vector<std::string> Models; // every model the class belongs to, in declaration order
    std::string Schema;
    std::string Table;
    std::vector<std::string> IdMembers;
    TIdGeneratorKind IdKind = TIdGeneratorKind::None;
    std::string SequenceName;
    int SequenceIncrement = 1;
    std::string GeneratorClassName; // for TIdGeneratorKind::Custom
    std::vector<std::vector<std::string>> UniqueKeys;
    bool NotAudit = false;
    std::vector<TColumnMap> Columns;
    std::vector<TAssociationMap> Associations;
    std::vector<TDetailListMap> DetailLists;
    std::function<std::shared_ptr<void>()> Create;
    // Joined-table inheritance: the mapped parent class, whose table holds the inherited columns, the key
    // columns of this table that hold the parent's key, and the address of the parent part of an instance.
    std::shared_ptr<const TClassMap> Parent;
    std::vector<std::string> PrimaryJoinColumns;
    std::function<void*(void*)> UpCast;
    // Positions of the key members in Columns, in key order; filled at registration.
    std::vector<std::size_t> IdColumnIndexes;

    // "SCHEMA.TABLE" or "TABLE".
    std::string QualifiedTable() const;
    const TColumnMap* FindColumnByMember(std::string_view memberName) const;
    const TColumnMap* FindColumnByName(std::string_view columnName) const;
    const TAssociationMap* FindAssociation(std::string_view memberName) const;
    const TDetailListMap* FindDetailList(std::string_view memberName) const;
    // The class and its mapped ancestors, the root first (listed once, at registration).
    const std::vector<const TClassMap*>& Chain() const { return FChain; }
    // The address of the part of instance (of this class) that the ancestor level maps.
    void* PartOf(const TClassMap& level, void* instance) const;
    const void* PartOf(const TClassMap& level, const void* instance) const {
        return PartOf(level, const_cast<void*>(instance));
    }
    // Every mapped column with its current value, the ancestors' columns first; large values not read yet
    // are left out.
    TColumnValueMap ColumnValues(const void* instance) const;
    // The key columns in key order.
    std::vector<const TColumnMap*> IdColumns() const;
    // The key column at position i of the key order (i < IdMembers.size()).
    const TColumnMap& IdColumn(std::size_t i) const;
    bool HasCompositeId() const { return IdMembers.size() > 1; }

    // Member access by name: EMappingError "Member name \"%s\" not found in class \"%s\"" for an unmapped
    // member.
    const TColumnMap& Member(std::string_view memberName) const;
    TValue GetMemberValue(const void* instance, std::string_view memberName) const;
    void SetMemberValue(void* instance, std::string_view memberName, const TValue& value) const;
    bool IsNullable(std::string_view memberName) const { return Member(memberName).IsNullable; }
    TColumnType MemberType(std::string_view memberName) const { return Member(memberName).Type; }

    // The key values in key order; a single key gives one value.
    std::vector<TValue> GetIdValues(const void* instance) const;
    void SetIdValues(void* instance, const std::vector<TValue>& values) const;
    // Whether every key member holds a value (not Null, not 0 for integers, not "" for text, not 0 for
    // dates).
    bool HasIdValue(const void* instance) const;

private:
    friend class TMappingRegistry;
    std::vector<const TClassMap*> FChain;
};

// Conversions between member types and TValue, for the member types the declarations use.
template <class M> struct TMemberTraits;

#define ZUV_ORM_MEMBER_TRAITS(Type, Read)                                                                    \
    template <> struct TMemberTraits<Type> {                                                                 \
        static constexpr bool IsNullable = false;                                                            \
        static TValue Get(const Type& m) { return TValue(m); }                                               \
        static void Set(Type& m, const TValue& v) { SetAndEquals(m, v); }                                    \
        static bool Equals(const Type& m, const TValue& v) {                                                 \
            const Type* held = std::get_if<Type>(&v.Data());                                                 \
            return held && *held == m;                                                                       \
        }                                                                                                    \
        /* A value of another type is converted, and the member then never equals it. */                     \
        static bool SetAndEquals(Type& m, const TValue& v) {                                                 \
            if (const Type* same = std::get_if<Type>(&v.Data())) {                                           \
                m = *same;                                                                                   \
                return true;                                                                                 \
            }                                                                                                \
            m = v.IsNull() ? Type{} : static_cast<Type>(v.Read());                                           \
            return false;                                                                                    \
        }                                                                                                    \
    };
ZUV_ORM_MEMBER_TRAITS(std::int32_t, AsInteger)
ZUV_ORM_MEMBER_TRAITS(std::int64_t, AsInt64)
ZUV_ORM_MEMBER_TRAITS(std::string, AsString)
ZUV_ORM_MEMBER_TRAITS(Platform::Rtl::TDecimal, AsDecimal)
ZUV_ORM_MEMBER_TRAITS(double, AsDouble)
ZUV_ORM_MEMBER_TRAITS(bool, AsBoolean)
ZUV_ORM_MEMBER_TRAITS(Platform::Rtl::TDateTime, AsDateTime)
ZUV_ORM_MEMBER_TRAITS(Platform::Rtl::TBytes, AsBytes)
#undef ZUV_ORM_MEMBER_TRAITS

template <class T> struct TMemberTraits<Nullable<T>> {
    static constexpr bool IsNullable = true;
    static TValue Get(const Nullable<T>& m) {
        return m.HasValue() ? TMemberTraits<T>::Get(m.Value()) : TValue();
    }
    static void Set(Nullable<T>& m, const TValue& v) { SetAndEquals(m, v); }
    static bool Equals(const Nullable<T>& m, const TValue& v) {
        return m.HasValue() ? TMemberTraits<T>::Equals(m.Value(), v) : v.IsNull();
    }
    static bool SetAndEquals(Nullable<T>& m, const TValue& v) {
        if (v.IsNull()) {
            m.Clear();
            return true;
        }
        T value{};
        const bool same = TMemberTraits<T>::SetAndEquals(value, v);
        m = Nullable<T>(value);
        return same;
    }
};

// A large value (blob or memo) read from the database on first access of an entity that a manager read.
template <class T> class Lazy {
public:
    Lazy() = default;
    Lazy(const T& value) : FValue(value) {} // NOLINT: a value converts, as in assignment
    const T& Value() const {
        if (!FState.Loaded) {
            if (FState.Loader)
                TMemberTraits<T>::Set(FValue, FState.Loader());
            FState.Loaded = true;
        }
        return FValue;
    }
    void SetValue(T value) {
        FValue = std::move(value);
        FState.Loaded = true;
        FState.Modified = true;
    }
    Lazy& operator=(T value) {
        SetValue(std::move(value));
        return *this;
    }
    bool Loaded() const { return FState.Loaded; }
    TLazyValueState& State() const { return FState; }

private:
    mutable T FValue{};
    mutable TLazyValueState FState;
};

template <class T> struct TMemberTraits<Lazy<T>> {
    static constexpr bool IsNullable = TMemberTraits<T>::IsNullable;
    // A value not read yet reads as Null; the manager never writes such a value.
    static TValue Get(const Lazy<T>& m) { return m.Loaded() ? TMemberTraits<T>::Get(m.Value()) : TValue(); }
    static void Set(Lazy<T>& m, const TValue& v) {
        T value{};
        TMemberTraits<T>::Set(value, v);
        m.SetValue(std::move(value));
    }
    static bool Equals(const Lazy<T>& m, const TValue& v) {
        return m.Loaded() ? TMemberTraits<T>::Equals(m.Value(), v) : v.IsNull();
    }
};

// The run-time type of a mapped member's field, as the type information describes it: its kind and name, the
// C++ type, and for the mapper's own holders the type they hold. Nullable<T>, Proxy<T> and Lazy<T> are
// records named after the holder and what it holds ("Nullable<Integer>", "Proxy<TCidade>"); a detail list and
// an entity are classes. One description per type, made on first use and kept for the life of the process.
struct TMemberType {
    Platform::Rtl::TTypeKind Kind = Platform::Rtl::TTypeKind::Unknown;
    // "Integer", "Int64", "string", "TDecimal", "Double", "Boolean", "TDateTime", "TBytes", or the holder's
    // name ("Nullable", "Proxy", "Lazy", "TDetailList"); empty for an entity class or an enumeration, which
    // are named after their class.
    const char* BaseName = "";
    std::type_index Type = typeid(void);
    // What a holder holds: a value-or-nothing holder's value (its field FValue), a reference's object, a lazy
    // value's value, a detail list's items. Null for every other type.
    const TMemberType* ValueType = nullptr;
    // The fields of a value-or-nothing holder at the holder's address: FHasValue; FValue (the type's empty
    // value while the holder holds nothing); and the setting of both, FHasValue telling whether the value
    // given is not Null. Null for every other type.
    bool (*HasValue)(const void* holder) = nullptr;
    TValue (*GetValue)(const void* holder) = nullptr;
    void (*SetValue)(void* holder, const TValue& value) = nullptr;

    // The qualified name: the holder's with what it holds in angle brackets; an entity's mapped class name.
    std::string Name() const;
};

// The name of a C++ type as the compiler spells it, namespaces left out ("TCidade").
std::string PlainTypeName(std::type_index type);

template <class M> struct TMemberTypeOf;

template <class M> const TMemberType& MemberTypeOf() {
    static const TMemberType type = TMemberTypeOf<M>::Make();
    return type;
}

#define ZUV_ORM_MEMBER_TYPE(MemberType, TypeKind, TypeName)                                                  \
    template <> struct TMemberTypeOf<MemberType> {                                                           \
        static TMemberType Make() {                                                                          \
            TMemberType t;                                                                                   \
            t.Kind = Platform::Rtl::TTypeKind::TypeKind;                                                     \
            t.BaseName = TypeName;                                                                           \
            t.Type = typeid(MemberType);                                                                     \
            return t;                                                                                        \
        }                                                                                                    \
    };
ZUV_ORM_MEMBER_TYPE(std::int32_t, Integer, "Integer")
ZUV_ORM_MEMBER_TYPE(std::int64_t, Int64, "Int64")
ZUV_ORM_MEMBER_TYPE(std::string, UString, "string")
// Exact decimals are the platform's fixed-point kind, a float kind.
ZUV_ORM_MEMBER_TYPE(Platform::Rtl::TDecimal, Float, "TDecimal")
ZUV_ORM_MEMBER_TYPE(double, Float, "Double")
ZUV_ORM_MEMBER_TYPE(bool, Enumeration, "Boolean")
ZUV_ORM_MEMBER_TYPE(Platform::Rtl::TDateTime, Float, "TDateTime")
ZUV_ORM_MEMBER_TYPE(Platform::Rtl::TBytes, DynArray, "TBytes")
#undef ZUV_ORM_MEMBER_TYPE

// An enumeration member, or an entity (the object of a reference, the item of a detail list).
template <class M> struct TMemberTypeOf {
    static TMemberType Make() {
        static_assert(std::is_enum_v<M> || std::is_class_v<M>, "not a type a mapped member can have");
        TMemberType t;
        t.Kind = std::is_enum_v<M> ? Platform::Rtl::TTypeKind::Enumeration : Platform::Rtl::TTypeKind::Class;
        t.Type = typeid(M);
        return t;
    }
};

template <class T> struct TMemberTypeOf<Nullable<T>> {
    static TMemberType Make() {
        TMemberType t;
        t.Kind = Platform::Rtl::TTypeKind::Record;
        t.BaseName = "Nullable";
        t.Type = typeid(Nullable<T>);
        t.ValueType = &MemberTypeOf<T>();
        t.HasValue = [](const void* h) { return static_cast<const Nullable<T>*>(h)->HasValue(); };
        t.GetValue = [](const void* h) -> TValue {
            const T& value = static_cast<const Nullable<T>*>(h)->Value();
            if constexpr (std::is_enum_v<T>) // an enumeration's value is its ordinal
                return TValue(static_cast<std::int64_t>(value));
            else
                return TMemberTraits<T>::Get(value);
        };
        t.SetValue = [](void* h, const TValue& v) {
            auto& holder = *static_cast<Nullable<T>*>(h);
            if constexpr (std::is_enum_v<T>) {
                if (v.IsNull())
                    holder.Clear();
                else
                    holder = Nullable<T>(static_cast<T>(v.AsInt64()));
            } else {
                TMemberTraits<Nullable<T>>::Set(holder, v);
            }
        };
        return t;
    }
};

template <class T> struct TMemberTypeOf<Proxy<T>> {
    static TMemberType Make() {
        TMemberType t;
        t.Kind = Platform::Rtl::TTypeKind::Record;
        t.BaseName = "Proxy";
        t.Type = typeid(Proxy<T>);
        t.ValueType = &MemberTypeOf<T>();
        return t;
    }
};

template <class T> struct TMemberTypeOf<Lazy<T>> {
    static TMemberType Make() {
        TMemberType t;
        t.Kind = Platform::Rtl::TTypeKind::Record;
        t.BaseName = "Lazy";
        t.Type = typeid(Lazy<T>);
        t.ValueType = &MemberTypeOf<T>();
        return t;
    }
};

// A detail list, or a list class derived from one that adds no data.
template <class L>
requires requires {
    typename L::TItem;
} && std::is_base_of_v<TDetailList<typename L::TItem>, L>
struct TMemberTypeOf<L> {
    static TMemberType Make() {
        TMemberType t;
        t.Kind = Platform::Rtl::TTypeKind::Class;
        t.BaseName = "TDetailList";
        t.Type = typeid(L);
        t.ValueType = &MemberTypeOf<typename L::TItem>();
        return t;
    }
};

// The typed access of a plain member M of T, kept in TColumnMap::TAccess.
template <class T, class M> struct TMemberAccess {
    using TField = M T::*;
    static_assert(sizeof(TField) <= sizeof(TColumnMap::TAccess::Field));
    static TField FieldOf(const TColumnMap::TAccess& a) {
        TField field;
        std::memcpy(&field, a.Field, sizeof field);
        return field;
    }
    static TValue Get(const TColumnMap::TAccess& a, const void* o) {
        return TMemberTraits<M>::Get(static_cast<const T*>(o)->*FieldOf(a));
    }
    static void Set(const TColumnMap::TAccess& a, void* o, const TValue& v) {
        TMemberTraits<M>::Set(static_cast<T*>(o)->*FieldOf(a), v);
    }
    static bool Equals(const TColumnMap::TAccess& a, const void* o, const TValue& v) {
        return TMemberTraits<M>::Equals(static_cast<const T*>(o)->*FieldOf(a), v);
    }
    static bool SetAndEquals(const TColumnMap::TAccess& a, void* o, const TValue& v) {
        M& m = static_cast<T*>(o)->*FieldOf(a);
        if constexpr (requires { TMemberTraits<M>::SetAndEquals(m, v); }) {
            return TMemberTraits<M>::SetAndEquals(m, v);
        } else {
            TMemberTraits<M>::Set(m, v);
            return TMemberTraits<M>::Equals(m, v);
        }
    }
    static TColumnMap::TAccess Make(TField field) {
        TColumnMap::TAccess a;
        std::memcpy(a.Field, &field, sizeof field);
        a.Get = &Get;
        a.Set = &Set;
        a.Equals = &Equals;
        a.SetAndEquals = &SetAndEquals;
        return a;
    }
};

template <class M> struct TIsLazy : std::false_type {};
template <class T> struct TIsLazy<Lazy<T>> : std::true_type {};

// The value of the column that a reference refers to (the target's key unless referencedColumn names
// another), read from the referenced object; declared here for the join columns' accessors. column caches the
// referenced column once found (registered classes stay for the life of the process).
TValue ReferencedValue(const TObjectRef& object, std::type_index target, const std::string& referencedColumn,
                       std::atomic<const TColumnMap*>& column);

// Refinements of the column just declared.
class TColumnDeclaration {
public:
    explicit TColumnDeclaration(TColumnMap& column) : FColumn(&column) {}
    TColumnDeclaration& Required() {
        FColumn->Required = true;
        return *this;
    }
    TColumnDeclaration& Unique() {
        FColumn->Unique = true;
        return *this;
    }
    TColumnDeclaration& Lazy() {
        FColumn->Lazy = true;
        return *this;
    }
    TColumnDeclaration& NoInsert() {
        FColumn->NoInsert = true;
        return *this;
    }
    TColumnDeclaration& NoUpdate() {
        FColumn->NoUpdate = true;
        return *this;
    }
    TColumnDeclaration& Secret() {
        FColumn->Secret = true;
        return *this;
    }
    TColumnDeclaration& MaxLength(int length) {
        FColumn->MaxLength = length;
        return *this;
    }

private:
    TColumnMap* FColumn;
};

// Refinements of the reference just declared.
class TReferenceDeclaration {
public:
    TReferenceDeclaration(TColumnMap& column, TAssociationMap& association)
        : FColumn(&column), FAssociation(&association) {}
    // The join column is NOT NULL and the association must hold an object.
    TReferenceDeclaration& Required() {
        FColumn->Required = FAssociation->Required = true;
        return *this;
    }
    TReferenceDeclaration& Cascade(TCascadeTypes types) {
        FAssociation->Cascade = types;
        return *this;
    }
    TReferenceDeclaration& Lazy() {
        FAssociation->Lazy = true;
        return *this;
    }

private:
    TColumnMap* FColumn;
    TAssociationMap* FAssociation;
};

// Refinements of the detail list just declared; exactly one of MappedBy and ForeignJoinColumn is given.
class TDetailListDeclaration {
public:
    explicit TDetailListDeclaration(TDetailListMap& list) : FList(&list) {}
    TDetailListDeclaration& MappedBy(std::string member) {
        FList->MappedBy = std::move(member);
        return *this;
    }
    TDetailListDeclaration& ForeignJoinColumn(std::string column, bool required = false) {
        FList->ForeignJoinColumn = std::move(column);
        FList->ForeignJoinColumnRequired = required;
        return *this;
    }
    TDetailListDeclaration& OrderBy(std::string order) {
        FList->OrderBy = std::move(order);
        return *this;
    }
    TDetailListDeclaration& Cascade(TCascadeTypes types) {
        FList->Cascade = types;
        return *this;
    }

private:
    TDetailListMap* FList;
};

// The untyped part of a declaration; TEntityMap<T> adds the members.
class TEntityDeclaration {
public:
    explicit TEntityDeclaration(TClassMap& map) : FMap(&map) {}
    TEntityDeclaration& Table(std::string name, std::string schema = {});
    // Each call adds one model the class belongs to; the first is Model.
    TEntityDeclaration& Model(std::string name);
    // The key members in order (the members are declared as columns too).
    TEntityDeclaration& Id(std::vector<std::string> members);
    // The key's next value comes from the named sequence, with the given increment.
    TEntityDeclaration& Sequence(std::string name, int increment = 1);
    // The program sets the key before the first save.
    TEntityDeclaration& IdSetByProgram();
    // The key comes from the generator registered under the class name (TIdGeneratorRegistry).
    TEntityDeclaration& Generator(std::string generatorClassName);
    TEntityDeclaration& UniqueKey(std::vector<std::string> columns);
    TEntityDeclaration& NotAudit();
    // A many-to-one association for criteria paths ("Cidade.Nome").
    TEntityDeclaration& Association(std::string member, std::vector<std::string> joinColumns,
                                    std::type_index target, std::vector<std::string> referencedColumns = {},
                                    bool required = false);

protected:
    TReferenceDeclaration AddReference(TColumnMap column, std::string_view sqlType,
                                       TAssociationMap association);
    TDetailListDeclaration AddDetailList(TDetailListMap list);
    // The parent of joined-table inheritance: the key comes from it and is stored in primaryJoinColumns.
    // EMappingError when the parent is not registered yet.
    void SetParent(std::type_index parent, std::vector<std::string> primaryJoinColumns,
                   std::function<void*(void*)> upCast);
    // sqlType as the schema writes it: integer, bigint, varchar(n), text, memo, numeric(p,s), double, date,
    // timestamp, blob, boolean. EMappingError for any other text.
    TColumnDeclaration AddColumn(TColumnMap column, std::string_view sqlType);
    TClassMap* FMap;
};

// The declaration of one entity class T, written once per class:
//
//     m.Table("TB_BAIRRO").Model("Zuv").Id({"IdBairro"}).Sequence("TB_BAIRRO_PK");
//     m.Column("IdBairro", &TBairro::FIdBairro, "ID_BAIRRO", "integer").Required();
//     m.Column("Nome", &TBairro::FNome, "NOME", "varchar(60)").Required();
template <class T> class TEntityMap : public TEntityDeclaration {
public:
    using TEntityDeclaration::TEntityDeclaration;
    template <class M>
    TColumnDeclaration Column(std::string member, M T::*field, std::string column, std::string_view sqlType) {
        TColumnMap c;
        c.MemberName = std::move(member);
        c.ColumnName = std::move(column);
        c.IsNullable = TMemberTraits<M>::IsNullable;
        c.FieldType = &MemberTypeOf<M>();
        c.Access = TMemberAccess<T, M>::Make(field);
        if constexpr (TIsLazy<M>::value) {
            c.Lazy = true;
            c.LazyState = [field](void* o) { return &(static_cast<T*>(o)->*field).State(); };
        }
        return AddColumn(std::move(c), sqlType);
    }

    // A many-to-one reference that owns its join column; sqlType is that of the referenced column:
    //
    //     m.Reference("Cidade", &TBairro::FCidade, "ID_CIDADE",
    //     "integer").Lazy().Cascade({TCascadeType::SaveUpdate});
    template <class M>
    TReferenceDeclaration Reference(std::string member, Proxy<M> T::*field, std::string joinColumn,
                                    std::string_view sqlType, std::string referencedColumn = {}) {
        TColumnMap c;
        c.MemberName = member;
        c.ColumnName = joinColumn;
        c.IsNullable = true;
        c.AssociationMember = member;
        c.FieldType = &MemberTypeOf<Proxy<M>>();
        std::type_index target = typeid(M);
        auto resolved = std::make_shared<std::atomic<const TColumnMap*>>(nullptr);
        c.GetFunction = [field, target, referencedColumn, resolved](const void* o) -> TValue {
            const TProxyState& s = (static_cast<const T*>(o)->*field).State();
            if (!s.IsLoaded())
                return s.JoinValue;
            TObjectRef current = s.Current();
            return current.Assigned() ? ReferencedValue(current, target, referencedColumn, *resolved)
                                      : TValue();
        };
        c.SetFunction = [field](void* o, const TValue& v) {
            TProxyState& s = (static_cast<T*>(o)->*field).State();
            s.JoinValue = v;
            s.Hold({});
            s.Loaded = false;
        };
        TAssociationMap a;
        a.MemberName = std::move(member);
        a.JoinColumns = {std::move(joinColumn)};
        if (!referencedColumn.empty())
            a.ReferencedColumns = {referencedColumn};
        a.Target = target;
        a.State = [field](void* o) { return &(static_cast<T*>(o)->*field).State(); };
        a.FieldType = c.FieldType;
        return AddReference(std::move(c), sqlType, std::move(a));
    }

    // A one-to-many detail list of D, held in a TDetailList<D> or a list class derived from it that adds no
    // data:
    //
    //     m.DetailList("Cnaes", &TAlvara::FCnaes).MappedBy("Alvara").Cascade(TCascadeTypes::All());
    template <class L>
    requires std::is_base_of_v<TDetailList<typename L::TItem>, L>
        TDetailListDeclaration DetailList(std::string member, L T::*field) {
        TDetailListMap l;
        l.MemberName = std::move(member);
        l.Target = typeid(typename L::TItem);
        l.State = [field](void* o) { return &(static_cast<T*>(o)->*field).State(); };
        l.FieldType = &MemberTypeOf<L>();
        return AddDetailList(std::move(l));
    }

    // An enumeration stored as its text in a varchar(length) column; texts pairs each value with its text.
    // NULL reads as the enumeration's zero value.
    template <class E>
    requires std::is_enum_v<E> TColumnDeclaration Enumeration(std::string member, E T::*field,
                                                              std::string column, int length,
                                                              std::vector<std::pair<E, std::string>> texts) {
        return AddEnumeration(std::move(member), field, std::move(column), length, std::move(texts));
    }

    // An optional enumeration: an empty holder is stored as NULL and NULL is read as an empty holder.
    template <class E>
    requires std::is_enum_v<E> TColumnDeclaration Enumeration(std::string member, Nullable<E> T::*field,
                                                              std::string column, int length,
                                                              std::vector<std::pair<E, std::string>> texts) {
        return AddEnumeration(std::move(member), field, std::move(column), length, std::move(texts));
    }

    // Joined-table inheritance: T's own table holds T's own columns and the parent's key in
    // primaryJoinColumn; the parent, registered before T, holds the rest. The key and how it is made come
    // from the parent.
    template <class Base> void Inherits(std::string primaryJoinColumn) {
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>);
        SetParent(typeid(Base), {std::move(primaryJoinColumn)},
                  [](void* o) -> void* { return static_cast<Base*>(static_cast<T*>(o)); });
    }

private:
    // M is the enumeration E itself or Nullable<E>.
    template <class M, class E>
    TColumnDeclaration AddEnumeration(std::string member, M T::*field, std::string column, int length,
                                      std::vector<std::pair<E, std::string>> texts) {
        constexpr bool optional = !std::is_same_v<M, E>;
        TColumnMap c;
        c.MemberName = member;
        c.ColumnName = std::move(column);
        c.IsNullable = optional;
        c.FieldType = &MemberTypeOf<M>();
        auto table = std::make_shared<const std::vector<std::pair<E, std::string>>>(std::move(texts));
        c.GetFunction = [field, table, member](const void* o) -> TValue {
            const M& held = static_cast<const T*>(o)->*field;
            E value;
            if constexpr (optional) {
                if (held.IsNull())
                    return TValue();
                value = held.Value();
            } else {
                value = held;
            }
            for (const auto& [e, text] : *table)
                if (e == value)
                    return TValue(text);
            throw EMappingError("Member \"" + member + "\" holds a value without a text (" +
                                std::to_string(static_cast<long long>(value)) + ")");
        };
        c.SetFunction = [field, table, member](void* o, const TValue& v) {
            M& target = static_cast<T*>(o)->*field;
            if (v.IsNull()) {
                target = M{};
                return;
            }
            std::string text = v.AsString();
            for (const auto& [e, t] : *table)
                if (t == text) {
                    target = M(e);
                    return;
                }
            throw EMappingError("Value \"" + text + "\" is not a text of member \"" + member + "\"");
        };
        return AddColumn(std::move(c), "varchar(" + std::to_string(length) + ")");
    }
};

// The process-wide list of mapped classes, in registration order (what the type information lists).
class TMappingRegistry {
public:
    // Declares T through declare, or through T::DeclareMapping when no function is given. Registering a class
    // twice keeps the first declaration. EMappingError for a declaration without table or key.
    template <class T>
    static std::shared_ptr<const TClassMap> Register(std::string className,
                                                     std::function<void(TEntityMap<T>&)> declare = nullptr) {
        auto map = std::make_shared<TClassMap>();
        map->ClassName = std::move(className);
        map->Class = typeid(T);
        map->Create = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
        TEntityMap<T> m(*map);
        if (declare) {
            declare(m);
        } else {
            if constexpr (requires(TEntityMap<T> & d) { T::DeclareMapping(d); })
                T::DeclareMapping(m);
            else
                throw EMappingError("Class " + map->ClassName + " has no declaration");
        }
        return Add(std::move(map));
    }
    static std::vector<std::shared_ptr<const TClassMap>> Classes();
    static std::shared_ptr<const TClassMap> FindClass(std::type_index cls);
    static std::shared_ptr<const TClassMap> FindClass(std::string_view className);

private:
    static std::shared_ptr<const TClassMap> Add(std::shared_ptr<TClassMap> map);
};

// Registers a class whose body declares `static void DeclareMapping(Platform::Orm::TEntityMap<Class>&)`;
// placed after the class in its header, it runs in every program that includes the header.
#define ZUV_ORM_ENTITY(Class)                                                                                \
    inline const auto Class##_OrmRegistration = ::Platform::Orm::TMappingRegistry::Register<Class>(#Class);

// The classes of one mapping: whole models plus single classes by name.
class TMappingSetup {
public:
    TMappingSetup& AddModel(std::string modelName);
    TMappingSetup& AddClass(std::string className);
    template <class T> TMappingSetup& AddClass() {
        FClassTypes.push_back(typeid(T));
        return *this;
    }
    // The classes in registration order, each once. EMappingError for a class name that is not registered.
    std::vector<std::shared_ptr<const TClassMap>> Resolve() const;

private:
    std::vector<std::string> FModels;
    std::vector<std::string> FClassNames;
    std::vector<std::type_index> FClassTypes;
};

// One parameter of an SQL command as the command event sees it.
struct RSqlParam {
    std::string Name;
    TValue Value;
    TColumnType Type = TColumnType::Text;
    bool Secret = false;
};

// What is about to run: the SQL text and its parameters, in the order of the text.
struct RSqlExecutingArgs {
    std::string Sql;
    std::vector<RSqlParam> Params;
};

// An entity that a manager inserted, updated or deleted, with the manager, its explorer and its connection.
struct REntityEventArgs {
    TObjectRef Entity;
    const TClassMap* ClassMap = nullptr;
    TObjectManager* Manager = nullptr;
    const TMappingExplorer* Explorer = nullptr;
    std::shared_ptr<Platform::Db::IDBConnection> Connection;
};

// An update: the column values before (as last read or written) and after it.
struct RUpdatedArgs : REntityEventArgs {
    TColumnValueMap OldColumnValues;
    TColumnValueMap NewColumnValues;
};

// An item added to or taken out of a detail list; Entity and ClassMap are the owner's.
struct RCollectionItemArgs : REntityEventArgs {
    TObjectRef Item;
    const TClassMap* ItemClassMap = nullptr;
    std::string MemberName;
};

// The handlers raised before every SQL command that a manager over the explorer runs, and the entity events
// raised after the command that made the change. Handlers run on the thread of the command; an error of a
// handler stops the operation (and rolls back the manager's own transaction). Ending a subscription waits
// until no other thread runs its handler, so a subscriber that unsubscribes in its destructor may capture
// itself.
class TMappingEvents {
public:
    using THandler = std::function<void(const RSqlExecutingArgs&)>;
    using TEntityHandler = std::function<void(const REntityEventArgs&)>;
    using TUpdatedHandler = std::function<void(const RUpdatedArgs&)>;
    using TCollectionHandler = std::function<void(const RCollectionItemArgs&)>;
    struct TState; // the subscriptions
    TMappingEvents();
    // A token for Unsubscribe.
    int SubscribeSqlExecuting(THandler handler);
    // Returns once no other thread runs the handler.
    void UnsubscribeSqlExecuting(int token);
    void RaiseSqlExecuting(const RSqlExecutingArgs& args) const;
    int SubscribeInserted(TEntityHandler handler);
    int SubscribeUpdated(TUpdatedHandler handler);
    int SubscribeDeleted(TEntityHandler handler);
    int SubscribeCollectionItemAdded(TCollectionHandler handler);
    int SubscribeCollectionItemRemoved(TCollectionHandler handler);
    // Ends any subscription of an entity event; returns once no other thread runs its handler.
    void Unsubscribe(int token);
    void RaiseInserted(const REntityEventArgs& args) const;
    void RaiseUpdated(const RUpdatedArgs& args) const;
    void RaiseDeleted(const REntityEventArgs& args) const;
    void RaiseCollectionItemAdded(const RCollectionItemArgs& args) const;
    void RaiseCollectionItemRemoved(const RCollectionItemArgs& args) const;
    // Whether anything subscribes, so that a caller builds an event's arguments only for a listener.
    bool HasSqlExecutingHandlers() const;
    bool HasInsertedHandlers() const;
    bool HasUpdatedHandlers() const;
    bool HasCollectionItemAddedHandlers() const;
    // Any subscription to any event.
    bool HasHandlers() const;

private:
    std::shared_ptr<TState> FState;
};

// The statement texts of one table of a class that do not change from one entity to the next, written once
// per explorer: the key conditions name the parameters P1, P2, ... in key order.
struct RClassStatements {
    std::string SelectList;  // the columns read with the row (large values left out)
    std::string SelectByKey; // SELECT <SelectList> FROM <table> WHERE <key>
    std::string Delete;      // DELETE FROM <table> WHERE <key>
    // INSERT of every column but those declared not to be inserted, parameters P1, P2, ... in the order of
    // InsertColumns (positions in the level's Columns); written as if every large value had been read.
    std::string Insert;
    std::vector<std::size_t> InsertColumns;
    // Of the class whose own table this is: one table and no subclasses mapped here (its row is all there is
    // to read), and whether its entities need loaders (references, detail lists or large values, its
    // ancestors' included).
    bool SingleTable = false;
    bool HasLoaders = false;
    bool HasLazyColumns = false; // of this table's own columns
};

// The mapping that object managers work with: the classes of a set-up and their metadata.
class TMappingExplorer {
public:
    explicit TMappingExplorer(const TMappingSetup& setup);
    explicit TMappingExplorer(std::vector<std::shared_ptr<const TClassMap>> classes);

    const std::vector<std::shared_ptr<const TClassMap>>& Classes() const { return FClasses; }
    // Null when the class is not mapped here.
    const TClassMap* FindClassMap(std::type_index cls) const;
    const TClassMap* FindClassMap(std::string_view className) const;
    // EMappingError "Class %s is not mapped in this explorer" when absent.
    const TClassMap& GetClassMap(std::type_index cls) const;
    TMappingEvents& Events() const { return FEvents; }
    // The column values of an entity of a class mapped here, ancestors' columns first.
    TColumnValueMap GetColumnValues(const TObjectRef& entity) const;
    // The references and detail lists of a class, its own and those of its mapped ancestors (root first).
    std::vector<const TAssociationMap*> GetAssociations(std::type_index cls) const;
    std::vector<const TDetailListMap*> GetDetailLists(std::type_index cls) const;
    // The classes mapped here whose parent is cls.
    std::vector<const TClassMap*> Subclasses(std::type_index cls) const;
    bool HasSubclasses(std::type_index cls) const { return FSubclasses.count(cls) != 0; }
    // The fixed statements of a table of a class mapped here (any level of its chain); null for another.
    const RClassStatements* Statements(const TClassMap& level) const {
        auto it = FStatements.find(&level);
        return it == FStatements.end() ? nullptr : &it->second;
    }

    // The process-wide default: at first the classes of the model "Default" (those registered without a
    // model); the application replaces it at start with its own mapping.
    static std::shared_ptr<TMappingExplorer> Default();
    static void ReplaceDefault(std::shared_ptr<TMappingExplorer> explorer);
    // One explorer per model name, built on first use from the classes registered then; "Default" names the
    // classes without a model.
    static std::shared_ptr<TMappingExplorer> Get(const std::string& modelName);

private:
    void Index();

    std::vector<std::shared_ptr<const TClassMap>> FClasses;
    // Built once from FClasses, which never change: the class maps by class and the subclasses by parent.
    std::unordered_map<std::type_index, const TClassMap*> FByClass;
    std::unordered_map<std::type_index, std::vector<const TClassMap*>> FSubclasses;
    std::unordered_map<const TClassMap*, RClassStatements> FStatements;
    mutable TMappingEvents FEvents;
};

} // namespace Platform::Orm
