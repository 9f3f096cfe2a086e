// The audit manager's subscriptions and the column states it hands to the sink.
#include "Vantrel.Audit.Manager.h"

#include "Platform.Di.Container.h"
#include "Platform.Orm.Mapping.h"
#include "uAuditDataLogger.h"

namespace Vantrel::Persistence {

using Vantrel::Core::TAuditObject;
using Vantrel::Core::TAuditState;
using Vantrel::Core::TCommandType;

namespace {

// Listens to five entity events of one mapping explorer and forwards the changes of auditable
// classes to a single sink. Each handler first checks the class, then turns column values into
// audit states and gives them to Pass, which fetches the sink and calls it. The filled states tell
// the direction of the change: additions have only a new state, removals only an old one, updates
// both. Subscriptions last from the end of the constructor to the start of the destructor.
TAuditState StateOf(const Platform::Orm::TColumnValueMap& values) {
    TAuditState state;
    for (const auto& [column, value] : values)
        state.emplace(column, value);
    return state;
}

TAuditObject AuditObject(const Platform::Orm::TObjectRef& object) {
    return {object.Instance, object.Class};
}

// The runtime form of the NotAudit marker: the flag that the class's own declaration sets.
bool IsAuditClass(const Platform::Orm::TClassMap* map) {
    // An event without a class map counts as not auditable, so the handlers return before they
    // read any values.
    return map && !map->NotAudit;
}

} // namespace

TAuditManager::TAuditManager(std::string ASlug, std::string AAuditManagerName,
                             std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer,
                             const Vantrel::Core::TLogAppenderList& ALogAppenders, bool AUseQueueOnLogging)
    : FName(std::move(AAuditManagerName)), FSlug(std::move(ASlug)), FUseQueueOnLogging(AUseQueueOnLogging),
      FExplorer(std::move(AExplorer)) {
    // Sink() takes the appenders from this logger, so it must exist and be filled before the first
    // event can arrive.
    FLogger = Vantrel::Core::TVLogger::Create(FSlug, FName, FUseQueueOnLogging);
    for (const auto& appender : ALogAppenders)
        FLogger->AddAppender(appender);
    // The handlers may run on another thread as soon as they are subscribed, so the manager is complete
    // first; the destructor ends the subscriptions, which waits for handlers running elsewhere, before
    // anything goes.
    auto& events = FExplorer->Events();
    // The destructor walks the whole token array, so the order of the slots is free, but a sixth
    // subscription needs a larger array.
    FTokens[0] =
        events.SubscribeInserted([this](const Platform::Orm::REntityEventArgs& a) { OnInserted(a); });
    FTokens[1] = events.SubscribeUpdated([this](const Platform::Orm::RUpdatedArgs& a) { OnUpdated(a); });
    FTokens[2] = events.SubscribeDeleted([this](const Platform::Orm::REntityEventArgs& a) { OnDeleted(a); });
    FTokens[3] = events.SubscribeCollectionItemAdded(
        [this](const Platform::Orm::RCollectionItemArgs& a) { OnCollectionItemAdded(a); });
    FTokens[4] = events.SubscribeCollectionItemRemoved(
        [this](const Platform::Orm::RCollectionItemArgs& a) { OnCollectionItemRemoved(a); });
}

TAuditManager::~TAuditManager() {
    for (int token : FTokens)
        FExplorer->Events().Unsubscribe(token);
}

std::shared_ptr<Vantrel::Core::IAuditDataLogger> TAuditManager::Sink() {
    // Two threads may make their first changes together; the lock lets only one of them resolve
    // the sink. It is released on return, so DoLog runs outside it. If Resolve throws, FSink stays
    // null and the next change tries again.
    std::lock_guard lock(FSinkLock);
    if (!FSink)
        FSink = Platform::Di::GlobalContainer().Resolve<Vantrel::Core::IAuditDataLogger>(
            FSlug, FLogger->Appenders(), FUseQueueOnLogging);
    return FSink;
}

void TAuditManager::Pass(TCommandType ACommandType, const Platform::Orm::REntityEventArgs& Args,
                         const TAuditObject& AItem, const TAuditState& ANewState,
                         const TAuditState& AOldState) {
    Sink()->DoLog(ACommandType, AuditObject(Args.Entity), AItem, ANewState, AOldState, Args.Explorer,
                  Args.Connection);
}

void TAuditManager::OnInserted(const Platform::Orm::REntityEventArgs& Args) {
    if (!IsAuditClass(Args.ClassMap))
        return;
    Pass(TCommandType::ctInsert, Args, {}, StateOf(Args.Explorer->GetColumnValues(Args.Entity)), {});
}

void TAuditManager::OnUpdated(const Platform::Orm::RUpdatedArgs& Args) {
    if (!IsAuditClass(Args.ClassMap))
        return;
    // Both states come from the event, since the entity itself no longer has the values it had
    // before the change.
    Pass(TCommandType::ctUpdate, Args, {}, StateOf(Args.NewColumnValues), StateOf(Args.OldColumnValues));
}

void TAuditManager::OnDeleted(const Platform::Orm::REntityEventArgs& Args) {
    if (!IsAuditClass(Args.ClassMap))
        return;
    // The mirror of an insertion: a deleted row with NAME "A" gives the old state {NAME: "A"} and
    // an empty new state.
    Pass(TCommandType::ctDelete, Args, {}, {}, StateOf(Args.Explorer->GetColumnValues(Args.Entity)));
}

void TAuditManager::OnCollectionItemAdded(const Platform::Orm::RCollectionItemArgs& Args) {
    if (!IsAuditClass(Args.ClassMap))
        return;
    // Args.Entity goes along as the main object and the item as the second one, but the state
    // describes the item.
    Pass(TCommandType::ctIncludeInList, Args, AuditObject(Args.Item),
         StateOf(Args.Explorer->GetColumnValues(Args.Item)), {});
}

void TAuditManager::OnCollectionItemRemoved(const Platform::Orm::RCollectionItemArgs& Args) {
    if (!IsAuditClass(Args.ClassMap))
        return;
    // The item's values go in as the old state, which sets a removal apart from an inclusion along
    // with the command type.
    Pass(TCommandType::ctRemoveFromList, Args, AuditObject(Args.Item), {},
         StateOf(Args.Explorer->GetColumnValues(Args.Item)));
}

} // namespace Vantrel::Persistence
