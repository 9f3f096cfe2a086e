// Reading and writing mapped entities by member name, identifier helpers and the multitenant operations.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>
#include "Platform.Orm.Criteria.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.Attributes.h"
#include "Vantrel.Persistence.Interfaces.h"

namespace Vantrel::Persistence {

ZUV_DECLARE_EXCEPTION(EMemberNotFound, Vantrel::Core::EVantrelCoreException)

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
};

} // namespace Vantrel::Persistence
