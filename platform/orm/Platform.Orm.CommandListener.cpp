// The text command listener.
#include "Platform.Orm.CommandListener.h"

namespace Platform::Orm {

// Writes each announced SQL statement as text, under at most one event subscription at a time.
void TTextCommandListener::Execute(const RSqlExecutingArgs& args) {
    WriteText(args.Sql);
    for (const auto& p : args.Params) {
        // Secrecy is tested first, so a secret null also shows as "***".
        std::string value = p.Secret ? "***" : p.Value.IsNull() ? "NULL" : p.Value.AsString();
        WriteText(p.Name + " = " + value + " (" + ColumnTypeName(p.Type) + ")");
    }
}

void TTextCommandListener::Attach(TMappingEvents& events) {
    // Replacing FToken without this would leave the earlier subscription impossible to end.
    Detach();
    FEvents = &events;
    FToken = events.SubscribeSqlExecuting([this](const RSqlExecutingArgs& a) { Execute(a); });
}

void TTextCommandListener::Detach() {
    if (FEvents)
        FEvents->UnsubscribeSqlExecuting(FToken);
    FEvents = nullptr;
    FToken = 0;
}

} // namespace Platform::Orm
