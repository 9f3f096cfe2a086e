// The object manager: identity map, find, save, update, merge, replicate, remove, refresh, evict and flush.
#pragma once
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.IdGenerator.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Platform::Orm {

// Works on one connection (and thread) over one explorer. Entities are shared: the manager keeps each managed
// entity with the snapshot of its column values, and Flush writes only the columns that differ from it.
// Statements run inside the connection's transaction when one is open; otherwise each operation opens and
// commits its own, so a failing Flush leaves nothing half written.
class TObjectManager {
public:
    // A null explorer means TMappingExplorer::Default().
    explicit TObjectManager(std::shared_ptr<Platform::Db::IDBConnection> connection,
                            std::shared_ptr<TMappingExplorer> explorer = nullptr);
    ~TObjectManager();
    TObjectManager(const TObjectManager&) = delete;
    TObjectManager& operator=(const TObjectManager&) = delete;

    const std::shared_ptr<Platform::Db::IDBConnection>& Connection() const;
    const std::shared_ptr<TMappingExplorer>& Explorer() const;
    TSqlDialect Dialect() const;
    // Entities are shared, so a manager never frees an entity that a caller still holds: with or without
    // ownership, Clear and destruction drop only the manager's own references. The flag is kept for the
    // callers that set and read it.
    bool OwnsObjects() const;
    void SetOwnsObjects(bool value);

    // Null when no row has the key. A composite key is given in key order.
    TObjectRef Find(std::type_index cls, const TValue& id);
    TObjectRef Find(std::type_index cls, const std::vector<TValue>& id);
    template <class T> std::shared_ptr<T> Find(const TValue& id) {
        return Find(typeid(T), id).template As<T>();
    }
    template <class T> std::shared_ptr<T> Find(const std::vector<TValue>& id) {
        return Find(typeid(T), id).template As<T>();
    }

    // Inserts a new entity; its key is made first. EObjectAlreadyPersistent when it or its key is managed.
    void Save(const TObjectRef& entity);
    // As Save, with keyed run once the entity has its key and before its row is written, so that values made
    // from the key (a payment slip's codes) go in with the insert instead of an update after it. An error of
    // keyed stops the save before the row is written.
    void Save(const TObjectRef& entity, const std::function<void()>& keyed);
    // Inserts new entities that are written once and not read back (log records): those of classes without
    // associations, detail lists or large values with one INSERT of up to 64 rows a table on PostgreSQL (a
    // row each on Firebird), in one transaction, and left unmanaged; any other as Save does. Their keys are
    // made first.
    void InsertAll(const std::vector<TObjectRef>& entities);
    // Attaches a detached entity; every column is written at the next Flush.
    void Update(const TObjectRef& entity);
    // The managed instance of the entity's key, holding the entity's values (read first when not managed;
    // a new entity without a key is saved as a copy). EObjectNotFound when no row has the key.
    TObjectRef Merge(const TObjectRef& entity);
    // As Merge, but an entity whose key no row has is inserted with that key.
    TObjectRef Replicate(const TObjectRef& entity);
    void Remove(const TObjectRef& entity);
    // Reads the managed entity's row again; EObjectNotFound when the row is gone.
    void Refresh(const TObjectRef& entity);
    // Detaches the entity; nothing when it is not managed.
    void Evict(const TObjectRef& entity);
    // Writes the pending changes: new objects reached through SaveUpdate cascades first (referenced objects
    // before their referrers, details after their owners), then the changed columns, then the deletion of
    // the items taken out of RemoveOrphan detail lists; the entity events run after each command.
    void Flush();
    // As Flush, for the entity and what its Flush cascades reach.
    void Flush(const TObjectRef& entity);
    // Reads every reference and detail list of the entity not read yet; with recursive, also those of the
    // referenced objects (an object already walked is not walked again, which ends cycles). The items of
    // detail lists are read, not walked.
    void LoadProxies(const TObjectRef& entity, bool recursive);
    template <class T> void LoadProxies(const std::shared_ptr<T>& e, bool recursive) {
        LoadProxies(EntityRef(e), recursive);
    }
    // Every mapped column of the entity with its current value.
    TColumnValueMap GetColumnValues(const TObjectRef& entity) const;
    // Detaches every entity.
    void Clear();
    // Detaches every entity but those of the given classes (a subclass is kept by its own class only), which
    // stay managed as they were read, snapshots included: a run that clears its manager after each piece of
    // work keeps the few reference rows every piece finds again.
    void Clear(const std::vector<std::type_index>& keep);
    bool IsAttached(const TObjectRef& entity) const;

    template <class T> void Save(const std::shared_ptr<T>& e) { Save(EntityRef(e)); }
    template <class T> void Update(const std::shared_ptr<T>& e) { Update(EntityRef(e)); }
    template <class T> std::shared_ptr<T> Merge(const std::shared_ptr<T>& e) {
        return Merge(EntityRef(e)).template As<T>();
    }
    template <class T> std::shared_ptr<T> Replicate(const std::shared_ptr<T>& e) {
        return Replicate(EntityRef(e)).template As<T>();
    }
    template <class T> void Remove(const std::shared_ptr<T>& e) { Remove(EntityRef(e)); }
    template <class T> void Refresh(const std::shared_ptr<T>& e) { Refresh(EntityRef(e)); }
    template <class T> void Evict(const std::shared_ptr<T>& e) { Evict(EntityRef(e)); }
    template <class T> bool IsAttached(const std::shared_ptr<T>& e) const { return IsAttached(EntityRef(e)); }

    TCriteria<> CreateCriteria(std::type_index cls);
    template <class T> TCriteria<T> CreateCriteria() { return TCriteria<T>(CreateCriteria(typeid(T))); }

private:
    std::shared_ptr<TManagerCore> FCore;
};

} // namespace Platform::Orm
