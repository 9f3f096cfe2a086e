// The parameters row of the report headers.
#include "UDMDocumentos.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "UFuncoesRelatorios.h"

namespace Zuv::Reports {

// The street is the pivot of the joins: its type and its city both hang on l, so parameters
// without a street lose cidade and uf as well as endereco, while bairro comes from the parameters'
// own key and survives. In SQL a null operand makes the whole || null, so a street without a type
// also leaves endereco null.
const char* const TdmDocumentos::SQL_qParametros =
    "select first 1 p.cnpj, p.nome, p.slogan_prefeito, p.email, p.site, p.mes, p.ano,\n"
    "  trim(lt.descricao) || ' ' || l.descricao as endereco,\n"
    "  p.endereco_numero, p.endereco_complemento, p.fone, p.cep,\n"
    "  b.descricao as bairro, c.descricao as cidade, c.uf,\n"
    "  p.cod_nota_numeracao, p.imprimir_op, p.preencher_data_na_op, p.exibir_info_credito_cc_op, "
    "p.usa_calendario,\n"
    "  p.gestor_nome, p.gestor_cargo, p.secretario_nome, p.secretario_cargo,\n"
    "  p.assinatura_nota1, p.assinatura_nota2, p.assinatura_op1, p.assinatura_op2,\n"
    "  p.assinatura_alvara1, p.assinatura_alvara2, p.assinatura_itbi1, p.assinatura_itbi2,\n"
    "  p.assinatura_certidao1, p.assinatura_certidao2, p.assinatura_habite1, p.assinatura_habite2,\n"
    "  p.habite_texto1, p.habite_texto2,\n"
    "  p.multa_diaria, p.multa_teto, p.exibir_multa_juros, p.exibir_banco_prestador, "
    "p.exibir_carimbo_op_nota,\n"
    "  p.imp_nota_apos_pagamento, p.imp_nota_apos_pagamento_te, p.imp_alv_apos_pagamento, "
    "p.imp_alv_apos_pagamento_te,\n"
    "  p.imp_itbi_apos_pagamento, p.imp_itbi_apos_pagamento_te, p.imp_hab_apos_pagamento, "
    "p.imp_hab_apos_pagamento_te\n"
    "from tb_parametros p\n"
    "left join tb_logradouro l on l.id_logradouro = p.id_logradouro\n"
    "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
    "left join tc_cidade c on c.id_cidade = l.id_cidade\n"
    "left join tb_bairro b on b.id_bairro = p.id_bairro";

// Each call runs the statement again and hands the caller a row set of its own, so nothing is
// shared between two launches. The statement takes no parameters.
std::shared_ptr<Platform::Report::TRowSet>
TdmDocumentos::qParametros(Platform::Db::IDBConnection& AConnection) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(SQL_qParametros);
    query->Open();
    auto rows = std::make_shared<Platform::Report::TRowSet>("frParametros");
    // UF_DESCRICAO is no column of the statement; it is worked out from the row's UF. With "SP"
    // the two lookups give "DE" and "SÃO PAULO", joined as "DE SÃO PAULO".
    rows->AddCalculated("UF_DESCRICAO", Platform::Report::TFieldKind::Text,
                        [](const Platform::Report::TRowRef& ARow) {
                            // This reads the uf column of the select list, so renaming or dropping
                            // it there breaks this field.
                            const std::string uf = ARow["UF"].AsString();
                            return Platform::Rtl::TValue(TFuncoesRelatorios::getPreposicaoEstado(uf) + " " +
                                                         TFuncoesRelatorios::getNomeEstado(uf));
                        });
    rows->Load(*query);
    return rows;
}

} // namespace Zuv::Reports
