// The registry of service contracts and the arguments of a call.
#include "Vantrel.XData.Reflection.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.XData.Server.Module.h"

namespace Vantrel::XData {

// Turns the named arguments of a call into typed values, keys and entities, and keeps the
// process-wide list of service contracts. The typed getters fetch through Json, which refuses a
// missing name, and FFromQuery then decides whether the argument is plain text or JSON. Contracts
// enter the list through Add and are held as shared const objects; lookups by name, model or
// entity class scan it under a shared lock and hand out shared pointers, which stay usable after
// the lock is released.
const TJsonValue* TServiceArgs::Find(std::string_view AName) const {
    for (const auto& [name, value] : FValues)
        if (name == AName)
            return &value;
    return nullptr;
}

// Only an absent name throws; a parameter sent as JSON null is returned like any other. The
// reference points into FValues, so it must not outlive the arguments.
const TJsonValue& TServiceArgs::Json(std::string_view AName) const {
    if (const TJsonValue* v = Find(AName))
        return *v;
    throw EXDataBadRequest("Missing parameter \"" + std::string(AName) + "\"");
}

TValue TServiceArgs::Value(std::string_view AName, Platform::Orm::TColumnType AType) const {
    const TJsonValue& v = Json(AName);
    // A query argument has no JSON type of its own, so its text is read according to AType.
    if (FFromQuery)
        return TXDataSerializer::TextToValue(v.Text(), AType, std::string(AName));
    // JsonToValue wants a column, so a temporary one carries just the type.
    Platform::Orm::TColumnMap column;
    column.Type = AType;
    return TXDataSerializer::JsonToValue(v, column, std::string(AName));
}

TValue TServiceArgs::Id(std::string_view AName, std::type_index AClass) const {
    const TJsonValue& v = Json(AName);
    if (FFromQuery || v.IsString())
        return FSerializer->IdFromText(AClass, v.Text());
    // Strings and numbers both reach IdFromText as text; any other JSON kind in a body is refused
    // here.
    if (!v.IsNumber())
        throw EXDataBadRequest("Parameter \"" + std::string(AName) + "\" expects a key");
    return FSerializer->IdFromText(AClass, v.Text());
}

TObjectRef TServiceArgs::Entity(std::string_view AName, std::type_index AClass) const {
    const TJsonValue& v = Json(AName);
    if (FFromQuery)
        throw EXDataBadRequest("Parameter \"" + std::string(AName) + "\" must travel in the request body");
    return FSerializer->FromJson(v, AClass);
}

TObjectRef TServiceArgs::CompleteEntity(std::string_view AName, std::type_index AClass) const {
    const TJsonValue& v = Json(AName);
    if (FFromQuery)
        throw EXDataBadRequest("Parameter \"" + std::string(AName) + "\" must travel in the request body");
    return FSerializer->FromJson(v, AClass, true);
}

// Completes a partial body with the stored entity's values. With {Id: 7, Name: "A", City: "B"}
// stored and {Id: 7, Name: "C"} sent, the entity is built from Id 7, Name "C", City "B". Whenever
// no stored entity can be looked up or found, the body alone is read through Entity.
TObjectRef TServiceArgs::PatchEntity(std::string_view AName, std::type_index AClass) const {
    const TJsonValue& body = Json(AName);
    auto* operation = TXDataOperationContext::Current();
    const Platform::Orm::TClassMap* map = FSerializer->Explorer().FindClassMap(AClass);
    // For a query argument this path ends in the bad request that Entity throws.
    if (FFromQuery || !body.IsObject() || !operation || !operation->Manager() || !map)
        return Entity(AName, AClass);
    std::vector<TValue> key;
    for (const auto* column : map->IdColumns()) {
        const TJsonValue* value = body.Find(column->MemberName);
        // Each key column must be present and not null, as a partial composite key cannot identify
        // a stored row.
        if (!value || value->IsNull())
            return Entity(AName, AClass);
        key.push_back(TXDataSerializer::JsonToValue(*value, *column, column->MemberName));
    }
    // A class without id columns leaves the key empty, and the manager is then not asked.
    const TObjectRef stored = key.empty() ? TObjectRef{} : operation->Manager()->Find(AClass, key);
    if (!stored.Assigned())
        return Entity(AName, AClass);
    TJsonValue merged = FSerializer->StoredJson(stored);
    // The merge covers top-level members only: a nested object in the body is set as a whole, not
    // combined with the stored one.
    for (const auto& [name, value] : body.Members())
        merged.Set(name, value);
    return FSerializer->FromJson(merged, AClass);
}

// "ICustomerService" becomes "CustomerService", then "Customer". The size checks keep the result
// from becoming empty: "IService" stops at "Service".
std::string TServiceContract::Stem() const {
    std::string stem = Name;
    if (stem.size() > 1 && stem[0] == 'I')
        stem.erase(0, 1);
    constexpr std::string_view suffix = "Service";
    if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.erase(stem.size() - suffix.size());
    return stem;
}

bool TServiceContract::InModel(const std::string& AModel) const {
    // A contract that lists no models belongs to "Default" alone; one that lists some is in
    // "Default" only if it names it.
    if (Models.empty())
        return AModel == "Default";
    return std::find(Models.begin(), Models.end(), AModel) != Models.end();
}

namespace {

struct TRegistryState {
    std::shared_mutex Lock;
    std::vector<std::shared_ptr<const TServiceContract>> Items;
};

TRegistryState& Registry() {
    // Created on first use, so contracts can be added even during static initialisation.
    static TRegistryState state;
    return state;
}

} // namespace

void TServiceContractRegistry::Add(TServiceContract AContract) {
    // Compares each pair of operations once, before the lock is taken, since only the argument is
    // read.
    for (std::size_t i = 0; i < AContract.Operations.size(); ++i)
        for (std::size_t j = i + 1; j < AContract.Operations.size(); ++j)
            if (AContract.Operations[i].Name == AContract.Operations[j].Name)
                throw Vantrel::Core::EVantrelCoreException("Contract " + AContract.Name +
                                                           " declares operation " +
                                                           AContract.Operations[i].Name + " twice");
    auto& r = Registry();
    // The exclusive lock spans both the duplicate check and the append, so two threads cannot add
    // the same key.
    std::unique_lock lock(r.Lock);
    for (const auto& c : r.Items)
        if (c->Key() == AContract.Key()) {
            // Registering the same contract again is harmless: the first copy stays and the new
            // one is dropped.
            if (c->Guid == AContract.Guid && c->Entity == AContract.Entity)
                return;
            throw Vantrel::Core::EVantrelCoreException("Service contract " + AContract.Key() +
                                                       " is already registered");
        }
    r.Items.push_back(std::make_shared<const TServiceContract>(std::move(AContract)));
}

// A full key match anywhere in the list wins over a bare name match. Among contracts sharing a
// name, the earliest registered is returned; null when nothing matches.
std::shared_ptr<const TServiceContract> TServiceContractRegistry::Find(const std::string& AName) {
    auto& r = Registry();
    std::shared_lock lock(r.Lock);
    for (const auto& c : r.Items)
        if (c->Key() == AName)
            return c;
    for (const auto& c : r.Items)
        if (c->Name == AName)
            return c;
    return nullptr;
}

std::vector<std::shared_ptr<const TServiceContract>>
TServiceContractRegistry::ForModel(const std::string& AModel) {
    auto& r = Registry();
    std::shared_lock lock(r.Lock);
    std::vector<std::shared_ptr<const TServiceContract>> result;
    for (const auto& c : r.Items)
        if (c->InModel(AModel))
            result.push_back(c);
    return result;
}

std::vector<std::shared_ptr<const TServiceContract>> TServiceContractRegistry::All() {
    auto& r = Registry();
    std::shared_lock lock(r.Lock);
    // The vector is copied before the lock is released, so callers iterate over a snapshot.
    return r.Items;
}

std::shared_ptr<const TServiceContract>
TVantrelXDataReflection::GetRestDataServiceInterfaceType(std::type_index AClazz) {
    auto& r = Registry();
    std::shared_lock lock(r.Lock);
    for (const auto& c : r.Items)
        if (c->Entity == AClazz)
            return c;
    return nullptr;
}

TEntitySetPermissions TVantrelXDataReflection::GetEntitySetPermissions(
    const std::shared_ptr<const TServiceContract>& AInterfaceType) {
    // No contract, or one without declared permissions, gives a default-constructed set.
    if (!AInterfaceType || !AInterfaceType->Permissions)
        return {};
    return *AInterfaceType->Permissions;
}

TEntitySetPermissions TVantrelXDataReflection::GetEntitySetPermissions(std::type_index AClazz) {
    // Cached per thread, so a repeated query takes no lock. Add only appends and contracts are
    // const, so a cached answer stays correct.
    thread_local std::vector<std::pair<std::type_index, TEntitySetPermissions>> found;
    for (const auto& [clazz, permissions] : found)
        if (clazz == AClazz)
            return permissions;
    const auto contract = GetRestDataServiceInterfaceType(AClazz);
    const TEntitySetPermissions permissions = GetEntitySetPermissions(contract);
    // A miss is not cached, so a contract registered later is still found.
    if (contract)
        found.emplace_back(AClazz, permissions);
    return permissions;
}

// An unknown class gives 404 before permissions are looked at, and a missing permission gives 403
// before any implementation is created.
std::shared_ptr<IRestDataService<void>>
TVantrelXDataReflection::GetRestDataService(std::type_index AClazz,
                                            TEntitySetPermission AEntitySetPermission) {
    const auto contract = GetRestDataServiceInterfaceType(AClazz);
    if (!contract)
        throw EXDataHttpException(404, Platform::Rtl::Format("Interface da classe %s não encontrada",
                                                             {QualifiedClassName(AClazz)}));
    if (!GetEntitySetPermissions(contract).Contains(AEntitySetPermission))
        throw EXDataHttpException(403, "Permissão negada");
    // A contract lacking either factory function yields null rather than an exception, so callers
    // must check the result.
    if (!contract->CreateImplementation || !contract->AsRestDataService)
        return nullptr;
    return contract->AsRestDataService(contract->CreateImplementation());
}

// The class registry's name comes first, then the mapped class name, and the plain type name when
// neither knows the class.
std::string QualifiedClassName(std::type_index AClass) {
    if (const Platform::Di::TClassInfo* info = Platform::Di::ClassRegistry().Find(AClass))
        return info->QualifiedName();
    if (const auto map = Platform::Orm::TMappingRegistry::FindClass(AClass))
        return map->ClassName;
    return Platform::Orm::PlainTypeName(AClass);
}

} // namespace Vantrel::XData
