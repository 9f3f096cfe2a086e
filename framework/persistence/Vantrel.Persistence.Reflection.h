// Reading and writing mapped entities by member name, identifier helpers and the multitenant operations.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>
#include "Platform.Orm.Criteria.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.Attributes.h"
#include "Vantrel.Persistence.Interfaces.h"

namespace Vantrel::Persistence {

ZUV_DECLARE_EXCEPTION(EMemberNotFound, Vantrel::Core::EVantrelCoreException)

using Platform::Orm::TMemberType;

// What the mapping holds of one member of a class: its column, its reference or its detail list (one of them,
// or a reference with its join column), and the types of its field and of the value it gives.
struct TMemberOptimization {
    std::string MemberName;
    const Platform::Orm::TClassMap* ClassMap = nullptr; // the class (of the chain) that declares the member
    const Platform::Orm::TColumnMap* Column = nullptr;
    const Platform::Orm::TAssociationMap* Association = nullptr;
    const Platform::Orm::TDetailListMap* DetailList = nullptr;
    const TMemberType* FieldType = nullptr;
    bool IsNullable = false; // a value-or-nothing holder
    bool IsProxy = false;    // a reference read on first access
    bool IsLazy = false;     // a large value read on first access
};

// One member as the type information gives it: its name and its type.
struct TRttiMember {
    std::string Name;
    const TMemberType* Type = nullptr;
};

// Class methods only. Without a model the mapper's default mapping explorer is used.
class TPersistenceReflection {
public:
    TPersistenceReflection() = delete;

    // The key values in key order (one for a single key).
    static std::vector<TValue> GetIdValue(const TObjectRef& Entity);
    // A number as its text; a string in single quotes with inner quotes doubled; any other kind raises.
    static std::string GetIdValueAsString(const TValue& AIdValue);
    static std::string GetIdValueAsString(const TObjectRef& Entity);
    static bool HasIdValue(const TObjectRef& Entity);
    static bool HasCompositeId(std::type_index AClass);
    // The key columns joined by "|"; "" for none.
    static std::string GetIdColumn(std::type_index AClass);
    // The first key member; "" when the class has none.
    static std::string GetIdMember(std::type_index AClass);
    static std::string GetTable(std::type_index AClass);
    // "" when the member is not mapped to a column.
    static std::string GetColumnByPropertyName(std::type_index AClass, const std::string& APropName);

    static TValue GetValueMember(const TObjectRef& Entity, const std::string& AMemberName);
    // Through the explorer of the named model; a class not mapped there raises.
    static TValue GetValueMember(const TObjectRef& Entity, const std::string& AMemberName,
                                 const std::string& AModelName);
    static TValue GetValueProperty(const TObjectRef& Entity, const std::string& APropName);
    // Null given to a value-or-nothing member leaves the member as it is.
    static void SetValueMember(const TObjectRef& Obj, const std::string& AMemberName, const TValue& Value);
    static void SetValueProperty(const TObjectRef& Obj, const std::string& APropName, const TValue& Value);
    static bool IsNullable(const TObjectRef& Entity, const std::string& AMemberName);

    // Entities are C++ classes with fields only. A member's type is that of what it gives the program: a
    // reference's is its object's class (its field is a Proxy<Target>), an optional value's Nullable<T>, a
    // detail list's its list class. Members are looked up by name over the class and its mapped ancestors as
    // the class registry holds them, whatever model maps the class.
    //
    // The type of the member, unwrapped by GetRealType; EMemberNotFound for a name the class lacks.
    static const TMemberType& GetMemberTypeInfo(const TObjectRef& obj, const std::string& AMemberName);
    // The mapping's description of the member (default model); the caller owns it. EMemberNotFound for a name
    // the class lacks.
    static std::unique_ptr<TMemberOptimization> GetOptimization(const TObjectRef& Obj,
                                                                const std::string& AMemberName);
    // The members whose type is a class type, exactly APropertyClass (a descendant does not count): detail
    // lists of that list class and references whose object is of that class; empty when none.
    static std::vector<TRttiMember> GetPropertysByClass(const TObjectRef& Entity,
                                                        std::type_index APropertyClass);
    // The member's value read from its field: a value-or-nothing holder gives its value, or Null when it
    // holds none or an empty value (no bytes); a large value not read yet gives Null; a reference or a detail
    // list (an object) raises EInvalidCast, as no variant holds one. EMemberNotFound for a name the class
    // lacks.
    static TValue GetValueMember2(const TObjectRef& Entity, const std::string& AMemberName);

