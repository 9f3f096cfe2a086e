// The per-thread slot of the REST request's object manager.
#include "Vantrel.Persistence.OperationContext.h"

namespace Vantrel::Persistence {

namespace {
// Holds one manager pointer per thread. A scope saves the pointer it finds, installs its own and
// restores the saved one when destroyed, so nested scopes must end in reverse order.
thread_local Platform::Orm::TObjectManager* CurrentRequestManager = nullptr;
}

Platform::Orm::TObjectManager* TRequestOperationContext::CurrentManager() {
    return CurrentRequestManager;
}

TRequestOperationContext::TScope::TScope(Platform::Orm::TObjectManager& AManager)
    : FPrevious(CurrentRequestManager) {
    CurrentRequestManager = &AManager;
}

TRequestOperationContext::TScope::~TScope() {
    CurrentRequestManager = FPrevious;
}

} // namespace Vantrel::Persistence
