// Mapping metadata: entity declarations, member access by name, named models, set-ups and explorers.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>
#include "Platform.Orm.Exceptions.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Orm {

using Platform::Rtl::TValue;

// A value-or-nothing holder; an empty holder is written as NULL and NULL is read as an empty holder.
template <class T>
class Nullable {
public:
    Nullable() = default;
    Nullable(std::nullptr_t) {}
    Nullable(const T& value) : FValue(value), FHasValue(true) {}  // NOLINT: a value converts, as in assignment
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Nullable>>>
    Nullable(U&& value) : FValue(std::forward<U>(value)), FHasValue(true) {}  // NOLINT
    bool HasValue() const { return FHasValue; }
    bool IsNull() const { return !FHasValue; }
    // The value; a default value when empty, as the platform's holder reads.
    const T& Value() const { return FValue; }
    T ValueOrDefault(const T& fallback = T()) const { return FHasValue ? FValue : fallback; }
    void Clear() { FValue = T(); FHasValue = false; }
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
    template <class T>
    static TObjectRef Of(const std::shared_ptr<T>& object) {
        return {std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(object)), typeid(T)};
    }
    // The instance as T; null when it holds another class.
    template <class T>
    std::shared_ptr<T> As() const {
        return Class == typeid(T) ? std::static_pointer_cast<T>(Instance) : nullptr;
    }
};

// One mapped column and the access to its member. Get/Set move the member's value as a TValue; an empty
// optional holder reads as Null, and Null sets it empty (a plain member gets 0, "" or false).
struct TColumnMap {
    std::string MemberName;
    std::string ColumnName;
    TColumnType Type = TColumnType::Integer;
    int Length = 0;             // characters of varchar(n)
    int Precision = 0, Scale = 0;
    int MaxLength = 0;          // 0: no limit checked before insert and update
    bool Required = false;
    bool Unique = false;
    bool Lazy = false;
    bool NoInsert = false;
    bool NoUpdate = false;
    bool Secret = false;        // the value is never written out by a command listener
    bool IsNullable = false;    // the member is a value-or-nothing holder
    std::function<TValue(const void*)> Get;
    std::function<void(void*, const TValue&)> Set;
};

// A many-to-one association as the criteria see it: the member, its join columns and the target class.
// The lazy holder of the member and its loading come with the associations themselves.
struct TAssociationMap {
    std::string MemberName;
    std::vector<std::string> JoinColumns;
    std::vector<std::string> ReferencedColumns;  // empty: the target's key columns
    std::type_index Target = typeid(void);
    bool Required = false;
};

// The mapping of one entity class. Immutable once registered; explorers share it.
class TClassMap {
public:
    std::string ClassName;
    std::type_index Class = typeid(void);
    std::string Model;                 // "" for a class registered by name only
    std::string Schema;
    std::string Table;
    std::vector<std::string> IdMembers;
    TIdGeneratorKind IdKind = TIdGeneratorKind::None;
    std::string SequenceName;
    int SequenceIncrement = 1;
    std::string GeneratorClassName;   // for TIdGeneratorKind::Custom
    std::vector<std::vector<std::string>> UniqueKeys;
    bool NotAudit = false;
    std::vector<TColumnMap> Columns;
    std::vector<TAssociationMap> Associations;
    std::function<std::shared_ptr<void>()> Create;
    // Positions of the key members in Columns, in key order; filled at registration.
    std::vector<std::size_t> IdColumnIndexes;

    // "SCHEMA.TABLE" or "TABLE".
    std::string QualifiedTable() const;
    const TColumnMap* FindColumnByMember(std::string_view memberName) const;
    const TColumnMap* FindColumnByName(std::string_view columnName) const;
    const TAssociationMap* FindAssociation(std::string_view memberName) const;
    // The key columns in key order.
    std::vector<const TColumnMap*> IdColumns() const;
    bool HasCompositeId() const { return IdMembers.size() > 1; }

    // Member access by name: EMappingError "Member name \"%s\" not found in class \"%s\"" for an unmapped member.
    const TColumnMap& Member(std::string_view memberName) const;
    TValue GetMemberValue(const void* instance, std::string_view memberName) const;
    void SetMemberValue(void* instance, std::string_view memberName, const TValue& value) const;
    bool IsNullable(std::string_view memberName) const { return Member(memberName).IsNullable; }
    TColumnType MemberType(std::string_view memberName) const { return Member(memberName).Type; }

    // The key values in key order; a single key gives one value.
    std::vector<TValue> GetIdValues(const void* instance) const;
    void SetIdValues(void* instance, const std::vector<TValue>& values) const;
    // Whether every key member holds a value (not Null, not 0 for integers, not "" for text, not 0 for dates).
    bool HasIdValue(const void* instance) const;
};

// Conversions between member types and TValue, for the member types the declarations use.
template <class M>
struct TMemberTraits;

