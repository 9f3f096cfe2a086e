// Schema version 31: the two message lines that IPTU batches print on their payment slips.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using Vantrel::Migration::NewColumn;
using DT = Vantrel::Migration::TDefine::DataTypes;

void TMigration_31::Up() {
    for (const auto& column :
         {NewColumn("DAM_LINHA1", DT::dtVARCHAR, 40), NewColumn("DAM_LINHA2", DT::dtVARCHAR, 100)}) {
        if (Execute->ColumnExists(column.ColumnName(), "TB_IPTU_LOTES"))
            continue;
        Log(*this, 31, "Criando campo " + Q(column.ColumnName()) + " na tabela " + Q("TB_IPTU_LOTES"));
        Execute->AddColumn(column, "TB_IPTU_LOTES");
    }
}

} // namespace Zuv::Migrations