    // A record type named as a value-or-nothing holder (Nullable<T>) or a lazy reference (Proxy<T>).
    static bool IsNullable(const TMemberType& RttiType);
    static bool IsProxy(const TMemberType& RttiType);
    // A value-or-nothing holder's value type (FValue), unwrapped again while that is a holder too; any other
    // type as it is.
    static const TMemberType& GetRealType(const TMemberType& RttiType);
    // The fields of the holder at Nullable, of the type NullableType: FHasValue; FValue (the type's empty
    // value while it holds none); FValue := Value with FHasValue := Value is not Null. EInvalidCast when the
    // type is no value-or-nothing holder.
    static bool NullableHasValue(const TMemberType& NullableType, const void* Nullable);
    static TValue GetNullableValue(const TMemberType& NullableType, const void* Nullable);
    static void SetNullableValue(const TMemberType& NullableType, void* Nullable, const TValue& Value);

    // The same over the types themselves.
    template <class T> static constexpr bool IsNullable() { return TIsNullable<T>::value; }
    template <class T> static constexpr bool IsProxy() { return TIsProxy<T>::value; }
    template <class T> static bool NullableHasValue(const Platform::Orm::Nullable<T>& Nullable) {
        return NullableHasValue(Platform::Orm::MemberTypeOf<Platform::Orm::Nullable<T>>(), &Nullable);
    }
    template <class T> static TValue GetNullableValue(const Platform::Orm::Nullable<T>& Nullable) {
        return GetNullableValue(Platform::Orm::MemberTypeOf<Platform::Orm::Nullable<T>>(), &Nullable);
    }
    template <class T>
    static void SetNullableValue(Platform::Orm::Nullable<T>& Nullable, const TValue& Value) {
        SetNullableValue(Platform::Orm::MemberTypeOf<Platform::Orm::Nullable<T>>(), &Nullable, Value);
    }

    // Copies every mapped member of the source that the target has by name; the key only when asked.
    static void CopyFields(const TObjectRef& FromObj, const TObjectRef& ToObj, bool ACopyIdValue);
    static void CopyFields(const TObjectRef& FromObj, const TObjectRef& ToObj,
                           const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer,
                           bool ACopyIdValue);

    // The last Replication attribute of the class.
    static std::optional<Replication> GetReplicationAttribute(std::type_index AClass);
    static bool IsMultitenantClass(std::type_index Clazz);
    static std::vector<TenantDiscriminator> GetTenantDiscriminators(std::type_index Clazz);
    // Adds an equality condition per enabled discriminator when the class asks for tenant criteria.
    static void MultitenantSetCriteria(std::type_index Clazz, Platform::Orm::TCriteria<>& ACriteria);
    // Sets each enabled discriminator member of the entity to its tenant value before a save.
    static void MultitenantSetValues(const TObjectRef& Entity, IDAO<>& DAO);
    // "(C1 = 'x') AND (C2 = 7)" over the enabled discriminators; "" when there is none or no criteria is
    // wanted.
    static std::string MultitenantGetSqlCriteria(std::type_index Clazz);

private:
    template <class T> struct TIsNullable : std::false_type {};
    template <class T> struct TIsNullable<Platform::Orm::Nullable<T>> : std::true_type {};
    template <class T> struct TIsProxy : std::false_type {};
    template <class T> struct TIsProxy<Platform::Orm::Proxy<T>> : std::true_type {};
};

// GetRealType over the types themselves: a value-or-nothing holder's value type, unwrapped again while that
// is a holder too; any other type as it is.
template <class T> struct TRealType { using Type = T; };
template <class T> struct TRealType<Platform::Orm::Nullable<T>> : TRealType<T> {};
template <class T> using TRealTypeOf = typename TRealType<T>::Type;

} // namespace Vantrel::Persistence
