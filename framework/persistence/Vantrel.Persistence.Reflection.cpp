// Member access by name through the mapping, identifier texts and the tenant conditions and values.
#include "Vantrel.Persistence.Reflection.h"

#include <algorithm>
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Format.h"

namespace Vantrel::Persistence {

using Platform::Orm::TClassMap;
using Platform::Orm::TColumnMap;
using Platform::Orm::TColumnType;
using Platform::Orm::TMappingExplorer;
using Platform::Rtl::TVarType;

namespace {

// Reads and writes entity members by name and answers questions about keys, columns and member
// types from the class maps. A name is resolved to a level of the inheritance chain and a map
// entry there; PartOf then gives the part of the instance that the entry's accessors work on. The
// map comes from the default explorer, the class registry, a named model or the DAO's manager,
// depending on the method. For tenants, a class's discriminators yield generators, whose values
// become criteria, SQL text or member values.
const TClassMap& DefaultMap(std::type_index cls) {
    return TMappingExplorer::Default()->GetClassMap(cls);
}

// A column member of a class or of one of its mapped ancestors (joined-table inheritance keeps each level's
// members with that level), the class's own first.
struct RColumnMember {
    // The level that declares the column. Its accessors expect that level's part of the instance,
    // so the pair must stay together.
    const TClassMap* Level = nullptr;
    const TColumnMap* Column = nullptr;
    // The map must be the one of the instance's own class, since PartOf starts from the whole
    // entity.
    TValue Get(const TClassMap& map, const void* instance) const {
        return Column->Get(map.PartOf(*Level, instance));
    }
    void Set(const TClassMap& map, void* instance, const TValue& value) const {
        Column->Set(map.PartOf(*Level, instance), value);
    }
};

// Chain() ends with the class itself, so walking it backwards lets a subclass member win over a
// parent's member of the same name. The result points into the map and must not outlive it.
std::optional<RColumnMember> FindColumnMember(const TClassMap& map, const std::string& name) {
    const auto& chain = map.Chain();
    for (auto level = chain.rbegin(); level != chain.rend(); ++level)
        if (const TColumnMap* column = (*level)->FindColumnByMember(name))
            return RColumnMember{*level, column};
    return std::nullopt;
}

// For callers to whom an unknown name is an error; FindColumnMember itself reports it as an empty
// optional.
RColumnMember MemberOf(const TClassMap& map, const std::string& name) {
    if (auto member = FindColumnMember(map, name))
        return *member;
    throw EMemberNotFound(
        Platform::Rtl::Format("Member name \"%s\" not found in class \"%s\"", {name, map.ClassName}));
}

// Serves error messages, so it must also name a class that is not mapped; the fallback is the type
// name the runtime gives, whose form depends on the compiler.
std::string ClassNameOf(std::type_index cls) {
    auto map = Platform::Orm::TMappingRegistry::FindClass(cls);
    return map ? map->ClassName : std::string(cls.name());
}

// Doubles quotes inside the text so that it remains one SQL literal: O'Neil becomes 'O''Neil'.
std::string QuotedText(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

bool IsStringOrInteger(const TValue& value) {
    return value.Type() == TVarType::String || value.Type() == TVarType::Integer ||
           value.Type() == TVarType::Int64;
}

// Null, dates, decimals and the other kinds are refused before they reach a condition or a tenant
// lookup.
void CheckGeneratorValue(const TValue& value) {
    if (!IsStringOrInteger(value))
        throw Vantrel::Core::EVantrelCoreException(
            "Multitenant error: GeneratorValue deve ser uma string ou integer.");
}

// Whether a member of the column's declared type holds a value of this kind.
bool SameKind(TColumnType column, const TValue& value) {
    // The match is by exact kind: an Integer value does not fit an Int64 column. A false result
    // sends MultitenantSetValues on to treat the member as a reference.
    switch (value.Type()) {
    case TVarType::String:
        return column == TColumnType::String || column == TColumnType::Text || column == TColumnType::Memo;
    case TVarType::Integer:
        return column == TColumnType::Integer;
    case TVarType::Int64:
        return column == TColumnType::Int64;
    case TVarType::Decimal:
        return column == TColumnType::Decimal;
    case TVarType::Double:
        return column == TColumnType::Double;
    case TVarType::Boolean:
        return column == TColumnType::Boolean;
    case TVarType::DateTime:
        return column == TColumnType::Date || column == TColumnType::DateTime;
    case TVarType::Bytes:
        return column == TColumnType::Blob;
    case TVarType::Null:
        return false;
    }
    return false;
}

// A member found by name over a class and its mapped ancestors, the class's own members first.
struct RMember {
    // The pointers lead into the class map that was searched, so that map must stay alive while
    // the member is used.
    const TClassMap* Level = nullptr;
    const TColumnMap* Column = nullptr;
    const Platform::Orm::TAssociationMap* Association = nullptr;
    const Platform::Orm::TDetailListMap* DetailList = nullptr;
    // When a name matches several entries of a level, the association counts first, then the
    // detail list, then the column. Null means that nothing usable was found.
    const TMemberType* FieldType() const {
        if (Association)
            return Association->FieldType;
        if (DetailList)
            return DetailList->FieldType;
        return Column ? Column->FieldType : nullptr;
    }
};

std::optional<RMember> FindMember(const TClassMap& map, const std::string& name) {
    const auto& chain = map.Chain();
    for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
        // All three kinds are looked up at one level before the walk goes on to the parent, so a
        // subclass's detail list hides a parent's column of the same name.
        RMember m{*level, (*level)->FindColumnByMember(name), (*level)->FindAssociation(name),
                  (*level)->FindDetailList(name)};
        // An association declared for criteria paths only holds nothing in the entity.
        if (m.Association && !m.Association->State)
            m.Association = nullptr;
        // An entry without a field type counts as not found, and the search goes on in the parent.
        if (m.FieldType())
            return m;
    }
    return std::nullopt;
}

[[noreturn]] void RaiseMemberNotFound(const std::string& name, const std::string& className) {
    throw EMemberNotFound(
        Platform::Rtl::Format("Member name \"%s\" not found in class \"%s\"", {name, className}));
}

// The class as the class registry holds it, with the member of that name.
std::pair<std::shared_ptr<const TClassMap>, RMember> RegisteredMember(std::type_index cls,
                                                                      const std::string& name) {
    // The registry is asked instead of the default explorer, so the class need not belong to the
    // default model.
    auto map = Platform::Orm::TMappingRegistry::FindClass(cls);
    if (!map)
        RaiseMemberNotFound(name, Platform::Orm::PlainTypeName(cls));
    auto member = FindMember(*map, name);
    if (!member)
        RaiseMemberNotFound(name, map->ClassName);
    // The map travels with the member because the member's pointers lead into it. Moving the
    // shared pointer does not move the map, so they stay valid.
    return {std::move(map), *member};
}

// The type of what the member gives the program: a reference's object class, any other member's field type.
const TMemberType& PropertyType(const RMember& m) {
    const TMemberType* field = m.FieldType();
    // A field type that names no value type is returned as it is.
    if (m.Association && field->ValueType)
        return *field->ValueType;
    return *field;
}

// Goes by the accessor the type carries, not by its name as IsNullable does.
void CheckNullableType(const TMemberType& type) {
    if (!type.HasValue)
        throw Platform::Rtl::EInvalidCast("Invalid class typecast: " + type.Name() + " is no Nullable");
}

// The enabled discriminators with their query value, when the class asks for tenant criteria.
std::vector<std::pair<std::string, TValue>> CriteriaValues(std::type_index clazz) {
    std::vector<std::pair<std::string, TValue>> result;
    const RClassAttributes attributes = TPersistenceAttributes::Of(clazz);
    // The first Multitenant attribute decides. Leaving here also keeps ordinary classes away from
    // GetTenantDiscriminators, which throws for a class without discriminators.
    if (attributes.Multitenants.empty() || !attributes.Multitenants.front().IncludeCriteria())
        return result;
    for (const auto& discriminator : TPersistenceReflection::GetTenantDiscriminators(clazz)) {
        // GeneratorClass() returns a factory and the second call runs it, so a new generator is
        // made per discriminator.
        auto generator = discriminator.GeneratorClass()();
        if (!generator->IsEnabled())
            continue;
        // The unassigned entity tells the generator that a value for queries is wanted.
        result.emplace_back(discriminator.FieldName(), generator->GenerateTenantValue(TObjectRef{}));
    }
    return result;
}

} // namespace

std::vector<TValue> TPersistenceReflection::GetIdValue(const TObjectRef& Entity) {
    return DefaultMap(Entity.Class).GetIdValues(Entity.Instance.get());
}

// Gives the key as it can stand in SQL text: the number 42 stays 42, the string AB becomes 'AB'.
// Null, date, boolean and byte values raise an exception.
std::string TPersistenceReflection::GetIdValueAsString(const TValue& AIdValue) {
    switch (AIdValue.Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Decimal:
    case TVarType::Double:
        return AIdValue.AsString();
    case TVarType::String:
        return QuotedText(AIdValue.AsString());
    default:
        throw Platform::Rtl::Exception(
            "VarType not supported in \"TPersistenceReflection.GetIdValueAsString\"");
    }
}

std::string TPersistenceReflection::GetIdValueAsString(const TObjectRef& Entity) {
    const auto values = GetIdValue(Entity);
    // A composite key has no single text, so it raises the same error as an unsupported type.
    if (values.size() != 1)
        throw Platform::Rtl::Exception(
            "VarType not supported in \"TPersistenceReflection.GetIdValueAsString\"");
    return GetIdValueAsString(values.front());
}

bool TPersistenceReflection::HasIdValue(const TObjectRef& Entity) {
    return DefaultMap(Entity.Class).HasIdValue(Entity.Instance.get());
}

bool TPersistenceReflection::HasCompositeId(std::type_index AClass) {
    return DefaultMap(AClass).HasCompositeId();
}

// Joins the names of a composite key with a bar: columns A and B give "A|B", a single column A
// gives "A".
std::string TPersistenceReflection::GetIdColumn(std::type_index AClass) {
    std::string result;
    for (const auto* column : DefaultMap(AClass).IdColumns())
        result += (result.empty() ? "" : "|") + column->ColumnName;
    return result;
}

// Of a composite key this returns the first member; callers that need them all must test
// HasCompositeId first. Without key members the result is empty.
std::string TPersistenceReflection::GetIdMember(std::type_index AClass) {
    const auto& map = DefaultMap(AClass);
    return map.IdMembers.empty() ? std::string() : map.IdMembers.front();
}

std::string TPersistenceReflection::GetTable(std::type_index AClass) {
    return DefaultMap(AClass).Table;
}

// An unknown property gives an empty string, unlike GetValueMember, which raises EMemberNotFound.
std::string TPersistenceReflection::GetColumnByPropertyName(std::type_index AClass,
                                                            const std::string& APropName) {
    const auto member = FindColumnMember(DefaultMap(AClass), APropName);
    return member ? member->Column->ColumnName : std::string();
}

TValue TPersistenceReflection::GetValueMember(const TObjectRef& Entity, const std::string& AMemberName) {
    const TClassMap& map = DefaultMap(Entity.Class);
    return MemberOf(map, AMemberName).Get(map, Entity.Instance.get());
}

TValue TPersistenceReflection::GetValueMember(const TObjectRef& Entity, const std::string& AMemberName,
                                              const std::string& AModelName) {
    // The named model may map the class differently from the default one or not at all.
    // FindClassMap reports the latter as null, which becomes an error naming both class and model.
    const TClassMap* map = TMappingExplorer::Get(AModelName)->FindClassMap(Entity.Class);
    if (!map)
        throw Platform::Rtl::Exception(Platform::Rtl::Format("Classe %s não mapeada no explorer %s",
                                                             {ClassNameOf(Entity.Class), AModelName}));
    return MemberOf(*map, AMemberName).Get(*map, Entity.Instance.get());
}

// Properties and members share one set of names in the mapping, so this is the same lookup.
TValue TPersistenceReflection::GetValueProperty(const TObjectRef& Entity, const std::string& APropName) {
    return GetValueMember(Entity, APropName);
}

void TPersistenceReflection::SetValueMember(const TObjectRef& Obj, const std::string& AMemberName,
                                            const TValue& Value) {
    const TClassMap& map = DefaultMap(Obj.Class);
    const RColumnMember member = MemberOf(map, AMemberName);
    if (member.Column->IsNullable && Value.IsNull())
        return;
    member.Set(map, Obj.Instance.get(), Value);
}

void TPersistenceReflection::SetValueProperty(const TObjectRef& Obj, const std::string& APropName,
                                              const TValue& Value) {
    SetValueMember(Obj, APropName, Value);
}

// Answers from the column's mapping flag. A name that has no column raises EMemberNotFound.
bool TPersistenceReflection::IsNullable(const TObjectRef& Entity, const std::string& AMemberName) {
    return MemberOf(DefaultMap(Entity.Class), AMemberName).Column->IsNullable;
}

const TMemberType& TPersistenceReflection::GetMemberTypeInfo(const TObjectRef& obj,
                                                             const std::string& AMemberName) {
    // A reference gives the class of its object, and a Nullable is unwrapped to the type it holds.
    return GetRealType(PropertyType(RegisteredMember(obj.Class, AMemberName).second));
}

// Collects what the map knows of a member, so that a caller need not look the name up again. The
// result holds pointers into the default explorer's map and owns none of them.
std::unique_ptr<TMemberOptimization> TPersistenceReflection::GetOptimization(const TObjectRef& Obj,
                                                                             const std::string& AMemberName) {
    const TClassMap& map = DefaultMap(Obj.Class);
    // FindMember is used instead of FindColumnMember so that references and detail lists are found
    // too.
    const auto member = FindMember(map, AMemberName);
    if (!member)
        RaiseMemberNotFound(AMemberName, map.ClassName);
    auto result = std::make_unique<TMemberOptimization>();
    result->MemberName = AMemberName;
    result->ClassMap = member->Level;
    result->Column = member->Column;
    result->Association = member->Association;
    result->DetailList = member->DetailList;
    result->FieldType = member->FieldType();
    result->IsNullable = IsNullable(*result->FieldType);
    result->IsProxy = IsProxy(*result->FieldType);
    // A member that is a reference does not report IsLazy, even when its join column is marked
    // lazy.
    result->IsLazy = member->Column && member->Column->Lazy && !member->Association;
    return result;
}

// Lists the references and detail lists whose type is exactly APropertyClass; members declared
// with a descendant of that class do not match. An unregistered class gives an empty list.
std::vector<TRttiMember> TPersistenceReflection::GetPropertysByClass(const TObjectRef& Entity,
                                                                     std::type_index APropertyClass) {
    std::vector<TRttiMember> result;
    auto map = Platform::Orm::TMappingRegistry::FindClass(Entity.Class);
    if (!map)
        return result;
    auto add = [&](const std::string& name, const TMemberType& type) {
        // The stored pointer leads into the class map, not to a copy.
        if (type.Kind == Platform::Rtl::TTypeKind::Class && type.Type == APropertyClass)
            result.push_back({name, &type});
    };
    // The chain runs from the root down, so inherited members come before the class's own.
    for (const TClassMap* level : map->Chain()) {
        // Associations without State exist for criteria paths and hold nothing in the entity, so
        // they are passed over. A reference is compared by the object class it holds, a detail
        // list by its own field type.
        for (const auto& a : level->Associations)
            if (a.State && a.FieldType && a.FieldType->ValueType)
                add(a.MemberName, *a.FieldType->ValueType);
        for (const auto& l : level->DetailLists)
            if (l.FieldType)
                add(l.MemberName, *l.FieldType);
    }
    return result;
}

TValue TPersistenceReflection::GetValueMember2(const TObjectRef& Entity, const std::string& AMemberName) {
    const auto [map, member] = RegisteredMember(Entity.Class, AMemberName);
    // An object cannot be handed out as a plain column value, so references and lists are refused
    // before Column is used; for a detail list Column may be null.
    if (member.Association || member.DetailList)
        throw Platform::Rtl::EInvalidCast("Invalid class typecast: member \"" + AMemberName +
                                          "\" holds an object");
    const TValue value = member.Column->Get(map->PartOf(*member.Level, Entity.Instance.get()));
    // An empty byte value in a Nullable member is reported as null; in a member of another type it
    // stays an empty byte value.
    if (IsNullable(*member.Column->FieldType) && value.Type() == TVarType::Bytes && value.AsBytes().empty())
        return TValue();
    return value;
}

// Recognises the type by its name: a record counts when "Nullable" appears anywhere in it.
// Renaming such a type changes the answer.
bool TPersistenceReflection::IsNullable(const TMemberType& RttiType) {
    return RttiType.Kind == Platform::Rtl::TTypeKind::Record &&
           RttiType.Name().find("Nullable") != std::string::npos;
}

bool TPersistenceReflection::IsProxy(const TMemberType& RttiType) {
    return RttiType.Kind == Platform::Rtl::TTypeKind::Record &&
           RttiType.Name().find("Proxy") != std::string::npos;
}

const TMemberType& TPersistenceReflection::GetRealType(const TMemberType& RttiType) {
    const TMemberType* type = &RttiType;
    // Unwraps nested Nullables down to the innermost type. It stops at a Nullable that does not
    // name its value type, since there is nothing to follow.
    while (IsNullable(*type) && type->ValueType)
        type = type->ValueType;
    return *type;
}

// The pointer is untyped and goes straight to the type's accessor, so it must point to an object
// of exactly NullableType.
bool TPersistenceReflection::NullableHasValue(const TMemberType& NullableType, const void* Nullable) {
    CheckNullableType(NullableType);
    return NullableType.HasValue(Nullable);
}

TValue TPersistenceReflection::GetNullableValue(const TMemberType& NullableType, const void* Nullable) {
    CheckNullableType(NullableType);
    return NullableType.GetValue(Nullable);
}

void TPersistenceReflection::SetNullableValue(const TMemberType& NullableType, void* Nullable,
                                              const TValue& Value) {
    CheckNullableType(NullableType);
    NullableType.SetValue(Nullable, Value);
}

void TPersistenceReflection::CopyFields(const TObjectRef& FromObj, const TObjectRef& ToObj,
                                        bool ACopyIdValue) {
    CopyFields(FromObj, ToObj, TMappingExplorer::Default(), ACopyIdValue);
}

// Copies column members by name, so the two classes may differ; both must be mapped in the
// explorer. A null explorer means the default one.
void TPersistenceReflection::CopyFields(const TObjectRef& FromObj, const TObjectRef& ToObj,
                                        const std::shared_ptr<TMappingExplorer>& AExplorer,
                                        bool ACopyIdValue) {
    const auto& explorer = AExplorer ? AExplorer : TMappingExplorer::Default();
    const TClassMap& from = explorer->GetClassMap(FromObj.Class);
    const TClassMap& to = explorer->GetClassMap(ToObj.Class);
    // The source needs a key member even when the key is to be copied, because its name is read
    // next.
    if (from.IdMembers.empty())
        throw Platform::Rtl::EListError("List index out of bounds (0)");
    const std::string& idMember = from.IdMembers.front();
    // Names already handled. The chain runs from the root down, so a key that appears at two
    // levels is read from the parent's level.
    std::vector<std::string> copied;
    for (const TClassMap* level : from.Chain())
        for (const auto& column : level->Columns) {
            // A subclass holds its parent's key again, as the column that joins the two tables.
            if (std::find(copied.begin(), copied.end(), column.MemberName) != copied.end())
                continue;
            copied.push_back(column.MemberName);
            const auto target = FindColumnMember(to, column.MemberName);
            // Members the target does not have are passed over. With ACopyIdValue false, the
            // target keeps its value in the member that is the source's first key member.
            if (!target || (!ACopyIdValue && column.MemberName == idMember))
                continue;
            const void* source = from.PartOf(*level, FromObj.Instance.get());
            void* destination = to.PartOf(*target->Level, ToObj.Instance.get());
            // A reference that holds its object carries the object over, not only the join value that finds
            // it again: no manager read the target, so nothing would find it there.
            const auto* sourceReference = level->FindAssociation(column.AssociationMember);
            const auto* targetReference = target->Level->FindAssociation(target->Column->AssociationMember);
            // The object is carried over when both sides hold a reference of the same target
            // class; otherwise the join value is copied below.
            if (!column.AssociationMember.empty() && sourceReference && sourceReference->State &&
                targetReference && targetReference->State &&
                targetReference->Target == sourceReference->Target) {
                // State takes a pointer to a mutable instance, hence the cast; the source is only
                // read here.
                const auto& held = *sourceReference->State(const_cast<void*>(source));
                // A reference not yet loaded falls through to the join value, so copying does not
                // trigger a load.
                if (held.IsLoaded()) {
                    targetReference->State(destination)->Set(held.Current());
                    // The reference is set, so copying the join column as well is skipped.
                    continue;
                }
            }
            target->Column->Set(destination, column.Get(source));
        }
}

std::optional<Replication> TPersistenceReflection::GetReplicationAttribute(std::type_index AClass) {
    const auto attributes = TPersistenceAttributes::Of(AClass);
    if (attributes.Replications.empty())
        return std::nullopt;
    // With several Replication attributes the last one counts.
    return attributes.Replications.back();
}

bool TPersistenceReflection::IsMultitenantClass(std::type_index Clazz) {
    return !TPersistenceAttributes::Of(Clazz).Multitenants.empty();
}

std::vector<TenantDiscriminator> TPersistenceReflection::GetTenantDiscriminators(std::type_index Clazz) {
    auto discriminators = TPersistenceAttributes::Of(Clazz).TenantDiscriminators;
    // Callers ask for discriminators of multitenant classes, so an empty list is a mapping error
    // and raises, naming the class. Test IsMultitenantClass first where the class may be an
    // ordinary one.
    if (discriminators.empty()) {
        const TClassMap* map = TMappingExplorer::Default()->FindClassMap(Clazz);
        throw Vantrel::Core::EVantrelCoreException(
            Platform::Rtl::Format("A classe %s, definida como Multitenant, não possui TenantDiscriminator",
                                  {map ? map->ClassName : ClassNameOf(Clazz)}));
    }
    return discriminators;
}

// Adds one equality condition per enabled discriminator. The criteria stays as it was when the
// class does not ask for tenant criteria or its generators are disabled.
void TPersistenceReflection::MultitenantSetCriteria(std::type_index Clazz,
                                                    Platform::Orm::TCriteria<>& ACriteria) {
    for (const auto& [member, value] : CriteriaValues(Clazz)) {
        CheckGeneratorValue(value);
        ACriteria.Add(Platform::Orm::Linq().Eq(member, value));
    }
}

// Builds the same conditions as text, with column names in place of member names. Columns
// TENANT_ID and REGION with the values 7 and N give "(TENANT_ID = 7) AND (REGION = 'N')".
std::string TPersistenceReflection::MultitenantGetSqlCriteria(std::type_index Clazz) {
    std::string result;
    for (const auto& [member, value] : CriteriaValues(Clazz)) {
        CheckGeneratorValue(value);
        const std::string text =
            value.Type() == TVarType::String ? QuotedText(value.AsString()) : value.AsString();
        result += "(" + MemberOf(DefaultMap(Clazz), member).Column->ColumnName + " = " + text + ") AND ";
    }
    // Cuts the last " AND ", which is 5 characters long. An empty result means no condition, so
    // the caller must then leave out its own WHERE or AND.
    if (!result.empty())
        result.resize(result.size() - 5);
    return result;
}

void TPersistenceReflection::MultitenantSetValues(const TObjectRef& Entity, IDAO<>& DAO) {
    // The map comes from the DAO's own manager, since the entity may belong to a model other than
    // the default one.
    const TClassMap& map = DAO.Manager().Explorer()->GetClassMap(Entity.Class);
    for (const auto& discriminator : GetTenantDiscriminators(Entity.Class)) {
        auto generator = discriminator.GeneratorClass()();
        if (!generator->IsEnabled())
            continue;
        // Unlike the query methods, this passes the entity, so a generator can derive the value
        // from it.
        const TValue value = generator->GenerateTenantValue(Entity);
        const TColumnMap* column = map.FindColumnByMember(discriminator.FieldName());
        // A plain member takes the value directly: a string value goes into a String, Text or Memo
        // column and the lookup below is skipped.
        if (column && SameKind(column->Type, value)) {
            column->Set(Entity.Instance.get(), value);
            continue;
        }
        // Otherwise the member must be a reference to the tenant entity, which is looked up by the value.
        const auto* association = map.FindAssociation(discriminator.FieldName());
        if (!association || !association->State)
            throw Vantrel::Core::EVantrelCoreException(
                Platform::Rtl::Format("Multitenant error: Field %s da classe %s não é um objeto válido.",
                                      {discriminator.FieldName(), map.ClassName}));
        // Checked here and not earlier, because a plain member may take other kinds, such as a
        // decimal, while a lookup key must be a string or integer.
        CheckGeneratorValue(value);
        // Find applies no tenant filter, so the tenant entity is found by its key alone.
        const TObjectRef tenant = DAO.Find(association->Target, value);
        association->State(Entity.Instance.get())->Set(tenant);
    }
}

} // namespace Vantrel::Persistence
