// The mapping of the bank accounts.
#include "Comum.Entidade.ContaBancaria.h"

#include "Comum.Models.h"

namespace Suite::Comum {

using Platform::Orm::TCascadeType;

// Maps the bank account onto its table, with text columns for the numbers and two required
// references, to the kind of account and to the bank. Both references are lazy and share one
// cascade list. The account goes into the models that also hold banks and kinds, so that its
// references can be resolved in each of them.
void TContaBancaria::DeclareMapping(Platform::Orm::TEntityMap<TContaBancaria>& m) {
    // No removal is listed: deleting an account must leave its bank and kind, which other accounts
    // may use.
    const Platform::Orm::TCascadeTypes cascade{TCascadeType::SaveUpdate, TCascadeType::Merge,
                                               TCascadeType::Refresh, TCascadeType::Evict,
                                               TCascadeType::Flush};
    m.Table("TB_CONTA_BANCARIA", SComumSchema).Id({"Id"}).Generator(SGuidGenerator);
    AddBancoModels(m);
    m.Column("Id", &TContaBancaria::FId, "ID", "varchar(36)").Required();
    m.Reference("TipoContaBancaria", &TContaBancaria::FTipoContaBancaria, "TIPO_CONTA_BANCARIA_CODIGO",
                "integer")
        .Required()
        .Lazy()
        .Cascade(cascade);
    m.Reference("Banco", &TContaBancaria::FBanco, "BANCO_ID", "varchar(36)")
        .Required()
        .Lazy()
        .Cascade(cascade);
    m.Column("Agencia", &TContaBancaria::FAgencia, "AGENCIA", "varchar(14)").Required();
    m.Column("AgenciaDv", &TContaBancaria::FAgenciaDv, "AGENCIA_DV", "varchar(14)").Required();
    m.Column("Conta", &TContaBancaria::FConta, "CONTA", "varchar(14)").Required();
    m.Column("ContaDv", &TContaBancaria::FContaDv, "CONTA_DV", "varchar(1)").Required();
    m.Column("PagamentoOperacao", &TContaBancaria::FPagamentoOperacao, "OPERACAO", "varchar(3)");
}

} // namespace Suite::Comum
