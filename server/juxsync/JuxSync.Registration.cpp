// The payroll module's registration.
#include "JuxSync.Registration.h"

#include "JuxSync.Entidades.h"
#include "JuxSync.RestService.h"

namespace Suite::JuxSync {

void RegisterJuxSyncClasses() {
    RegisterJuxSyncEntities();
    RegisterJuxSyncService();
}

} // namespace Suite::JuxSync
