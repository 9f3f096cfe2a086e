// Generic data access over the object manager: one DAO per entity, transactions stacked per DAO.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Pool.h"
#include "Platform.Orm.CommandListener.h"
#include "Vantrel.Persistence.Interfaces.h"

namespace Platform::Orm {
class TMappingExplorer;
}

namespace Vantrel::Persistence {

template <class T = void> class TGenericDAO;

// The untyped DAO. Built without arguments it works on the running background job's manager, else on the
// REST request's, else on a manager of its own over the calling thread's connection from the container.
template <> class TGenericDAO<void> : public virtual IDAO<void> {
public:
    TGenericDAO();
    explicit TGenericDAO(bool AOwnsObjects);
    TGenericDAO(bool AOwnsObjects, std::shared_ptr<Platform::Db::IDBConnection> AConnection);
    TGenericDAO(bool AOwnsObjects, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool);
    TGenericDAO(bool AOwnsObjects, std::shared_ptr<Platform::Db::IDBConnection> AConnection,
                std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer);
    TGenericDAO(bool AOwnsObjects, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer);
    // A given manager is neither owned nor changed; none means a manager of its own as
    // TGenericDAO(AOwnsObjects).
    TGenericDAO(bool AOwnsObjects, Platform::Orm::TObjectManager* AManager);
    // Open transactions still on the stack are dropped; the connection rolls an unfinished one back.
    ~TGenericDAO() override;
    TGenericDAO(const TGenericDAO&) = delete;
    TGenericDAO& operator=(const TGenericDAO&) = delete;

    using IDAO<void>::Save;
    using IDAO<void>::Update;
    using IDAO<void>::Refresh;
    using IDAO<void>::Remove;
    using IDAO<void>::Evict;

    Platform::Orm::TObjectManager& Manager() override;
    std::shared_ptr<Platform::Db::IDBConnection> Connection() override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    std::shared_ptr<Platform::Db::IDBTransaction> BeginTransaction() override;
    void LoadProxies(const TObjectRef& Entity, bool Recursive) override;
    TObjectRef Find(std::type_index Clazz, const TValue& Id) override;
    TObjectRef Find(std::type_index Clazz, const Platform::Rtl::TGUID& Id) override;
    std::vector<TObjectRef> FindAll(std::type_index Clazz) override;
    bool Exists(std::type_index Clazz, const TValue& Id) override;
    bool Exists(std::type_index Clazz, const Platform::Rtl::TGUID& Id) override;
    Platform::Orm::TCriteria<> CreateCriteria(std::type_index Clazz) override;
    Platform::Orm::TCriteria<> CreateCountCriteria(std::type_index Clazz) override;
    int CountAll(std::type_index Clazz) override;
    int Count(const Platform::Orm::TCriteria<>& Criteria) override;
    int Count(std::unique_ptr<Platform::Orm::TCriteria<>>& Criteria, bool DestroyOriginalCriteria) override;
    void Save(const TObjectRef& Entity) override;
    void Save(const TObjectRef& Entity, const std::function<void()>& Keyed) override;
    void Update(const TObjectRef& Entity) override;
    void Refresh(const TObjectRef& Entity) override;
    void Remove(const TObjectRef& Entity) override;
    TObjectRef Merge(const TObjectRef& Entity) override;
    TObjectRef Replicate(const TObjectRef& Entity) override;
    void Evict(const TObjectRef& Entity) override;
    void Flush() override;

    // With the option on, FindAll and the criteria of CreateCriteria read the detail lists of every entity
    // they give at once, one statement per list, instead of one statement per entity on first access.
    bool FetchDetailLists() const { return FFetchDetailLists; }
    void SetFetchDetailLists(bool AValue) { FFetchDetailLists = AValue; }

private:
    void InternalCreate(bool AOwnsObjects, std::shared_ptr<Platform::Db::IDBConnection> AConnection,
                        Platform::Orm::TObjectManager* AManager,
                        std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer);

    std::shared_ptr<Platform::Db::IDBConnectionPool> FConnectionPool;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::unique_ptr<Platform::Orm::TObjectManager> FOwnedManager;
    Platform::Orm::TObjectManager* FManager = nullptr;
    std::vector<std::shared_ptr<Platform::Db::IDBTransaction>> FTransactionStack;
    bool FFetchDetailLists = false;
};

// The typed DAO over entities of T; every operation goes to an untyped DAO built with the same arguments.
template <class T> class TGenericDAO : public virtual IDAO<T> {
public:
    // The same constructors as the untyped DAO.
    template <class... Args>
    explicit TGenericDAO(Args&&... args)
        : FDAO(std::make_shared<TGenericDAO<>>(std::forward<Args>(args)...)), FInternalDAO(FDAO) {}
    TGenericDAO(const TGenericDAO&) = delete;
    TGenericDAO& operator=(const TGenericDAO&) = delete;

    using IDAO<void>::Save;
    using IDAO<void>::Update;
    using IDAO<void>::Refresh;
    using IDAO<void>::Remove;
    using IDAO<void>::Evict;

    Platform::Orm::TObjectManager& Manager() override { return FInternalDAO->Manager(); }
    std::shared_ptr<Platform::Db::IDBConnection> Connection() override { return FInternalDAO->Connection(); }
    void StartTransaction() override { FInternalDAO->StartTransaction(); }
    void Commit() override { FInternalDAO->Commit(); }
    void Rollback() override { FInternalDAO->Rollback(); }
    std::shared_ptr<Platform::Db::IDBTransaction> BeginTransaction() override {
        return FInternalDAO->BeginTransaction();
    }
    void LoadProxies(const TObjectRef& Entity, bool Recursive) override {
        FInternalDAO->LoadProxies(Entity, Recursive);
    }
    TObjectRef Find(std::type_index Clazz, const TValue& Id) override {
        return FInternalDAO->Find(Clazz, Id);
    }
    // The GUID forms look the key up as its braced text through this object's own key forms.
    TObjectRef Find(std::type_index Clazz, const Platform::Rtl::TGUID& Id) override {
        return Find(Clazz, TValue(Platform::Rtl::GUIDToString(Id)));
    }
    std::vector<TObjectRef> FindAll(std::type_index Clazz) override { return FInternalDAO->FindAll(Clazz); }
    bool Exists(std::type_index Clazz, const TValue& Id) override { return FInternalDAO->Exists(Clazz, Id); }
    bool Exists(std::type_index Clazz, const Platform::Rtl::TGUID& Id) override {
        return Exists(Clazz, TValue(Platform::Rtl::GUIDToString(Id)));
    }
    Platform::Orm::TCriteria<> CreateCriteria(std::type_index Clazz) override {
        return FInternalDAO->CreateCriteria(Clazz);
    }
    Platform::Orm::TCriteria<> CreateCountCriteria(std::type_index Clazz) override {
        return FInternalDAO->CreateCountCriteria(Clazz);
    }
    int CountAll(std::type_index Clazz) override { return FInternalDAO->CountAll(Clazz); }
    int Count(const Platform::Orm::TCriteria<>& Criteria) override { return FInternalDAO->Count(Criteria); }
    int Count(std::unique_ptr<Platform::Orm::TCriteria<>>& Criteria, bool DestroyOriginalCriteria) override {
        return FInternalDAO->Count(Criteria, DestroyOriginalCriteria);
    }
    void Save(const TObjectRef& Entity) override { FInternalDAO->Save(Entity); }
    void Save(const TObjectRef& Entity, const std::function<void()>& Keyed) override {
        FInternalDAO->Save(Entity, Keyed);
    }
    void Update(const TObjectRef& Entity) override { FInternalDAO->Update(Entity); }
    void Refresh(const TObjectRef& Entity) override { FInternalDAO->Refresh(Entity); }
    void Remove(const TObjectRef& Entity) override { FInternalDAO->Remove(Entity); }
    TObjectRef Merge(const TObjectRef& Entity) override { return FInternalDAO->Merge(Entity); }
    TObjectRef Replicate(const TObjectRef& Entity) override { return FInternalDAO->Replicate(Entity); }
    void Evict(const TObjectRef& Entity) override { FInternalDAO->Evict(Entity); }
    void Flush() override { FInternalDAO->Flush(); }

    std::shared_ptr<T> Find(const TValue& Id) override {
        return FInternalDAO->Find(typeid(T), Id).template As<T>();
    }
    std::shared_ptr<T> Find(const Platform::Rtl::TGUID& Id) override {
        return Find(TValue(Platform::Rtl::GUIDToString(Id)));
    }
    std::vector<std::shared_ptr<T>> FindAll() override {
        std::vector<std::shared_ptr<T>> result;
        for (const auto& o : FInternalDAO->FindAll(typeid(T)))
            result.push_back(o.template As<T>());
        return result;
    }
    bool Exists(const TValue& Id) override { return FInternalDAO->Exists(typeid(T), Id); }
    bool Exists(const Platform::Rtl::TGUID& Id) override {
        return Exists(TValue(Platform::Rtl::GUIDToString(Id)));
    }
    Platform::Orm::TCriteria<T> CreateCriteria() override {
        return Platform::Orm::TCriteria<T>(FInternalDAO->CreateCriteria(typeid(T)));
    }
    Platform::Orm::TCriteria<T> CreateCountCriteria() override {
        return Platform::Orm::TCriteria<T>(FInternalDAO->CreateCountCriteria(typeid(T)));
    }
    int CountAll() override { return FInternalDAO->CountAll(typeid(T)); }
    std::shared_ptr<T> Merge(const std::shared_ptr<T>& Entity) override {
        return FInternalDAO->Merge(TObjectRef::Of(Entity)).template As<T>();
    }
    std::shared_ptr<T> Replicate(const std::shared_ptr<T>& Entity) override {
        return FInternalDAO->Replicate(TObjectRef::Of(Entity)).template As<T>();
    }
    // As the untyped DAO's option.
    bool FetchDetailLists() const { return FDAO->FetchDetailLists(); }
    void SetFetchDetailLists(bool AValue) { FDAO->SetFetchDetailLists(AValue); }

private:
    std::shared_ptr<TGenericDAO<>> FDAO;
    std::shared_ptr<IDAO<>> FInternalDAO;
};

// Writes each line of an executing command (its SQL and parameters) to the debugger output, which on this
// platform is the standard error stream when it is a terminal.
class TListener : public Platform::Orm::TTextCommandListener {
protected:
    void WriteText(const std::string& text) override;
};

} // namespace Vantrel::Persistence
