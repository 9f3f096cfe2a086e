// The audit manager: hands each change of an auditable class that one explorer's managers make to its sink.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include "Vantrel.Audit.Interfaces.h"
#include "Vantrel.Logging.h"

namespace Platform::Orm {
class TMappingExplorer;
struct REntityEventArgs;
struct RUpdatedArgs;
struct RCollectionItemArgs;
} // namespace Platform::Orm

namespace Vantrel::Persistence {

class TAuditManager {
public:
    // Subscribes the five entity events of the explorer and makes the manager's logger with the appenders.
    TAuditManager(std::string ASlug, std::string AAuditManagerName,
                  std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer,
                  const Vantrel::Core::TLogAppenderList& ALogAppenders, bool AUseQueueOnLogging);
    // Ends the subscriptions, waiting for the handlers that other threads are running.
    ~TAuditManager();
    TAuditManager(const TAuditManager&) = delete;
    TAuditManager& operator=(const TAuditManager&) = delete;

    const std::string& Name() const { return FName; }
    const std::string& Slug() const { return FSlug; }

    // The handlers of the explorer's events; they run on the thread that made the change.
    void OnInserted(const Platform::Orm::REntityEventArgs& Args);
    void OnUpdated(const Platform::Orm::RUpdatedArgs& Args);
    void OnDeleted(const Platform::Orm::REntityEventArgs& Args);
    void OnCollectionItemAdded(const Platform::Orm::RCollectionItemArgs& Args);
    void OnCollectionItemRemoved(const Platform::Orm::RCollectionItemArgs& Args);

private:
    // The sink of this manager, resolved from the container with the manager's slug, appenders and queue flag
    // on the first change and kept, so that each module or tenant writes under its own slug.
    std::shared_ptr<Vantrel::Core::IAuditDataLogger> Sink();
    void Pass(Vantrel::Core::TCommandType ACommandType, const Platform::Orm::REntityEventArgs& Args,
              const Vantrel::Core::TAuditObject& AItem, const Vantrel::Core::TAuditState& ANewState,
              const Vantrel::Core::TAuditState& AOldState);

    std::string FName;
    std::string FSlug;
    bool FUseQueueOnLogging;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
    std::shared_ptr<Vantrel::Core::TVLogger> FLogger;
    std::mutex FSinkLock;
    std::shared_ptr<Vantrel::Core::IAuditDataLogger> FSink;
    int FTokens[5] = {0, 0, 0, 0, 0};
};

} // namespace Vantrel::Persistence
