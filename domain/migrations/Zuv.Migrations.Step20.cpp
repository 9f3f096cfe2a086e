// Schema version 20: a longer municipal registration number of taxpayers.
#include "Migration.Execute.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;

void TMigration_20::Up() {
    Log(*this, 20,
        "Alterando tamanho do campo " + Q("INSCRICAO_MUNICIPAL") + " da tabela " + Q("TB_CONTRIBUINTE"));
    Execute->ExecuteScript("alter table tb_contribuinte alter inscricao_municipal type varchar(10);");
}

} // namespace Zuv::Migrations
