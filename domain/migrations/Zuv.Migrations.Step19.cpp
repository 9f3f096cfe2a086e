// Schema version 19: street types in capitals and the receipt kind of service invoices.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using Vantrel::Migration::NewColumn;
using DT = Vantrel::Migration::TDefine::DataTypes;

// Puts the street type descriptions in capitals on every run, then replaces RECIBO_LIQUIDO by
// TIPO_RECIBO once.
void TMigration_19::Up() {
    Log(*this, 19, "Processando dados do campo " + Q("DESCRICAO") + " da tabela " + Q("TB_LOGRADOURO_TIPO"));
    Execute->ExecuteScript("UPDATE TB_LOGRADOURO_TIPO SET DESCRICAO = UPPER(DESCRICAO);");

    // Leaves the whole method, so a step that must run every time belongs above this check. The
    // updates below read RECIBO_LIQUIDO, which is dropped after the first conversion.
    if (Execute->ColumnExists("TIPO_RECIBO", "TB_NOTA_FISCAL"))
        return;
    Log(*this, 19, "Adicionando campo " + Q("TIPO_RECIBO") + " da tabela " + Q("TB_NOTA_FISCAL"));
    Execute->AddColumn(NewColumn("TIPO_RECIBO", DT::dtVARCHAR, 1), "TB_NOTA_FISCAL", "RECIBO_LIQUIDO");
    Execute->ExecuteScript("UPDATE TB_NOTA_FISCAL SET TIPO_RECIBO = 'B' WHERE RECIBO_LIQUIDO = 'N';");
    Execute->ExecuteScript("UPDATE TB_NOTA_FISCAL SET TIPO_RECIBO = 'L' WHERE RECIBO_LIQUIDO = 'S';");
    // Both updates must be done by now, as they take their condition from this column.
    Execute->DropColumn("RECIBO_LIQUIDO", "TB_NOTA_FISCAL");
    // Relies on each row having held 'N' or 'S', since no other value was given a TIPO_RECIBO.
    Execute->SetNullableColumn("TIPO_RECIBO", "TB_NOTA_FISCAL", false);
}

} // namespace Zuv::Migrations
