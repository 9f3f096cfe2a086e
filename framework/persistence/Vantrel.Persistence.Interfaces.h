// The data-access contract IDAO<> with its typed form IDAO<T>, and the per-entity data-service contract.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Di.Types.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Guid.h"
#include "Vantrel.Core.PersistenceExceptions.h"

namespace Platform::Orm {
class TObjectManager;
}

namespace Vantrel::Persistence {

using Platform::Orm::TObjectRef;
using Platform::Rtl::TValue;

template <class T = void> class IDAO;

// The untyped contract: entities of any mapped class, named by their class.
template <> class IDAO<void> {
public:
    virtual ~IDAO() = default;

    virtual Platform::Orm::TObjectManager& Manager() = 0;
    // The connection of the manager, also when the manager was given.
    virtual std::shared_ptr<Platform::Db::IDBConnection> Connection() = 0;
    // Transactions stack per DAO; on one connection only the outermost level reaches the database.
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // A transaction of the connection that is not put on the stack; the caller ends it.
    virtual std::shared_ptr<Platform::Db::IDBTransaction> BeginTransaction() = 0;
    virtual void LoadProxies(const TObjectRef& Entity, bool Recursive) = 0;
    // Unassigned when absent; no tenant filter.
    virtual TObjectRef Find(std::type_index Clazz, const TValue& Id) = 0;
    // The GUID is searched as its 38-character braced text.
    virtual TObjectRef Find(std::type_index Clazz, const Platform::Rtl::TGUID& Id) = 0;
    virtual std::vector<TObjectRef> FindAll(std::type_index Clazz) = 0;
    virtual bool Exists(std::type_index Clazz, const TValue& Id) = 0;
    virtual bool Exists(std::type_index Clazz, const Platform::Rtl::TGUID& Id) = 0;
    // With the tenant conditions of a multitenant class.
    virtual Platform::Orm::TCriteria<> CreateCriteria(std::type_index Clazz) = 0;
    virtual Platform::Orm::TCriteria<> CreateCountCriteria(std::type_index Clazz) = 0;
    virtual int CountAll(std::type_index Clazz) = 0;
    // The criteria stays the caller's and can still be listed afterwards.
    virtual int Count(const Platform::Orm::TCriteria<>& Criteria) = 0;
    // With DestroyOriginalCriteria the criteria is released whatever happens, errors included.
    virtual int Count(std::unique_ptr<Platform::Orm::TCriteria<>>& Criteria,
                      bool DestroyOriginalCriteria) = 0;
    virtual void Save(const TObjectRef& Entity) = 0;
    // As Save, with Keyed run once the entity has its key and before its row is written: values made from the
    // key go in with the insert (TObjectManager::Save).
    virtual void Save(const TObjectRef& Entity, const std::function<void()>& Keyed) = 0;
    virtual void Update(const TObjectRef& Entity) = 0;
    virtual void Refresh(const TObjectRef& Entity) = 0;
    virtual void Remove(const TObjectRef& Entity) = 0;
    virtual TObjectRef Merge(const TObjectRef& Entity) = 0;
    virtual TObjectRef Replicate(const TObjectRef& Entity) = 0;
    // Loads the entity's associations one level first, so the detached entity keeps them.
    virtual void Evict(const TObjectRef& Entity) = 0;
    virtual void Flush() = 0;

    template <class E> void Save(const std::shared_ptr<E>& Entity) { Save(TObjectRef::Of(Entity)); }
    template <class E> void Update(const std::shared_ptr<E>& Entity) { Update(TObjectRef::Of(Entity)); }
    template <class E> void Refresh(const std::shared_ptr<E>& Entity) { Refresh(TObjectRef::Of(Entity)); }
    template <class E> void Remove(const std::shared_ptr<E>& Entity) { Remove(TObjectRef::Of(Entity)); }
    template <class E> void Evict(const std::shared_ptr<E>& Entity) { Evict(TObjectRef::Of(Entity)); }
};

// The typed contract over entities of class T.
template <class T> class IDAO : public virtual IDAO<void> {
public:
    using IDAO<void>::Find;
    using IDAO<void>::FindAll;
    using IDAO<void>::Exists;
    using IDAO<void>::CreateCriteria;
    using IDAO<void>::CreateCountCriteria;
    using IDAO<void>::CountAll;
    using IDAO<void>::Merge;
    using IDAO<void>::Replicate;

    virtual std::shared_ptr<T> Find(const TValue& Id) = 0;
    virtual std::shared_ptr<T> Find(const Platform::Rtl::TGUID& Id) = 0;
    virtual std::vector<std::shared_ptr<T>> FindAll() = 0;
    virtual bool Exists(const TValue& Id) = 0;
    virtual bool Exists(const Platform::Rtl::TGUID& Id) = 0;
    virtual Platform::Orm::TCriteria<T> CreateCriteria() = 0;
    virtual Platform::Orm::TCriteria<T> CreateCountCriteria() = 0;
    virtual int CountAll() = 0;
    virtual std::shared_ptr<T> Merge(const std::shared_ptr<T>& Entity) = 0;
    virtual std::shared_ptr<T> Replicate(const std::shared_ptr<T>& Entity) = 0;
};

// One transaction on a DAO's stack for the length of a scope: started at construction, committed by Commit,
// rolled back when the scope is left without a commit (an exception, an early return). A commit that fails
// leaves the transaction to this guard, which ends what the database left open and never hides the commit's
// error behind one of its own.
class TTransactionGuard {
public:
    explicit TTransactionGuard(IDAO<>& ADAO) : FDAO(ADAO) { FDAO.StartTransaction(); }
    ~TTransactionGuard() { Rollback(); }
    TTransactionGuard(const TTransactionGuard&) = delete;
    TTransactionGuard& operator=(const TTransactionGuard&) = delete;

