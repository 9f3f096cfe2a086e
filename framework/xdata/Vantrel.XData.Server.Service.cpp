// Tenant checks and key handling of the REST data services; the base of the other service implementations.
#include "Vantrel.XData.Server.Service.h"

#include "Platform.Orm.Mapping.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Reflection.h"
#include "Vantrel.XData.Server.Module.h"

namespace Vantrel::XData {

using Vantrel::Persistence::TPersistenceReflection;

// Ties data services to the tenant, the object manager and the connection of the running request.
// This check compares an entity's tenant members with the values its generators give now; a null
// entity or a class without tenants passes, and one differing discriminator is enough to fail. The
// other functions fill tenant values, clear generated keys, open a transaction and supply DAOs,
// taking the request from TXDataOperationContext::Current() where they need it.
bool IsOfCurrentTenant(const TObjectRef& AEntity) {
    if (!AEntity.Assigned() || !TPersistenceReflection::IsMultitenantClass(AEntity.Class))
        return true;
    const auto map = Platform::Orm::TMappingRegistry::FindClass(AEntity.Class);
    for (const auto& discriminator : TPersistenceReflection::GetTenantDiscriminators(AEntity.Class)) {
        auto generator = discriminator.GeneratorClass()();
        // A disabled generator puts no condition on the entity.
        if (!generator->IsEnabled())
            continue;
        const TValue expected = generator->GenerateTenantValue(TObjectRef{});
        TValue actual;
        bool found = false;
        if (map) {
            for (const auto* level : map->Chain())
                for (const auto& c : level->Columns)
                    if (c.MemberName == discriminator.FieldName()) {
                        // A reference's join column holds the tenant entity's key.
                        actual = c.Get(map->PartOf(*level, AEntity.Instance.get()));
                        found = true;
                    }
        }
        // No mapped column bears the discriminator's name, so the member is read by reflection
        // instead.
        if (!found)
            actual = TPersistenceReflection::GetValueMember(AEntity, discriminator.FieldName());
        // A null matches only another null; otherwise the text forms are compared, so the two
        // values need not have the same type.
        if (actual.IsNull() != expected.IsNull() || actual.AsString() != expected.AsString())
            return false;
    }
    return true;
}

void SetCurrentTenant(const TObjectRef& AEntity, Vantrel::Persistence::IDAO<>& ADAO) {
    if (TPersistenceReflection::IsMultitenantClass(AEntity.Class))
        TPersistenceReflection::MultitenantSetValues(AEntity, ADAO);
}

std::string ShortClassName(std::type_index AClass) {
    if (const auto map = Platform::Orm::TMappingRegistry::FindClass(AClass))
        return map->ClassName;
    return AClass.name();
}

// Overwrites each id member with a default TValue. The generator kind is read from the root of the
// chain; with None the key does not come from a generator, and it is kept.
void ClearGeneratedKey(const TObjectRef& AEntity, const Platform::Orm::TMappingExplorer& AExplorer) {
    const auto& map = AExplorer.GetClassMap(AEntity.Class);
    const Platform::Orm::TClassMap* root = map.Chain().front();
    if (root->IdKind == Platform::Orm::TIdGeneratorKind::None)
        return;
    map.SetIdValues(AEntity.Instance.get(), std::vector<TValue>(root->IdMembers.size()));
}

// Returns null outside a request, or when the request has no manager or connection, so callers
// must test the result before using it.
std::shared_ptr<Platform::Db::IDBTransaction> BeginRequestTransaction() {
    auto* op = TXDataOperationContext::Current();
    if (!op || !op->Manager() || !op->Manager()->Connection())
        return nullptr;
    return op->Manager()->Connection()->BeginTransaction();
}

// Remembers model and pool while a request is current, so that DAO() can still build its own
// access when no request manager is at hand.
TVantrelXDataService::TVantrelXDataService() {
    if (auto* op = TXDataOperationContext::Current(); op && op->Module().ConnectionPool()) {
        FModel = op->Module().ModelName();
        FConnectionPool = op->Module().ConnectionPool();
    }
}

// Within a request the DAO works through the request's manager, the one whose connection
// BeginRequestTransaction uses; otherwise it gets the remembered pool and the model's explorer.
std::shared_ptr<Vantrel::Persistence::IDAO<>> TVantrelXDataService::DAO() {
    if (auto* op = TXDataOperationContext::Current(); op && op->Manager())
        return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, op->Manager());
    return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
        true, FConnectionPool, Platform::Orm::TMappingExplorer::Get(FModel));
}

} // namespace Vantrel::XData
