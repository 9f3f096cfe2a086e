// The migration engine: runs the registered steps between the recorded and a target version, reporting as it
// goes.
#pragma once
#include "Migration.Messages.h"

namespace Vantrel::Migration {

class TExecute;

class TEngine {
public:
    // Creates the version table when it is missing. The executor is not owned and must outlive the engine.
    explicit TEngine(TExecute* AExecute);

    void SetNotification(TProcNotify AProc) { FNotification = std::move(AProc); }
    bool isUpdating();
    // The recorded version, every negative value as -1.
    int getCurrentVersion();
    int getLastVersionAvailable();
    // Brings the schema to AVersion on the calling thread. A failure ends the run and is reported as a
    // TMessageError (with the running step's version, -1 before the first step); it is not raised. While the
    // version table's flag is already set the run does not start (EMigrationAlreadyRunning) and the flag
    // stays.
    void Migrate(int AVersion);

private:
    void Send(const IMigrateMessagePtr& message);

    TExecute* FExecute;
    TProcNotify FNotification;
};

} // namespace Vantrel::Migration
