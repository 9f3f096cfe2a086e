// The REST data service of an entity set over the entity's data service, with the contract's permissions, and
// the base of the other service implementations.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include "Platform.Db.Connection.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Core.ContainerManager.h"
#include "Vantrel.Persistence.DataService.h"
#include "Vantrel.XData.Attributes.h"
#include "Vantrel.XData.Reflection.h"

namespace Vantrel::XData {

inline constexpr const char* SPermissaoNegada = "Permissão negada.";
inline constexpr const char* SRegistroNaoLocalizado = "Registro não localizado";
inline constexpr const char* SEntidadeNaoExiste = "Entidade %s de Id %s não existe.";
inline constexpr const char* SRegistroAlterado = "Registro alterado por outro usuário.";

// Whether every enabled tenant discriminator of a multitenant class holds the current tenant's value; true
// for any other class.
bool IsOfCurrentTenant(const TObjectRef& AEntity);
// Gives the entity the current tenant's values (the client's are not trusted).
void SetCurrentTenant(const TObjectRef& AEntity, Vantrel::Persistence::IDAO<>& ADAO);
// The short class name of a mapped class ("TUsuario"); the type's own name otherwise.
std::string ShortClassName(std::type_index AClass);
// Empties the key members of an entity whose class makes its keys, so that the server assigns the key.
void ClearGeneratedKey(const TObjectRef& AEntity, const Platform::Orm::TMappingExplorer& AExplorer);

template <class T, class I = Vantrel::Persistence::IDataService<T>>
class TAbstractRestDataService : public virtual IRestDataService<T> {
    static_assert(std::is_base_of_v<Vantrel::Persistence::IDataService<T>, I>,
                  "the data-service contract must derive from IDataService<T>");

public:
    TAbstractRestDataService() : TAbstractRestDataService(std::type_index(typeid(T))) {}
    // typeid(void) leaves the class empty: every operation that needs it fails with "FClazz is nil".
    explicit TAbstractRestDataService(std::type_index AClazz)
        : FEntitySetPermissions(TVantrelXDataReflection::GetEntitySetPermissions(AClazz)) {
        if (AClazz != std::type_index(typeid(void)))
            FClazz = AClazz;
    }
    ~TAbstractRestDataService() override = default;

    Platform::Orm::TCriteria<> List() override {
        CheckClass();
        CheckPermission(TEntitySetPermission::List);
        return GetDataService().CreateCriteria(*FClazz);
    }

    std::shared_ptr<T> Get(const TValue& Id) override {
        CheckClass();
        CheckPermission(TEntitySetPermission::Get);
        const TObjectRef found = GetDataService().Find(*FClazz, Id);
        if (!found.Assigned() || !IsOfCurrentTenant(found))
            throw EXDataHttpException(404, SRegistroNaoLocalizado);
        return found.template As<T>();
    }

    std::shared_ptr<T> Post(const std::shared_ptr<T>& Entity) override {
        CheckPermission(TEntitySetPermission::Insert);
        if (!Entity)
            throw EXDataBadRequest("Missing entity");
        ClearGeneratedKey(Platform::Orm::EntityRef(Entity), *GetDataService().Manager().Explorer());
        GetDataService().Save(Platform::Orm::EntityRef(Entity));
        return Entity;
    }

    std::shared_ptr<T> Put(const std::shared_ptr<T>& Entity) override {
        CheckPermission(TEntitySetPermission::Modify);
        return MergeEntity(Entity);
    }

    std::shared_ptr<T> Patch(const std::shared_ptr<T>& Entity) override {
        CheckPermission(TEntitySetPermission::Modify);
        return MergeEntity(Entity);
    }

    void Delete(const TValue& Id) override {
        CheckClass();
        CheckPermission(TEntitySetPermission::Delete);
        const TObjectRef found = GetDataService().Find(*FClazz, Id);
        if (!found.Assigned() || !IsOfCurrentTenant(found))
            throw EXDataHttpException(
                400, Platform::Rtl::Format(SEntidadeNaoExiste, {ShortClassName(*FClazz), Id.AsString()}));
        // Another request may delete the row between the read and the delete: that is the same answer as a
        // row that was never there, not a failure.
        try {
            GetDataService().Remove(found);
        } catch (const Platform::Orm::EObjectNotFound&) {
            throw EXDataHttpException(
                400, Platform::Rtl::Format(SEntidadeNaoExiste, {ShortClassName(*FClazz), Id.AsString()}));
        } catch (const Platform::Db::EDatabaseError& e) {
            if (e.Kind() != Platform::Db::TDatabaseErrorKind::UpdateConflict || StillStored(found))
                throw;
            throw EXDataHttpException(
                400, Platform::Rtl::Format(SEntidadeNaoExiste, {ShortClassName(*FClazz), Id.AsString()}));
        }
    }

    std::string JsonSchema() { return {}; }

