// The steps of versions 1 to 16, registered with their versions.
#include <mutex>
#include "Zuv.Migrations.Registration.h"

namespace Zuv::Migrations {

// Each step's file defines its class and the function that registers it with its version.
void RegisterMigration01();
void RegisterMigration02();
void RegisterMigration03();
void RegisterMigration04();
void RegisterMigration05();
void RegisterMigration06();
void RegisterMigration07();
void RegisterMigration08();
void RegisterMigration09();
void RegisterMigration10();
void RegisterMigration11();
void RegisterMigration12();
void RegisterMigration13();
void RegisterMigration14();
void RegisterMigration15();
void RegisterMigration16();

void RegisterSteps01To16() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterMigration01();
        RegisterMigration02();
        RegisterMigration03();
        RegisterMigration04();
        RegisterMigration05();
        RegisterMigration06();
        RegisterMigration07();
        RegisterMigration08();
        RegisterMigration09();
        RegisterMigration10();
        RegisterMigration11();
        RegisterMigration12();
        RegisterMigration13();
        RegisterMigration14();
        RegisterMigration15();
        RegisterMigration16();
    });
}

} // namespace Zuv::Migrations
