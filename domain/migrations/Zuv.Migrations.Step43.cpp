// Version 43: the Pix fields of payment slips and collection agreements.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Gives TB_DAM and TB_CONVENIO the PIX flag, and TB_DAM two text columns as well, through two
// private helpers that check for the column first. Up can therefore be repeated after a partial
// run.
class TMigration_43 : public TMigration {
public:
    void Up() override {
        AddFlag("TB_DAM");
        AddText("TB_DAM", "PIX_REFERENCIA", 255);
        AddText("TB_DAM", "PIX_QRCODE", 500);
        AddFlag("TB_CONVENIO");
    }
    void Down() override {}

private:
    // PIX "N" on every existing row, then not null.
    void AddFlag(const std::string& table) {
        // One guard covers the add, the fill and the not-null rule together; filling again would
        // turn rows since set to another value back to 'N'.
        if (Execute->ColumnExists("PIX", table))
            return;
        Log(*this, 43, "Criando coluna \"PIX\" na tabela " + Quoted(table));
        Execute->AddColumn(NewColumn("PIX", TDefine::DataTypes::dtVARCHAR, 1, true), table);
        Execute->ExecuteScript("UPDATE " + table + " SET PIX='N'");
        Execute->SetNullableColumn("PIX", table, false);
    }
    // Unlike AddFlag, it leaves the column nullable and fills nothing, so a slip without Pix data
    // simply holds null.
    void AddText(const std::string& table, const std::string& column, int length) {
        if (Execute->ColumnExists(column, table))
            return;
        Log(*this, 43, "Criando coluna " + Quoted(column) + " na tabela " + Quoted(table));
        Execute->AddColumn(NewColumn(column, TDefine::DataTypes::dtVARCHAR, length, true), table);
    }
};

void RegisterStep43() {
    TReflection::RegisterMigration<TMigration_43>(43);
}

} // namespace Zuv::Migrations
