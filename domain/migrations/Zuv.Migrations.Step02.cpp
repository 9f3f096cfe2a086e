// Version 2: the revenue ceiling flag.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Adds the flag POSSUI_TETO to TB_RECEITA and can take it away again. Up returns early if the
// column exists; otherwise it adds it, sets 'S' in all existing rows and only then forbids NULL,
// which unfilled rows would violate. Down checks for the column too, so repeating it drops nothing
// twice.
class TMigration_02 : public TMigration {
public:
    void Up() override {
        if (Execute->ColumnExists("POSSUI_TETO", "TB_RECEITA"))
            return;
        Log(*this, 2, MsgCampo("POSSUI_TETO", "TB_RECEITA"));
        Execute->AddColumn(Varchar("POSSUI_TETO", 1), "TB_RECEITA", "VALOR");
        Execute->ExecuteScript("update tb_receita set possui_teto='S';");
        Execute->SetNullableColumn("POSSUI_TETO", "TB_RECEITA", false);
    }
    void Down() override {
        Log(*this, 2, "Removendo campo \"POSSUI_TETO\" na tabela \"TB_RECEITA\"");
        if (Execute->ColumnExists("POSSUI_TETO", "TB_RECEITA"))
            Execute->DropColumn("POSSUI_TETO", "TB_RECEITA");
    }
};

} // namespace

void RegisterMigration02() {
    TReflection::RegisterMigration<TMigration_02>(2);
}

} // namespace Zuv::Migrations
