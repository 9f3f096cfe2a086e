// The migration engine: runs the registered steps between the recorded and a target version, reporting as it
// goes.
#include "Migration.Engine.h"
#include <memory>
#include "Migration.Exception.h"
#include "Migration.Execute.h"
#include "Migration.Reflection.h"

namespace Vantrel::Migration {

TEngine::TEngine(TExecute* AExecute) : FExecute(AExecute) {
    if (!FExecute)
        throw Platform::Rtl::Exception("_Execute not assigned in \"TEngine.Create\"");
    FExecute->GenerateSchemaInformation();
}

bool TEngine::isUpdating() {
    return FExecute->getIsUpdating();
}

int TEngine::getCurrentVersion() {
    const int version = FExecute->getCurrentVersion();
    return version < 0 ? -1 : version;
}

int TEngine::getLastVersionAvailable() {
    return TReflection::getLastVersionAvailable();
}

void TEngine::Send(const IMigrateMessagePtr& message) {
    if (FNotification)
        FNotification(message);
}

void TEngine::Migrate(int AVersion) {
    int running = -1;
    bool flagRaised = false;
    try {
        Send(std::make_shared<TMessageStart>());
        // A flag already set belongs to another run, or to one that died: this run neither starts nor clears
        // it.
        if (FExecute->getIsUpdating())
            throw EMigrationAlreadyRunning();
        const int current = getCurrentVersion();
        const bool up = current < AVersion;
        const auto versions = TReflection::getVersionList(current, AVersion);
        if (versions.empty())
            throw ENoClassMigrationDetected();
        FExecute->updateIsUpdating(true);
        flagRaised = true;
        for (const int version : versions) {
            running = version;
            auto migration = TReflection::getMigrationObject(version);
            migration->initExecute(FExecute);
            migration->initNotify([this](const IMigrateMessagePtr& message) { Send(message); });
            if (up)
                migration->Up();
            else
                migration->Down();
            FExecute->updateCurrentVersion(TReflection::getVersionNumber(*migration, up));
        }
        FExecute->updateIsUpdating(false);
        Send(std::make_shared<TMessageFinish>());
    } catch (const std::exception& error) {
        // A failure to clear the flag passes out: the connection is gone and nobody could be told otherwise.
        if (flagRaised)
            FExecute->updateIsUpdating(false);
        Send(std::make_shared<TMessageError>(running, error));
    }
}

} // namespace Vantrel::Migration
