// The base class of every data service: it holds a DAO of contract I and forwards the whole data-access
// contract.
#pragma once
#include <memory>
#include <type_traits>
#include "Platform.Di.Container.h"
#include "Vantrel.Core.ContainerManager.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Core.PersistenceExceptions.h"

namespace Vantrel::Persistence {

inline constexpr const char* STypedOperationOnUntypedDAO =
    "Typed operation on a data service whose data-access object does not implement the entity's typed "
    "contract";

// I is IDAO<T> or a DAO contract derived from it. A derived service adds its own operations only.
template <class T, class I = IDAO<T>> class TGenericDataService : public virtual IDataService<T> {
    static_assert(std::is_base_of_v<IDAO<T>, I>, "the DAO contract must derive from IDAO<T>");

public:
    // A new TGenericDAO<T> when I is IDAO<T> (the job's, the request's or the thread's manager), else the
    // container's instance of I, registered first when the container does not know I.
    TGenericDataService() : TGenericDataService(nullptr) {}
    // A given DAO is kept as it is; typed operations need it to implement I, and raise otherwise.
    explicit TGenericDataService(std::shared_ptr<IDAO<>> ADAO) {
        if (ADAO) {
            FDAO = std::dynamic_pointer_cast<I>(ADAO);
            FUntypedDAO = std::move(ADAO);
            return;
        }
        if constexpr (std::is_same_v<I, IDAO<T>>) {
            FDAO = std::make_shared<TGenericDAO<T>>();
        } else {
            // Only a contract the container does not know yet is bound to its one implementing class; one
            // the program registered itself is resolved as it stands.
            Vantrel::Core::TContainerManager::RegisterUnknownType<I>(Vantrel::Core::rmDefault);
            FDAO = Platform::Di::GlobalContainer().Resolve<I>();
        }
        FUntypedDAO = FDAO;
    }
    ~TGenericDataService() override = default;

    using IDAO<void>::Save;
    using IDAO<void>::Update;
    using IDAO<void>::Refresh;
    using IDAO<void>::Remove;
    using IDAO<void>::Evict;

    Platform::Orm::TObjectManager& Manager() final { return FUntypedDAO->Manager(); }
    std::shared_ptr<Platform::Db::IDBConnection> Connection() final { return FUntypedDAO->Connection(); }
    void StartTransaction() final { FUntypedDAO->StartTransaction(); }
    void Commit() final { FUntypedDAO->Commit(); }
    void Rollback() final { FUntypedDAO->Rollback(); }
    std::shared_ptr<Platform::Db::IDBTransaction> BeginTransaction() final {
        return FUntypedDAO->BeginTransaction();
    }
    void LoadProxies(const TObjectRef& Entity, bool Recursive) final {
        FUntypedDAO->LoadProxies(Entity, Recursive);
    }
    TObjectRef Find(std::type_index Clazz, const TValue& Id) final { return FUntypedDAO->Find(Clazz, Id); }
    // The GUID forms look the key up as its braced text through the service's own key forms, never
    // through the GUID forms of the DAO.
    TObjectRef Find(std::type_index Clazz, const Platform::Rtl::TGUID& Id) final {
        return Find(Clazz, TValue(Platform::Rtl::GUIDToString(Id)));
    }
    std::vector<TObjectRef> FindAll(std::type_index Clazz) final { return FUntypedDAO->FindAll(Clazz); }
    bool Exists(std::type_index Clazz, const TValue& Id) final { return FUntypedDAO->Exists(Clazz, Id); }
    bool Exists(std::type_index Clazz, const Platform::Rtl::TGUID& Id) final {
        return Exists(Clazz, TValue(Platform::Rtl::GUIDToString(Id)));
    }
    Platform::Orm::TCriteria<> CreateCriteria(std::type_index Clazz) final {
        return FUntypedDAO->CreateCriteria(Clazz);
    }
    Platform::Orm::TCriteria<> CreateCountCriteria(std::type_index Clazz) final {
        return FUntypedDAO->CreateCountCriteria(Clazz);
    }
    int CountAll(std::type_index Clazz) final { return FUntypedDAO->CountAll(Clazz); }
    int Count(const Platform::Orm::TCriteria<>& Criteria) final { return FUntypedDAO->Count(Criteria); }
    int Count(std::unique_ptr<Platform::Orm::TCriteria<>>& Criteria, bool DestroyOriginalCriteria) final {
        return FUntypedDAO->Count(Criteria, DestroyOriginalCriteria);
    }
    void Save(const TObjectRef& Entity) override { FUntypedDAO->Save(Entity); }
    void Save(const TObjectRef& Entity, const std::function<void()>& Keyed) override {
        FUntypedDAO->Save(Entity, Keyed);
    }
    void Update(const TObjectRef& Entity) override { FUntypedDAO->Update(Entity); }
    void Refresh(const TObjectRef& Entity) override { FUntypedDAO->Refresh(Entity); }
    void Remove(const TObjectRef& Entity) override { FUntypedDAO->Remove(Entity); }
    TObjectRef Merge(const TObjectRef& Entity) override { return FUntypedDAO->Merge(Entity); }
    TObjectRef Replicate(const TObjectRef& Entity) override { return FUntypedDAO->Replicate(Entity); }
    void Evict(const TObjectRef& Entity) override { FUntypedDAO->Evict(Entity); }
    void Flush() override { FUntypedDAO->Flush(); }

    std::shared_ptr<T> Find(const TValue& Id) final { return Typed().Find(Id); }
    std::shared_ptr<T> Find(const Platform::Rtl::TGUID& Id) final {
        return Find(TValue(Platform::Rtl::GUIDToString(Id)));
    }
    std::vector<std::shared_ptr<T>> FindAll() final { return Typed().FindAll(); }
    bool Exists(const TValue& Id) final { return Typed().Exists(Id); }
    bool Exists(const Platform::Rtl::TGUID& Id) final {
        return Exists(TValue(Platform::Rtl::GUIDToString(Id)));
    }
    Platform::Orm::TCriteria<T> CreateCriteria() final { return Typed().CreateCriteria(); }
    Platform::Orm::TCriteria<T> CreateCountCriteria() final { return Typed().CreateCountCriteria(); }
    int CountAll() override { return Typed().CountAll(); }
    std::shared_ptr<T> Merge(const std::shared_ptr<T>& Entity) final { return Typed().Merge(Entity); }
    std::shared_ptr<T> Replicate(const std::shared_ptr<T>& Entity) final { return Typed().Replicate(Entity); }

    // An entity of another class through the same DAO; null when absent.
    template <class E> std::shared_ptr<E> Find(const TValue& Id) {
        return FUntypedDAO->Find(typeid(E), Id).template As<E>();
    }

protected:
    const std::shared_ptr<I>& DAO() const { return FDAO; }

private:
    I& Typed() {
        if (!FDAO)
            throw Vantrel::Core::EVantrelPersistenceException(STypedOperationOnUntypedDAO);
        return *FDAO;
    }

    std::shared_ptr<I> FDAO;
    std::shared_ptr<IDAO<>> FUntypedDAO;
};

} // namespace Vantrel::Persistence
