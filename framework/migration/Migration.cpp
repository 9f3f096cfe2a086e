// The base class of every migration step: Up and Down, its executor and its progress notification.
#include "Migration.h"
#include <utility>
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

void TMigration::initExecute(TExecute* _Execute) {
    if (!_Execute)
        throw Platform::Rtl::Exception("_Execute not assigned in \"TMigration.initExecute\"");
    Execute = _Execute;
}

void TMigration::initNotify(TProcNotify _Proc) {
    if (!FNotify)
        FNotify = std::move(_Proc);
}

void TMigration::Notify(const IMigrateMessagePtr& Msg) {
    if (FNotify)
        FNotify(Msg);
}

} // namespace Vantrel::Migration
