// Version 49: the simplified deduction of the income-tax table.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Adds a mandatory amount column to TB_IR, with zero for the rows already there.
class TMigration_49 : public TMigration {
public:
    void Up() override {
        // Ends the whole step, not just the add: running the update again would wipe deductions
        // entered since.
        if (Execute->ColumnExists("DEDUCAO_SIMPLIFICADA", "TB_IR"))
            return;
        Log(*this, 49, "Criando coluna \"DEDUCAO_SIMPLIFICADA\" na tabela \"TB_IR\"");
        // NUMERIC(10,2) leaves 8 digits before the decimal point. It starts out nullable so that
        // the existing rows can be filled before the rule is tightened.
        Execute->AddColumn(NewColumn("DEDUCAO_SIMPLIFICADA", TDefine::DataTypes::dtNUMERIC, 10, 2, true),
                           "TB_IR");
        Execute->ExecuteScript("UPDATE TB_IR SET DEDUCAO_SIMPLIFICADA=0");
        Execute->SetNullableColumn("DEDUCAO_SIMPLIFICADA", "TB_IR", false);
    }
    void Down() override {}
};

void RegisterStep49() {
    TReflection::RegisterMigration<TMigration_49>(49);
}

} // namespace Zuv::Migrations
