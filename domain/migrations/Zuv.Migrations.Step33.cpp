// Schema version 33: the invoice series and the INSS complement of service invoices.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using Vantrel::Migration::NewColumn;
using DT = Vantrel::Migration::TDefine::DataTypes;

// Adds the columns that are missing and leaves existing ones alone, each under its own test.
// NOTA_SERIE is tested in each of its two tables, so one may already have it while the other still
// gets it.
void TMigration_33::Up() {
    const auto announce = [this](const char* column, const char* table) {
        Log(*this, 33, std::string("Adicionando coluna ") + Q(column) + " na tabela " + Q(table));
    };
    for (const char* table : {"TB_PARAMETROS", "TB_NOTA_FISCAL"}) {
        if (Execute->ColumnExists("NOTA_SERIE", table))
            continue;
        announce("NOTA_SERIE", table);
        Execute->AddColumn(NewColumn("NOTA_SERIE", DT::dtVARCHAR, 3), table);
        // Rows already stored take series '001' before nulls are forbidden.
        Execute->ExecuteScript(std::string("UPDATE ") + table + " SET NOTA_SERIE='001'");
        Execute->SetNullableColumn("NOTA_SERIE", table, false);
    }
    if (!Execute->ColumnExists("INSS_COMPLEMENTO", "TB_NOTA_FISCAL")) {
        announce("INSS_COMPLEMENTO", "TB_NOTA_FISCAL");
        Execute->AddColumn(NewColumn("INSS_COMPLEMENTO", DT::dtVARCHAR, 1), "TB_NOTA_FISCAL");
        // Only invoices with an INSS_ID get 'N'; the others keep null, so the column has to go on
        // accepting nulls.
        Execute->ExecuteScript("UPDATE TB_NOTA_FISCAL SET INSS_COMPLEMENTO='N' WHERE INSS_ID IS NOT NULL");
    }
    if (!Execute->ColumnExists("INSS_COMPLEMENTO_DESCRICAO", "TB_NOTA_FISCAL")) {
        announce("INSS_COMPLEMENTO_DESCRICAO", "TB_NOTA_FISCAL");
        Execute->AddColumn(NewColumn("INSS_COMPLEMENTO_DESCRICAO", DT::dtVARCHAR, 1000), "TB_NOTA_FISCAL");
    }
}

} // namespace Zuv::Migrations
