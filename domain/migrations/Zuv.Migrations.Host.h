// What the migration steps need of the program that runs them: the acting user of their changes and the
// permission keys of the access control. The steps sit below the desktop shell, so the shell installs these.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Zuv::Migrations {

struct TMigrationHost {
    // Makes the named user the process's logged user (the steps act as "#MIGRATE", so that audit and log
    // records of their changes name that user). Unset: nothing happens.
    std::function<void(const std::string& AUsuario)> ActAs;
    // Every permission key of the access control's permission tree, depth first. Unset: the tree that the
    // container binds to Vantrel::Core::IPermissionTree.
    std::function<std::vector<std::string>()> PermissionKeys;
};

// Replaces the host; the steps read it while they run.
void SetMigrationHost(TMigrationHost AHost);
const TMigrationHost& MigrationHost();

// The name the steps act as.
inline constexpr const char* MigrationUser = "#MIGRATE";

// ActAs(MigrationUser) when set.
void ActAsMigrationUser();
// PermissionKeys() when set, else the container's tree.
std::vector<std::string> AllPermissionKeys();

} // namespace Zuv::Migrations
