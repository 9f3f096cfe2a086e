// The migration host the shell installs: the acting user of the steps' changes and the permission keys.
#include "Zuv.Migrations.Host.h"

#include <memory>
#include <mutex>
#include "Platform.Di.Container.h"
#include "Vantrel.Security.Interfaces.h"

namespace Zuv::Migrations {

namespace {

// Keeps one process-wide migration host behind a mutex: SetMigrationHost replaces it whole, and
// the two helpers read it through MigrationHost and call the matching callback. Without a
// callback, acting as the user does nothing, and the permission keys come from the container's
// tree.
std::mutex& HostLock() {
    static std::mutex lock;
    return lock;
}

TMigrationHost& Host() {
    static TMigrationHost host;
    return host;
}

} // namespace

// The new value replaces both callbacks at once, so one left unset here clears the one installed
// before.
void SetMigrationHost(TMigrationHost AHost) {
    const std::lock_guard guard(HostLock());
    Host() = std::move(AHost);
}

const TMigrationHost& MigrationHost() {
    const std::lock_guard guard(HostLock());
    return Host();
}

void ActAsMigrationUser() {
    const auto& host = MigrationHost();
    if (host.ActAs)
        host.ActAs(MigrationUser);
}

std::vector<std::string> AllPermissionKeys() {
    const auto& host = MigrationHost();
    if (host.PermissionKeys)
        return host.PermissionKeys();
    auto tree = Platform::Di::GlobalContainer().Resolve<Vantrel::Core::IPermissionTree>();
    auto keys = std::make_shared<std::vector<std::string>>();
    tree->GetAllPermissions(keys);
    return keys ? *keys : std::vector<std::string>{};
}

} // namespace Zuv::Migrations
