// Schema version 36: the parameters row keyed by a UUID.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using namespace Vantrel::Migration;
using DT = TDefine::DataTypes;

void TMigration_36::Up() {
    // The old key on CNPJ goes whatever name the database gave it, or the new key could not be added.
    const bool missingId = !Execute->ColumnExists("ID", "TB_PARAMETROS");
    std::string oldKey;
    if (Execute->PrimaryKeyExists("INTEG_75", "TB_PARAMETROS"))
        oldKey = "INTEG_75";
    else if (missingId)
        oldKey = ActualPrimaryKey(*Execute, "TB_PARAMETROS");
    if (!oldKey.empty()) {
        Log(*this, 36, "Removendo PK " + Q(oldKey) + " da tabela " + Q("TB_PARAMETROS"));
        Execute->DropPrimaryKey(oldKey, "TB_PARAMETROS");
    }

    if (missingId) {
        Log(*this, 36, "Criando coluna " + Q("ID") + " na tabela " + Q("TB_PARAMETROS"));
        Execute->AddColumn(NewColumn("ID", DT::dtVARCHAR, 36), "TB_PARAMETROS", 1);
        Execute->ExecuteScript("UPDATE TB_PARAMETROS SET ID = lower(uuid_to_char(gen_uuid()));");
        Execute->SetNullableColumn("ID", "TB_PARAMETROS", false);
        Execute->AddPrimaryKey(NewPrimaryKey("TB_PARAMETROS_PKY", "TB_PARAMETROS", "ID"));
    }
}

} // namespace Zuv::Migrations
