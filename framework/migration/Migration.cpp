// The base class of every migration step: Up and Down, its executor and its progress notification.
#include "Migration.h"
#include <utility>
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

void TMigration::initExecute(TExecute* AExecute) {
    if (!AExecute)
        throw Platform::Rtl::Exception("_Execute not assigned in \"TMigration.initExecute\"");
    Execute = AExecute;
}

void TMigration::initNotify(TProcNotify AProc) {
    if (!FNotify)
        FNotify = std::move(AProc);
}

void TMigration::Notify(const IMigrateMessagePtr& Msg) {
    if (FNotify)
        FNotify(Msg);
}

} // namespace Vantrel::Migration
