// Schema version 34: the service row whose key is zero moves to a generated key.
#include "Migration.Execute.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;

// Copies service 0 under a new key, points contributors and invoices at the copy, then deletes the
// original. The copy must exist before the updates, and the deletion must come last, because both
// tables refer to TB_SERVICO by foreign key.
void TMigration_34::Up() {
    Log(*this, 34,
        "Criando novo " + Q("TB_SERVICO") + " para substituir o registro com " + Q("ID") + " zero");
    Execute->ExecuteScript(
        "INSERT INTO tb_servico (ID_SERVICO, CODIGO_SERVICO, DESCRICAO, ISS_ALIQUOTA, "
        "INSS_COBRANCA, INSS_DEDUCAO, IR_DEDUCAO, TAXA_COBRANCA, REDUCAO_BASE_CALCULO, "
        "OBSERVACAO)SELECT GEN_ID(TB_SERVICO_PK, 1), CODIGO_SERVICO, DESCRICAO, ISS_ALIQUOTA, "
        "INSS_COBRANCA, INSS_DEDUCAO, IR_DEDUCAO, TAXA_COBRANCA, REDUCAO_BASE_CALCULO, "
        "OBSERVACAO FROM TB_SERVICO WHERE ID_SERVICO = 0;");
    Log(*this, 34,
        "Reassociando serviços de " + Q("TB_CONTRIBUINTE") + " que possuam " + Q("ID_SERVICO") +
            " igual a zero");
    // GEN_ID with step 0 reads the sequence without moving it, which gives the key of the copy:
    // from 85 the insert takes 86 and both updates write 86. No other draw may come in between.
    Execute->ExecuteScript(
        "UPDATE tb_contribuinte set id_servico = gen_id(tb_servico_pk, 0) where id_servico = 0;");
    Log(*this, 34,
        "Reassociando serviços de " + Q("TB_NOTA_FISCAL") + " que possuam " + Q("ID_SERVICO") +
            " igual a zero");
    Execute->ExecuteScript(
        "UPDATE tb_nota_fiscal set id_servico = gen_id(tb_servico_pk, 0) where id_servico = 0;");
    Log(*this, 34, "Excluindo " + Q("TB_SERVICO") + " com " + Q("ID") + " igual a zero");
    Execute->ExecuteScript("DELETE from tb_servico where id_servico = 0;");
}

} // namespace Zuv::Migrations
