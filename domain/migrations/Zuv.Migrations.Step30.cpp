// Schema version 30: the date switch and the two signature lines of payment orders.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using Vantrel::Migration::NewColumn;
using DT = Vantrel::Migration::TDefine::DataTypes;

// Adds three columns to TB_PARAMETROS, each behind its own test, so a second run leaves existing
// columns and their values alone. The two signature columns get no starting value and keep
// accepting nulls.
void TMigration_30::Up() {
    const auto announce = [this](const char* column) {
        Log(*this, 30, "Criando campo " + Q(column) + " na tabela " + Q("TB_PARAMETROS"));
    };
    if (!Execute->ColumnExists("PREENCHER_DATA_NA_OP", "TB_PARAMETROS")) {
        announce("PREENCHER_DATA_NA_OP");
        Execute->AddColumn(NewColumn("PREENCHER_DATA_NA_OP", DT::dtVARCHAR, 1), "TB_PARAMETROS",
                           "IMPRIMIR_OP");
        // The new column is null in the rows already there, so they get 'N' before the next call
        // forbids nulls; in the other order the stored nulls would break the rule.
        Execute->ExecuteScript("UPDATE TB_PARAMETROS SET PREENCHER_DATA_NA_OP = 'N';");
        Execute->SetNullableColumn("PREENCHER_DATA_NA_OP", "TB_PARAMETROS", false);
    }
    if (!Execute->ColumnExists("ASSINATURA_OP1", "TB_PARAMETROS")) {
        announce("ASSINATURA_OP1");
        Execute->AddColumn(NewColumn("ASSINATURA_OP1", DT::dtVARCHAR, 100), "TB_PARAMETROS",
                           "ASSINATURA_NOTA2");
    }
    if (!Execute->ColumnExists("ASSINATURA_OP2", "TB_PARAMETROS")) {
        announce("ASSINATURA_OP2");
        Execute->AddColumn(NewColumn("ASSINATURA_OP2", DT::dtVARCHAR, 100), "TB_PARAMETROS",
                           "ASSINATURA_OP1");
    }
}

} // namespace Zuv::Migrations
