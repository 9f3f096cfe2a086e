#include "Zuv.Migrations.Registration.h"

namespace Zuv::Migrations {

void RegisterMigrations() {
    RegisterSteps01To16();
    RegisterSteps17To36();
    RegisterSteps37To58();
}

} // namespace Zuv::Migrations
