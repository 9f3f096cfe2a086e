// Schema version 22: the switch for the payment-order stamp on service invoices.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using Vantrel::Migration::NewColumn;
using DT = Vantrel::Migration::TDefine::DataTypes;

// Gives TB_PARAMETROS a mandatory one-character flag, set to 'N' in the rows already there; when
// the column exists, the step leaves both the table and its values alone.
void TMigration_22::Up() {
    if (Execute->ColumnExists("EXIBIR_CARIMBO_OP_NOTA_FISCAL", "TB_PARAMETROS"))
        return;
    Log(*this, 22,
        "Adicionando campo " + Q("EXIBIR_CARIMBO_OP_NOTA_FISCAL") + " da tabela " + Q("TB_PARAMETROS"));
    Execute->AddColumn(NewColumn("EXIBIR_CARIMBO_OP_NOTA_FISCAL", DT::dtVARCHAR, 1), "TB_PARAMETROS");
    // Existing rows hold NULL in the new column, so they must be filled before the next call
    // forbids NULL.
    Execute->ExecuteScript("UPDATE TB_PARAMETROS SET EXIBIR_CARIMBO_OP_NOTA_FISCAL = 'N';");
    Execute->SetNullableColumn("EXIBIR_CARIMBO_OP_NOTA_FISCAL", "TB_PARAMETROS", false);
}

} // namespace Zuv::Migrations
