// Schema version 23: the registry-office data of properties and the factor item "AFORADO".
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using Vantrel::Migration::NewColumn;
using DT = Vantrel::Migration::TDefine::DataTypes;

// Adds the missing FORO columns to TB_IMOVEL one by one, then renames a factor item in a
// transaction of its own. The columns are not made mandatory, so existing properties need no value
// for them. The item is looked up by factor and code, and the ID found there selects the row to
// update.
void TMigration_23::Up() {
    const Vantrel::Migration::TColumn columns[] = {
        NewColumn("FORO_DATA_EXPEDICAO", DT::dtDATE),
        NewColumn("FORO_LIVRO_REGISTRO_NUMERO", DT::dtVARCHAR, 20),
        NewColumn("FORO_LIVRO_REGISTRO_FOLHA", DT::dtVARCHAR, 20),
        NewColumn("FORO_PROPRIETARIO_TIPO", DT::dtINTEGER),
    };
    for (const auto& column : columns) {
        // Tested for each column, so a table that already has some of the four receives just the
        // others.
        if (Execute->ColumnExists(column.ColumnName(), "TB_IMOVEL"))
            continue;
        Log(*this, 23, "Adicionando campo " + Q(column.ColumnName()) + " da tabela " + Q("TB_IMOVEL"));
        Execute->AddColumn(column, "TB_IMOVEL");
    }

    ActAsMigrationUser();
    auto& connection = *Execute->Connection();
    const auto transaction = connection.BeginTransaction();
    const auto find = connection.CreateQuery();
    find->SetSQLText(
        "SELECT FIRST 1 ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = :FATOR AND COD_ITEM = :COD_ITEM");
    find->ParamByName("FATOR").SetValue("FT_PAT");
    find->ParamByName("COD_ITEM").SetValue(4);
    find->Open();
    // The step renames an existing row and never inserts one: without item 4 of FT_PAT nothing is
    // logged or changed, and the commit below has nothing to write.
    if (!find->IsEmpty()) {
        const auto id = find->Fields()[0].Value();
        find->Close();
        Log(*this, 23, "Adicionando item " + Q("4 - AFORADO") + " no grupo " + Q("PATRIMÔNIO") + " do BCI");
        const auto update = connection.CreateQuery();
        update->SetSQLText("UPDATE TI_FATOR_ITENS SET DESCRICAO = 'AFORADO' WHERE ID_ITEM = :ID_ITEM");
        update->ParamByName("ID_ITEM").SetValue(id);
        update->ExecSQL();
    }
    // Covers the lookup that found no row, where the branch above, with its own close, is skipped.
    find->Close();
    transaction->Commit();
}

} // namespace Zuv::Migrations