    // 403 "Permissão negada." unless the contract grants the permission.
    void CheckPermission(TEntitySetPermission APermission) const {
        if (!FEntitySetPermissions.Contains(APermission))
            throw EXDataForbidden();
    }
    TEntitySetPermissions EntitySetPermissions() const { return FEntitySetPermissions; }

protected:
    I& GetDataService() {
        if (!FDataService) {
            if constexpr (std::is_same_v<I, Vantrel::Persistence::IDataService<T>>) {
                FDataService = std::make_shared<
                    Vantrel::Persistence::TGenericDataService<T, Vantrel::Persistence::IDAO<T>>>();
            } else {
                // Only a contract the container does not know yet is bound to its one implementing class.
                Vantrel::Core::TContainerManager::RegisterUnknownType<I>(Vantrel::Core::rmDefault);
                FDataService = Platform::Di::GlobalContainer().Resolve<I>();
            }
        }
        return *FDataService;
    }

private:
    static EXDataHttpForbidden EXDataForbidden() { return EXDataHttpForbidden(SPermissaoNegada); }
    // Whether the entity's row is still in the database (a conflicting delete of another session committed).
    bool StillStored(const TObjectRef& AEntity) {
        try {
            GetDataService().Manager().Refresh(AEntity);
            return true;
        } catch (const Platform::Orm::EObjectNotFound&) {
            return false;
        }
    }
    void CheckClass() const {
        if (!FClazz)
            throw Vantrel::Core::EVantrelCoreException("FClazz is nil");
    }
    // A row of another tenant, or one that does not exist, is not found; the tenant members keep the
    // current tenant's values whatever the client sent; an entity without a key needs the insert permission.
    std::shared_ptr<T> MergeEntity(const std::shared_ptr<T>& Entity) {
        if (!Entity)
            throw EXDataBadRequest("Missing entity");
        auto& service = GetDataService();
        const TObjectRef ref = Platform::Orm::EntityRef(Entity);
        const auto& map = service.Manager().Explorer()->GetClassMap(ref.Class);
        if (map.HasIdValue(ref.Instance.get())) {
            const TObjectRef found = service.Manager().Find(ref.Class, map.GetIdValues(ref.Instance.get()));
            if (!found.Assigned() || !IsOfCurrentTenant(found))
                throw EXDataHttpException(404, SRegistroNaoLocalizado);
            SetCurrentTenant(ref, service);
        } else {
            // Merging an entity without a key inserts it, which only the insert permission allows.
            CheckPermission(TEntitySetPermission::Insert);
            SetCurrentTenant(ref, service);
        }
        auto merged = service.Merge(Entity);
        service.Flush();
        return merged;
    }

    std::optional<std::type_index> FClazz;
    std::shared_ptr<I> FDataService;
    TEntitySetPermissions FEntitySetPermissions;
};

// A transaction on the request's connection around one write of an entity set (Post, Put, Patch, Delete):
// the caller commits it when the write returns, and released uncommitted it rolls back, so a failing write
// leaves nothing half-written. Null outside a request.
std::shared_ptr<Platform::Db::IDBTransaction> BeginRequestTransaction();

template <class F> TServiceResult InRequestTransaction(F&& AWrite) {
    const auto transaction = BeginRequestTransaction();
    TServiceResult result = AWrite();
    if (transaction)
        transaction->Commit();
    return result;
}

// Declares the REST contract of an entity set served by TImpl (a TAbstractRestDataService<T, ...>): the six
// operations with their methods and parameters. Add the contract's own operations to the builder, then
// Register() it.
template <class TImpl, class T>
TServiceContractBuilder<TImpl> RestDataServiceContract(std::string AName, std::string AGuid,
                                                       std::vector<std::string> AModels,
                                                       std::optional<TEntitySetPermissions> APermissions) {
    TServiceContractBuilder<TImpl> b(std::move(AName), std::move(AGuid), std::move(AModels));
    if (APermissions)
        b.Permissions(*APermissions);
    b.Entity(typeid(T));
    b.AsRestDataService([](std::shared_ptr<void> AImplementation) -> std::shared_ptr<IRestDataService<void>> {
        return std::make_shared<TUntypedRestDataService<T>>(std::shared_ptr<IRestDataService<T>>(
            std::static_pointer_cast<TImpl>(std::move(AImplementation))));
    });
    b.Operation("List", THttpMethod::Get, {},
                [](TImpl& s, RServiceCall&) { return TServiceResult::Criteria(s.List()); });
    b.Operation("Get", THttpMethod::Get, {"Id"}, [](TImpl& s, RServiceCall& c) {
        return TServiceResult::Entity(s.Get(c.Args.Id("Id", typeid(T))));
    });
    b.Operation("Post", THttpMethod::Post, {"Entity"}, [](TImpl& s, RServiceCall& c) {
        s.CheckPermission(TEntitySetPermission::Insert);
        return InRequestTransaction(
            [&] { return TServiceResult::Entity(s.Post(c.Args.template CompleteEntity<T>("Entity"))); });
    });
    b.Operation("Put", THttpMethod::Put, {"Entity"}, [](TImpl& s, RServiceCall& c) {
        s.CheckPermission(TEntitySetPermission::Modify);
        return InRequestTransaction(
            [&] { return TServiceResult::Entity(s.Put(c.Args.template CompleteEntity<T>("Entity"))); });
    });
    b.Operation("Patch", THttpMethod::Patch, {"Entity"}, [](TImpl& s, RServiceCall& c) {
        s.CheckPermission(TEntitySetPermission::Modify);
        return InRequestTransaction(
            [&] { return TServiceResult::Entity(s.Patch(c.Args.template PatchEntity<T>("Entity"))); });
    });
    b.Operation("Delete", THttpMethod::Delete, {"Id"}, [](TImpl& s, RServiceCall& c) {
        s.CheckPermission(TEntitySetPermission::Delete);
        return InRequestTransaction([&] {
            s.Delete(c.Args.Id("Id", typeid(T)));
            return TServiceResult::None();
        });
    });
    return b;
}

// The base of service implementations that are not entity-set services. Made inside a request, its DAO works
// on the request's object manager; outside one, on the connection pool and model it was given.
class TVantrelXDataService {
public:
    TVantrelXDataService();
    virtual ~TVantrelXDataService() = default;
    const std::string& Model() const { return FModel; }

protected:
    std::shared_ptr<Vantrel::Persistence::IDAO<>> DAO();

private:
    std::string FModel;
    std::shared_ptr<Platform::Db::IDBConnectionPool> FConnectionPool;
};

} // namespace Vantrel::XData