    void Commit() {
        if (FEnded)
            throw Vantrel::Core::ECommitWithoutStartTransaction(
                Vantrel::Core::SCommitWithoutStartTransaction);
        FDAO.Commit();
        FEnded = true;
    }
    // For a handler that has work to do after the rollback; the error that led there stays the one thrown.
    void Rollback() noexcept {
        if (std::exchange(FEnded, true))
            return;
        try {
            FDAO.Rollback();
        } catch (...) {
        }
    }

private:
    IDAO<>& FDAO;
    bool FEnded = false;
};

// The per-entity data-service contract; every domain service contract derives from it (virtually, like the
// contracts here, so that a service deriving from TGenericDataService implements it once).
template <class T> class IDataService : public virtual IDAO<T> {};

inline constexpr const char* IDAOGuid = "{00AB5199-8837-4C29-A080-A6E689FD70E1}";
// Shared by every IDAO<T>, and by every IDataService<T>: a query by GUID cannot tell the entities apart.
inline constexpr const char* IDAOTypedGuid = "{ACFA7A3B-5C08-4FAB-A0A6-8F703B46E173}";
inline constexpr const char* IDataServiceGuid = "{319470B5-A412-44C8-B5B7-56DA92126863}";

} // namespace Vantrel::Persistence

template <> struct Platform::Di::TTypeDecl<Vantrel::Persistence::IDAO<void>> {
    static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Interface;
    static std::string QualifiedName() { return "Vantrel.Persistence.Interfaces.IDAO"; }
    static constexpr const char* GuidText = Vantrel::Persistence::IDAOGuid;
};

template <class T> struct Platform::Di::TTypeDecl<Vantrel::Persistence::IDAO<T>> {
    static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Interface;
    static std::string QualifiedName() {
        return "Vantrel.Persistence.Interfaces.IDAO<" + ::Platform::Di::QualifiedNameOf<T>() + ">";
    }
    static constexpr const char* GuidText = Vantrel::Persistence::IDAOTypedGuid;
};

template <class T> struct Platform::Di::TTypeDecl<Vantrel::Persistence::IDataService<T>> {
    static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Interface;
    static std::string QualifiedName() {
        return "Vantrel.Persistence.Interfaces.IDataService<" + ::Platform::Di::QualifiedNameOf<T>() + ">";
    }
    static constexpr const char* GuidText = Vantrel::Persistence::IDataServiceGuid;
};
