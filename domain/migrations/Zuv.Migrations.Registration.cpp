// The registration of the taxation database's migration steps with the migration engine, in version ranges.
#include "Zuv.Migrations.Registration.h"

namespace Zuv::Migrations {

void RegisterMigrations() {
    RegisterSteps01To16();
    RegisterSteps17To36();
    RegisterSteps37To58();
}

} // namespace Zuv::Migrations
