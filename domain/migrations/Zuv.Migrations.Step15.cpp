// Version 15: a calculation-base reduction of activities and the calculation details of invoices.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Adds one numeric column that may not be null to TB_ATIVIDADE and four text columns to
// TB_NOTA_FISCAL, each only where it is missing. The text columns get no starting value, so
// invoices already stored carry no details in them.
constexpr int Versao15 = 15;

class TMigration_15 : public TMigration {
public:
    void Up() override {
        auto& x = *Execute;
        if (!x.ColumnExists("REDUCAO_BASE_CALCULO", "TB_ATIVIDADE")) {
            Log(*this, Versao15, MsgColuna("REDUCAO_BASE_CALCULO", "TB_ATIVIDADE"));
            x.AddColumn(Numeric("REDUCAO_BASE_CALCULO", 10, 2), "TB_ATIVIDADE", "TAXA_COBRANCA");
            // Gives the existing rows a value, without which null could not be forbidden next.
            x.ExecuteScript("UPDATE TB_ATIVIDADE SET REDUCAO_BASE_CALCULO = 0");
            x.SetNullableColumn("REDUCAO_BASE_CALCULO", "TB_ATIVIDADE", false);
        }
        for (const char* c :
             {"DETALHE_CALCULO_ISS", "DETALHE_CALCULO_INSS", "DETALHE_CALCULO_IR", "DETALHE_CALCULO_TAXA"}) {
            // Checked per column, so a table that has some of the four receives just the rest.
            if (x.ColumnExists(c, "TB_NOTA_FISCAL"))
                continue;
            Log(*this, Versao15, MsgColuna(c, "TB_NOTA_FISCAL"));
            x.AddColumn(Varchar(c, 1000), "TB_NOTA_FISCAL");
        }
    }
    void Down() override {}
};

} // namespace

void RegisterMigration15() {
    TReflection::RegisterMigration<TMigration_15>(15);
}

} // namespace Zuv::Migrations
