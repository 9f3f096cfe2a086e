// Member access by name through the mapping, identifier texts and the tenant conditions and values.
#include "Vantrel.Persistence.Reflection.h"

#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Format.h"

namespace Vantrel::Persistence {

using Platform::Orm::TClassMap;
using Platform::Orm::TColumnMap;
using Platform::Orm::TColumnType;
using Platform::Orm::TMappingExplorer;
using Platform::Rtl::TVarType;

namespace {

const TClassMap& DefaultMap(std::type_index cls) {
    return TMappingExplorer::Default()->GetClassMap(cls);
}

const TColumnMap& MemberOf(const TClassMap& map, const std::string& name) {
    const TColumnMap* column = map.FindColumnByMember(name);
    if (!column)
        throw EMemberNotFound(
            Platform::Rtl::Format("Member name \"%s\" not found in class \"%s\"", {name, map.ClassName}));
    return *column;
}

std::string ClassNameOf(std::type_index cls) {
    auto map = Platform::Orm::TMappingRegistry::FindClass(cls);
    return map ? map->ClassName : std::string(cls.name());
}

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

void CheckGeneratorValue(const TValue& value) {
    if (!IsStringOrInteger(value))
        throw Vantrel::Core::EVantrelCoreException(
            "Multitenant error: GeneratorValue deve ser uma string ou integer.");
}

// Whether a member of the column's declared type holds a value of this kind.
bool SameKind(TColumnType column, const TValue& value) {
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

// The enabled discriminators with their query value, when the class asks for tenant criteria.
std::vector<std::pair<std::string, TValue>> CriteriaValues(std::type_index clazz) {
    std::vector<std::pair<std::string, TValue>> result;
    const RClassAttributes attributes = TPersistenceAttributes::Of(clazz);
    if (attributes.Multitenants.empty() || !attributes.Multitenants.front().IncludeCriteria())
        return result;
    for (const auto& discriminator : TPersistenceReflection::GetTenantDiscriminators(clazz)) {
        auto generator = discriminator.GeneratorClass()();
        if (!generator->IsEnabled())
            continue;
        result.emplace_back(discriminator.FieldName(), generator->GenerateTenantValue(TObjectRef{}));
    }
    return result;
}

} // namespace

std::vector<TValue> TPersistenceReflection::GetIdValue(const TObjectRef& Entity) {
    return DefaultMap(Entity.Class).GetIdValues(Entity.Instance.get());
}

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

std::string TPersistenceReflection::GetIdColumn(std::type_index AClass) {
    std::string result;
    for (const auto* column : DefaultMap(AClass).IdColumns())
        result += (result.empty() ? "" : "|") + column->ColumnName;
    return result;
}

std::string TPersistenceReflection::GetIdMember(std::type_index AClass) {
    const auto& map = DefaultMap(AClass);
    return map.IdMembers.empty() ? std::string() : map.IdMembers.front();
}

std::string TPersistenceReflection::GetTable(std::type_index AClass) {
    return DefaultMap(AClass).Table;
}

std::string TPersistenceReflection::GetColumnByPropertyName(std::type_index AClass,
                                                            const std::string& APropName) {
    const TColumnMap* column = DefaultMap(AClass).FindColumnByMember(APropName);
    return column ? column->ColumnName : std::string();
}

TValue TPersistenceReflection::GetValueMember(const TObjectRef& Entity, const std::string& AMemberName) {
    return MemberOf(DefaultMap(Entity.Class), AMemberName).Get(Entity.Instance.get());
}

TValue TPersistenceReflection::GetValueMember(const TObjectRef& Entity, const std::string& AMemberName,
                                              const std::string& AModelName) {
    const TClassMap* map = TMappingExplorer::Get(AModelName)->FindClassMap(Entity.Class);
    if (!map)
        throw Platform::Rtl::Exception(Platform::Rtl::Format("Classe %s não mapeada no explorer %s",
                                                             {ClassNameOf(Entity.Class), AModelName}));
    return MemberOf(*map, AMemberName).Get(Entity.Instance.get());
}

TValue TPersistenceReflection::GetValueProperty(const TObjectRef& Entity, const std::string& APropName) {
    return GetValueMember(Entity, APropName);
}

void TPersistenceReflection::SetValueMember(const TObjectRef& Obj, const std::string& AMemberName,
                                            const TValue& Value) {
    const TColumnMap& column = MemberOf(DefaultMap(Obj.Class), AMemberName);
    if (column.IsNullable && Value.IsNull())
        return;
    column.Set(Obj.Instance.get(), Value);
}

void TPersistenceReflection::SetValueProperty(const TObjectRef& Obj, const std::string& APropName,
                                              const TValue& Value) {
    SetValueMember(Obj, APropName, Value);
}

bool TPersistenceReflection::IsNullable(const TObjectRef& Entity, const std::string& AMemberName) {
    return MemberOf(DefaultMap(Entity.Class), AMemberName).IsNullable;
}

void TPersistenceReflection::CopyFields(const TObjectRef& FromObj, const TObjectRef& ToObj,
                                        bool ACopyIdValue) {
    CopyFields(FromObj, ToObj, TMappingExplorer::Default(), ACopyIdValue);
}

void TPersistenceReflection::CopyFields(const TObjectRef& FromObj, const TObjectRef& ToObj,
                                        const std::shared_ptr<TMappingExplorer>& AExplorer,
                                        bool ACopyIdValue) {
    const auto& explorer = AExplorer ? AExplorer : TMappingExplorer::Default();
    const TClassMap& from = explorer->GetClassMap(FromObj.Class);
    const TClassMap& to = explorer->GetClassMap(ToObj.Class);
    if (from.IdMembers.empty())
        throw Platform::Rtl::EListError("List index out of bounds (0)");
    const std::string& idMember = from.IdMembers.front();
    for (const auto& column : from.Columns) {
        const TColumnMap* target = to.FindColumnByMember(column.MemberName);
        if (!target || (!ACopyIdValue && column.MemberName == idMember))
            continue;
        target->Set(ToObj.Instance.get(), column.Get(FromObj.Instance.get()));
    }
}

std::optional<Replication> TPersistenceReflection::GetReplicationAttribute(std::type_index AClass) {
    const auto attributes = TPersistenceAttributes::Of(AClass);
    if (attributes.Replications.empty())
        return std::nullopt;
    return attributes.Replications.back();
}

bool TPersistenceReflection::IsMultitenantClass(std::type_index Clazz) {
    return !TPersistenceAttributes::Of(Clazz).Multitenants.empty();
}

std::vector<TenantDiscriminator> TPersistenceReflection::GetTenantDiscriminators(std::type_index Clazz) {
    auto discriminators = TPersistenceAttributes::Of(Clazz).TenantDiscriminators;
    if (discriminators.empty()) {
        const TClassMap* map = TMappingExplorer::Default()->FindClassMap(Clazz);
        throw Vantrel::Core::EVantrelCoreException(
            Platform::Rtl::Format("A classe %s, definida como Multitenant, não possui TenantDiscriminator",
                                  {map ? map->ClassName : ClassNameOf(Clazz)}));
    }
    return discriminators;
}

void TPersistenceReflection::MultitenantSetCriteria(std::type_index Clazz,
                                                    Platform::Orm::TCriteria<>& ACriteria) {
    for (const auto& [member, value] : CriteriaValues(Clazz))
        ACriteria.Add(Platform::Orm::Linq().Eq(member, value));
}

std::string TPersistenceReflection::MultitenantGetSqlCriteria(std::type_index Clazz) {
    std::string result;
    for (const auto& [member, value] : CriteriaValues(Clazz)) {
        CheckGeneratorValue(value);
        const std::string text =
            value.Type() == TVarType::String ? QuotedText(value.AsString()) : value.AsString();
        result += "(" + MemberOf(DefaultMap(Clazz), member).ColumnName + " = " + text + ") AND ";
    }
    if (!result.empty())
        result.resize(result.size() - 5);
    return result;
}

void TPersistenceReflection::MultitenantSetValues(const TObjectRef& Entity, IDAO<>& DAO) {
    const TClassMap& map = DAO.Manager().Explorer()->GetClassMap(Entity.Class);
    for (const auto& discriminator : GetTenantDiscriminators(Entity.Class)) {
        auto generator = discriminator.GeneratorClass()();
        if (!generator->IsEnabled())
            continue;
        const TValue value = generator->GenerateTenantValue(Entity);
        const TColumnMap* column = map.FindColumnByMember(discriminator.FieldName());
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
        CheckGeneratorValue(value);
        const TObjectRef tenant = DAO.Find(association->Target, value);
        auto* state = association->State(Entity.Instance.get());
        state->Object = tenant;
        state->Loaded = true;
    }
}

} // namespace Vantrel::Persistence
