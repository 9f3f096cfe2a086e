// The job operation context and its per-thread slot.
#include "Vantrel.XData.Server.Job.h"

#include "Platform.Orm.Manager.h"

namespace Vantrel::Persistence {

namespace {
// Gives background-job code an object manager, built on first use from the pool, and a per-thread
// pointer through which it finds its context. TScope sets the pointer and later puts the former
// one back, so scopes may nest but must end in reverse order, on the thread that opened them.
thread_local TXDataJobOperationContext* CurrentJobContext = nullptr;
}

TXDataJobOperationContext::TXDataJobOperationContext(
    std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer,
    std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
    std::unique_ptr<THttpRequestInfo> ARequest)
    : FExplorer(std::move(AExplorer)), FConnectionPool(std::move(AConnectionPool)),
      FRequest(std::move(ARequest)) {
    // Request() dereferences FRequest without a check, so a null request is replaced by an empty
    // one.
    if (!FRequest)
        FRequest = std::make_unique<THttpRequestInfo>();
}

// Defined here because the header only forward-declares TObjectManager, and FManager needs the
// full type to delete it.
TXDataJobOperationContext::~TXDataJobOperationContext() = default;

TXDataJobOperationContext* TXDataJobOperationContext::Current() {
    return CurrentJobContext;
}

Platform::Orm::TObjectManager& TXDataJobOperationContext::GetManager() {
    if (!FManager)
        FManager =
            std::make_unique<Platform::Orm::TObjectManager>(FConnectionPool->GetConnection(), FExplorer);
    return *FManager;
}

TXDataJobOperationContext::TScope::TScope(TXDataJobOperationContext& AContext)
    : FPrevious(CurrentJobContext) {
    CurrentJobContext = &AContext;
}

TXDataJobOperationContext::TScope::~TScope() {
    CurrentJobContext = FPrevious;
}

} // namespace Vantrel::Persistence
