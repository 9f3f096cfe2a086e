// The base class of every migration step: Up and Down, its executor and its progress notification.
#pragma once
#include "Migration.Messages.h"

namespace Vantrel::Migration {

class TExecute;

// A step brings the schema from its version minus one to its version (Up) and back (Down). Steps are made
// with their default constructor and registered with TReflection::RegisterMigration.
class TMigration {
public:
    TMigration() = default;
    virtual ~TMigration() = default;
    TMigration(const TMigration&) = delete;
    TMigration& operator=(const TMigration&) = delete;

    virtual void Up() = 0;
    virtual void Down() = 0;

    void initExecute(TExecute* AExecute);
    // Only the first procedure is kept.
    void initNotify(TProcNotify AProc);
    void Notify(const IMigrateMessagePtr& Msg);

    // The executor of the run; not owned.
    TExecute* Execute = nullptr;

private:
    TProcNotify FNotify;
};

} // namespace Vantrel::Migration