#define ZUV_ORM_MEMBER_TRAITS(Type, Read)                                                           \
    template <>                                                                                     \
    struct TMemberTraits<Type> {                                                                    \
        static constexpr bool IsNullable = false;                                                   \
        static TValue Get(const Type& m) { return TValue(m); }                                      \
        static void Set(Type& m, const TValue& v) { m = v.IsNull() ? Type{} : static_cast<Type>(v.Read()); } \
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

template <class T>
struct TMemberTraits<Nullable<T>> {
    static constexpr bool IsNullable = true;
    static TValue Get(const Nullable<T>& m) { return m.HasValue() ? TMemberTraits<T>::Get(m.Value()) : TValue(); }
    static void Set(Nullable<T>& m, const TValue& v) {
        if (v.IsNull()) {
            m.Clear();
        } else {
            T value{};
            TMemberTraits<T>::Set(value, v);
            m = Nullable<T>(value);
        }
    }
};

// Refinements of the column just declared.
class TColumnDeclaration {
public:
    explicit TColumnDeclaration(TColumnMap& column) : FColumn(&column) {}
    TColumnDeclaration& Required() { FColumn->Required = true; return *this; }
    TColumnDeclaration& Unique() { FColumn->Unique = true; return *this; }
    TColumnDeclaration& Lazy() { FColumn->Lazy = true; return *this; }
    TColumnDeclaration& NoInsert() { FColumn->NoInsert = true; return *this; }
    TColumnDeclaration& NoUpdate() { FColumn->NoUpdate = true; return *this; }
    TColumnDeclaration& Secret() { FColumn->Secret = true; return *this; }
    TColumnDeclaration& MaxLength(int length) { FColumn->MaxLength = length; return *this; }
private:
    TColumnMap* FColumn;
};

// The untyped part of a declaration; TEntityMap<T> adds the members.
class TEntityDeclaration {
public:
    explicit TEntityDeclaration(TClassMap& map) : FMap(&map) {}
    TEntityDeclaration& Table(std::string name, std::string schema = {});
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
    TEntityDeclaration& Association(std::string member, std::vector<std::string> joinColumns, std::type_index target,
                                    std::vector<std::string> referencedColumns = {}, bool required = false);
protected:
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
template <class T>
class TEntityMap : public TEntityDeclaration {
public:
    using TEntityDeclaration::TEntityDeclaration;
    template <class M>
    TColumnDeclaration Column(std::string member, M T::*field, std::string column, std::string_view sqlType) {
        TColumnMap c;
        c.MemberName = std::move(member);
        c.ColumnName = std::move(column);
        c.IsNullable = TMemberTraits<M>::IsNullable;
        c.Get = [field](const void* o) { return TMemberTraits<M>::Get(static_cast<const T*>(o)->*field); };
        c.Set = [field](void* o, const TValue& v) { TMemberTraits<M>::Set(static_cast<T*>(o)->*field, v); };
        return AddColumn(std::move(c), sqlType);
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
            if constexpr (requires(TEntityMap<T>& d) { T::DeclareMapping(d); })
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

// Registers a class whose body declares `static void DeclareMapping(Platform::Orm::TEntityMap<Class>&)`; placed
// after the class in its header, it runs in every program that includes the header.
#define ZUV_ORM_ENTITY(Class) \
    inline const auto Class##_OrmRegistration = ::Platform::Orm::TMappingRegistry::Register<Class>(#Class);

// The classes of one mapping: whole models plus single classes by name.
class TMappingSetup {
public:
    TMappingSetup& AddModel(std::string modelName);
    TMappingSetup& AddClass(std::string className);
    template <class T>
    TMappingSetup& AddClass() { FClassTypes.push_back(typeid(T)); return *this; }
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

// The handlers raised before every SQL command that a manager over the explorer runs. Handlers run on the
// thread of the command; an error of a handler stops the command.
class TMappingEvents {
public:
    using THandler = std::function<void(const RSqlExecutingArgs&)>;
    TMappingEvents();
    // A token for Unsubscribe.
    int SubscribeSqlExecuting(THandler handler);
    void UnsubscribeSqlExecuting(int token);
    void RaiseSqlExecuting(const RSqlExecutingArgs& args) const;
private:
    struct TState;
    std::shared_ptr<TState> FState;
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

    // The process-wide default: at first the classes of the model "Default" (those registered without a model);
    // the application replaces it at start with its own mapping.
    static std::shared_ptr<TMappingExplorer> Default();
    static void ReplaceDefault(std::shared_ptr<TMappingExplorer> explorer);
    // One explorer per model name, built on first use from the classes registered then; "Default" names the
    // classes without a model.
    static std::shared_ptr<TMappingExplorer> Get(const std::string& modelName);
private:
    std::vector<std::shared_ptr<const TClassMap>> FClasses;
    mutable TMappingEvents FEvents;
};

}
