// Steps already run whose statements were corrected afterwards: what brings a database that had passed such a
// step to what the corrected step makes, without a new schema version.
#pragma once

namespace Vantrel::Migration {
class TExecute;
}

namespace Zuv::Migrations {

// Runs the corrected part of every corrected step that the database has passed (its recorded version at or
// above the step's), each only where the database still holds what the step wrote before its correction, so
// that a database already right is left as it is; a database without the version table, or below a step, gets
// nothing (the step itself, when it runs, writes the corrected form). Returns how many corrections it ran.
// The shell runs it with its structure check at every login.
int ApplyCorrections(Vantrel::Migration::TExecute& AExecute);

} // namespace Zuv::Migrations
