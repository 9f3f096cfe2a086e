// Version 8: the agreement's agency field widened.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Widens the agreement's agency column to 100 characters with a plain ALTER statement, which can
// be repeated without changing the result.
class TMigration_08 : public TMigration {
public:
    void Up() override {
        // A database without this column is left as it is, and no log line is written.
        if (!Execute->ColumnExists("BANCO_AGENCIA", "TB_CONVENIO"))
            return;
        Log(*this, 8, "Alterando campo \"BANCO_AGENCIA\" na tabela \"TB_CONVENIO\"");
        Execute->ExecuteScript("alter table TB_CONVENIO alter column BANCO_AGENCIA type varchar(100)");
    }
    void Down() override {}
};

} // namespace

void RegisterMigration08() {
    TReflection::RegisterMigration<TMigration_08>(8);
}

} // namespace Zuv::Migrations
