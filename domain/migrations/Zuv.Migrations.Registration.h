// The registration of the taxation database's migration steps with the migration engine, in version ranges.
#pragma once

namespace Zuv::Migrations {

// Each registers its steps with their versions once, however often it is called.
void RegisterSteps01To16();
void RegisterSteps17To36();
void RegisterSteps37To58();

// Every range; the program calls it at start, before the first engine runs.
void RegisterMigrations();

} // namespace Zuv::Migrations
