// Version 4: every permission row again, by permission key: every group gets every key of the permission
// tree.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"
#include "Zuv.Migrations.Host.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

class TMigration_04 : public TMigration {
public:
    void Up() override {
        Log(*this, 4, "Ajustando permissões...");
        Execute->ExecuteScript("DELETE FROM TB_ACESSO_PERMISSOES;");
        AjustarPermissoes(*this, 4, AllPermissionKeys());
    }
    void Down() override {}
};

} // namespace

void RegisterMigration04() {
    TReflection::RegisterMigration<TMigration_04>(4);
}

} // namespace Zuv::Migrations
