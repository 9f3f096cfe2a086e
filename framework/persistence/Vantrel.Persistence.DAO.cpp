// The untyped generic DAO: the choice of manager and connection, the transaction stack and the operations.
#include "Vantrel.Persistence.DAO.h"

#include <atomic>
#include <iostream>
#include <set>
#include <unistd.h>
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Core.Interfaces.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Persistence.DAO.Counter.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Vantrel.Persistence.Reflection.h"
#include "Vantrel.XData.Server.Job.h"

namespace Vantrel::Persistence {

using Platform::Db::IDBConnection;
using Platform::Db::IDBConnectionPool;
using Platform::Orm::TCriteria;
using Platform::Orm::TMappingExplorer;
using Platform::Orm::TObjectManager;

namespace {

// The manager of the running job, else of the request being served; null on a plain thread.
TObjectManager* ContextManager() {
    // The job is asked first, so its manager wins where a request context exists as well.
    if (auto* job = TXDataJobOperationContext::Current())
        return &job->GetManager();
    return TRequestOperationContext::CurrentManager();
}

// Counting an ordered criteria would put the order into an aggregate statement, which the databases refuse;
// the count needs neither the order nor the projections of the criteria it counts.
class TCountCriteria : public TCriteria<> {
public:
    // Only this copy loses its order and projections; the caller's criteria can still be listed
    // afterwards.
    explicit TCountCriteria(const TCriteria<>& criteria) : TCriteria<>(criteria) {
        FOrders.clear();
        SetProjections(Platform::Orm::TProjections::Sql("COUNT(*)", Platform::Orm::TColumnType::Integer));
    }
};

// Loads the references and detail lists of the entity, its own and its mapped ancestors'; with Recursive the
// referenced objects are walked too, each once, so that a cycle of references ends.
void LoadReferences(const TMappingExplorer& explorer, const TObjectRef& entity, bool recursive,
                    std::set<const void*>& visited) {
    // The address is recorded before the walk goes deeper: for A -> B -> A, the second visit to A
    // fails to insert and returns.
    if (!entity.Assigned() || !visited.insert(entity.Instance.get()).second)
        return;
    // A class without a mapping has nothing to load and ends this branch quietly.
    const auto* map = explorer.FindClassMap(entity.Class);
    if (!map)
        return;
    // Each level of the mapped ancestry has its own State accessors, which expect that level's
    // part of the object, so PartOf must be called per level.
    for (const auto* level : map->Chain()) {
        void* part = map->PartOf(*level, entity.Instance.get());
        for (const auto& association : level->Associations) {
            if (!association.State)
                continue;
            // Get runs even when Recursive is off, because the call itself loads the reference;
            // the result matters only for walking on.
            auto object = association.State(part)->Get();
            if (recursive && object.Assigned())
                LoadReferences(explorer, object, true, visited);
        }
        // Lists are loaded but their items are not walked, even with Recursive on.
        for (const auto& list : level->DetailLists)
            if (list.State)
                list.State(part)->Load();
    }
}

// Relaxed order is enough, as the number guards no other data.
std::atomic<std::uint64_t> ContextDAOCount{0};

// No row counts as 0; otherwise the first column holds the count.
int UniqueCount(const TCriteria<>& criteria) {
    auto row = criteria.UniqueValue();
    return row ? row->Values(0).AsInteger() : 0;
}

} // namespace

std::uint64_t ContextDAOsBuilt() {
    return ContextDAOCount.load(std::memory_order_relaxed);
}

// The count rises before the manager is chosen, so a construction that then throws is counted too.
// The typed DAO built without arguments arrives here as well; the other constructors leave the
// count alone.
TGenericDAO<void>::TGenericDAO() {
    ContextDAOCount.fetch_add(1, std::memory_order_relaxed);
    if (auto* manager = ContextManager())
        InternalCreate(true, nullptr, manager, nullptr);
    else
        InternalCreate(true, nullptr, nullptr, nullptr);
}

// The job and request managers are not consulted here: the DAO gets a manager of its own over the
// container's connection.
TGenericDAO<void>::TGenericDAO(bool AOwnsObjects) {
    InternalCreate(AOwnsObjects, nullptr, nullptr, nullptr);
}

TGenericDAO<void>::TGenericDAO(bool AOwnsObjects, std::shared_ptr<IDBConnection> AConnection) {
    InternalCreate(AOwnsObjects, std::move(AConnection), nullptr, nullptr);
}

TGenericDAO<void>::TGenericDAO(bool AOwnsObjects, std::shared_ptr<IDBConnectionPool> AConnectionPool)
    : TGenericDAO(AOwnsObjects, std::move(AConnectionPool), nullptr) {}

TGenericDAO<void>::TGenericDAO(bool AOwnsObjects, std::shared_ptr<IDBConnection> AConnection,
                               std::shared_ptr<TMappingExplorer> AExplorer) {
    InternalCreate(AOwnsObjects, std::move(AConnection), nullptr, std::move(AExplorer));
}

// The pool is moved into the member before the body runs, so the body must read FConnectionPool
// and not the emptied parameter. A null pool yields a null connection, which InternalCreate treats
// as none given.
TGenericDAO<void>::TGenericDAO(bool AOwnsObjects, std::shared_ptr<IDBConnectionPool> AConnectionPool,
                               std::shared_ptr<TMappingExplorer> AExplorer)
    : FConnectionPool(std::move(AConnectionPool)) {
    InternalCreate(AOwnsObjects, FConnectionPool ? FConnectionPool->GetConnection() : nullptr, nullptr,
                   std::move(AExplorer));
}

TGenericDAO<void>::TGenericDAO(bool AOwnsObjects, TObjectManager* AManager) {
    InternalCreate(AOwnsObjects, nullptr, AManager, nullptr);
}

// Members are released in reverse order of declaration: the stacked transactions first, then the
// owned manager, the connection and last the pool. Reordering the fields in the class would change
// this.
TGenericDAO<void>::~TGenericDAO() = default;

// The sources are tried in order: a given manager, a given connection, then the container's
// connection. FManager is set on every path that returns.
void TGenericDAO<void>::InternalCreate(bool AOwnsObjects, std::shared_ptr<IDBConnection> AConnection,
                                       TObjectManager* AManager,
                                       std::shared_ptr<TMappingExplorer> AExplorer) {
    // With a borrowed manager the other arguments are ignored, and FOwnedManager and FConnection
    // stay empty.
    if (AManager) {
        FManager = AManager;
        return;
    }
    // In an atXDataServer application the container's connection is never used as a fallback: a
    // DAO there needs a manager, a connection, or a running job or request.
    if (!AConnection) {
        auto& container = Platform::Di::GlobalContainer();
        if (container.Resolve<Core::IApplicationController>()->GetApplicationType() ==
            Core::TApplicationType::atXDataServer)
            throw Platform::Rtl::Exception("AConnection not defined in TGenericDAO.InternalCreate");
        AConnection = container.Resolve<IDBConnection>();
    }
    FConnection = std::move(AConnection);
    FOwnedManager = std::make_unique<TObjectManager>(FConnection, std::move(AExplorer));
    FOwnedManager->SetOwnsObjects(AOwnsObjects);
    FManager = FOwnedManager.get();
}

TObjectManager& TGenericDAO<void>::Manager() {
    return *FManager;
}

// The manager is asked rather than FConnection, which is empty when the manager is borrowed.
std::shared_ptr<IDBConnection> TGenericDAO<void>::Connection() {
    return FManager->Connection();
}

// Calls may nest, and Commit and Rollback end the newest entry. After two starts, one Commit ends
// the second transaction and leaves the first on the stack. If BeginTransaction throws, nothing is
// pushed.
void TGenericDAO<void>::StartTransaction() {
    FTransactionStack.push_back(Connection()->BeginTransaction());
}

void TGenericDAO<void>::Commit() {
    if (FTransactionStack.empty())
        throw Vantrel::Core::ECommitWithoutStartTransaction(Vantrel::Core::SCommitWithoutStartTransaction);
    // A commit that fails stays on the stack for the caller's rollback, which then ends what the database
    // left open, or nothing when the failure already ended the transaction.
    FTransactionStack.back()->Commit();
    FTransactionStack.pop_back();
}

void TGenericDAO<void>::Rollback() {
    if (FTransactionStack.empty())
        throw Vantrel::Core::ERollbackWithoutStartTransaction(
            Vantrel::Core::SRollbackWithoutStartTransaction);
    // Unlike in Commit, the entry leaves the stack before the database is called, so a rollback
    // that throws is not tried again by the next Rollback. The local pointer keeps the transaction
    // alive meanwhile.
    auto transaction = std::move(FTransactionStack.back());
    FTransactionStack.pop_back();
    // Inactive after a failed commit that ended it, or after the loss of the connection: nothing is left to
    // undo.
    if (transaction->IsOwner() && !transaction->Active())
        return;
    transaction->Rollback();
}

// This transaction is not put on the stack, so the caller must end it through the returned object;
// Commit and Rollback of the DAO do not see it.
std::shared_ptr<Platform::Db::IDBTransaction> TGenericDAO<void>::BeginTransaction() {
    return Connection()->BeginTransaction();
}

void TGenericDAO<void>::LoadProxies(const TObjectRef& Entity, bool Recursive) {
    std::set<const void*> visited;
    LoadReferences(*FManager->Explorer(), Entity, Recursive, visited);
}

TObjectRef TGenericDAO<void>::Find(std::type_index Clazz, const TValue& Id) {
    return FManager->Find(Clazz, Id);
}

TObjectRef TGenericDAO<void>::Find(std::type_index Clazz, const Platform::Rtl::TGUID& Id) {
    return Find(Clazz, TValue(Platform::Rtl::GUIDToString(Id)));
}

// Going through CreateCriteria brings in the tenant conditions and the detail-list option.
std::vector<TObjectRef> TGenericDAO<void>::FindAll(std::type_index Clazz) {
    return CreateCriteria(Clazz).ListObjects();
}

// Counts the rows with this key instead of loading the entity, under the same tenant conditions as
// the other criteria: a count of 0 gives false, 1 gives true.
bool TGenericDAO<void>::Exists(std::type_index Clazz, const TValue& Id) {
    auto criteria = CreateCountCriteria(Clazz);
    criteria.Add(Platform::Orm::Linq().IdEq({Id}));
    return UniqueCount(criteria) > 0;
}

bool TGenericDAO<void>::Exists(std::type_index Clazz, const Platform::Rtl::TGUID& Id) {
    return Exists(Clazz, TValue(Platform::Rtl::GUIDToString(Id)));
}

TCriteria<> TGenericDAO<void>::CreateCriteria(std::type_index Clazz) {
    auto criteria = FManager->CreateCriteria(Clazz);
    if (FFetchDetailLists)
        criteria.FetchLists();
    if (TPersistenceReflection::IsMultitenantClass(Clazz))
        TPersistenceReflection::MultitenantSetCriteria(Clazz, criteria);
    return criteria;
}

// The result is not run yet, so a caller can still add conditions, as Exists does with the key.
TCriteria<> TGenericDAO<void>::CreateCountCriteria(std::type_index Clazz) {
    auto criteria = CreateCriteria(Clazz);
    criteria.SetProjections(
        Platform::Orm::TProjections::Sql("COUNT(*)", Platform::Orm::TColumnType::Integer));
    return criteria;
}

int TGenericDAO<void>::CountAll(std::type_index Clazz) {
    return UniqueCount(CreateCountCriteria(Clazz));
}

// The criteria is counted with the conditions it already carries; no tenant conditions are added
// here.
int TGenericDAO<void>::Count(const TCriteria<>& Criteria) {
    return UniqueCount(TCountCriteria(Criteria));
}

int TGenericDAO<void>::Count(std::unique_ptr<TCriteria<>>& Criteria, bool DestroyOriginalCriteria) {
    // The guard holds a reference to the caller's pointer and clears it on every way out,
    // including a throw from the count. It is therefore declared before the null check, and the
    // count is finished before the criteria is destroyed.
    struct TRelease {
        std::unique_ptr<TCriteria<>>& Criteria;
        bool Destroy;
        ~TRelease() {
            if (Destroy)
                Criteria.reset();
        }
    } release{Criteria, DestroyOriginalCriteria};
    if (!Criteria)
        throw Platform::Rtl::EArgumentException("Count needs a criteria");
    return Count(*Criteria);
}

void TGenericDAO<void>::Save(const TObjectRef& Entity) {
    Save(Entity, nullptr);
}

// Tenant values are set before the manager saves, so that they are part of what is stored. An
// unassigned reference skips that step and goes to the manager as it is.
void TGenericDAO<void>::Save(const TObjectRef& Entity, const std::function<void()>& Keyed) {
    if (Entity.Assigned() && TPersistenceReflection::IsMultitenantClass(Entity.Class))
        TPersistenceReflection::MultitenantSetValues(Entity, *this);
    FManager->Save(Entity, Keyed);
}

void TGenericDAO<void>::Update(const TObjectRef& Entity) {
    FManager->Update(Entity);
}

void TGenericDAO<void>::Refresh(const TObjectRef& Entity) {
    FManager->Refresh(Entity);
}

void TGenericDAO<void>::Remove(const TObjectRef& Entity) {
    FManager->Remove(Entity);
}

TObjectRef TGenericDAO<void>::Merge(const TObjectRef& Entity) {
    return FManager->Merge(Entity);
}

TObjectRef TGenericDAO<void>::Replicate(const TObjectRef& Entity) {
    return FManager->Replicate(Entity);
}

// The entity's direct references and detail lists are loaded while the manager still holds it, so
// they are already there once it is detached. Evicting may therefore read from the database.
void TGenericDAO<void>::Evict(const TObjectRef& Entity) {
    LoadProxies(Entity, false);
    FManager->Evict(Entity);
}

void TGenericDAO<void>::Flush() {
    FManager->Flush();
}

// When the standard error is redirected to a file or pipe, the text is dropped, which keeps SQL
// and parameters out of it.
void TListener::WriteText(const std::string& text) {
    if (::isatty(STDERR_FILENO))
        std::cerr << text << '\n';
}

} // namespace Vantrel::Persistence
