// The mappings of the fixed code tables and the banks.
#include "Comum.Entidade.Interna.h"

#include "Comum.Models.h"

namespace Suite::Comum {

// Declares the tables of the fixed codes and of the banks. For a fixed table each class states its
// table and models, then leaves key and columns to the DeclareColumns it inherits; the bank
// declares its own.
void TTipoPoder::DeclareMapping(Platform::Orm::TEntityMap<TTipoPoder>& m) {
    m.Table("TI_TIPO_PODER", SComumSchema);
    AddModels(m, {"Comum", "Wox", "Quv", "Kuz"});
    DeclareColumns(m);
}

void TTipoContaBancaria::DeclareMapping(Platform::Orm::TEntityMap<TTipoContaBancaria>& m) {
    m.Table("TI_TIPO_CONTA_BANCARIA", SComumSchema);
    // Bank accounts refer to this kind, so it has to be in the models they are in.
    AddBancoModels(m);
    DeclareColumns(m);
}

void TPorteEmpresa::DeclareMapping(Platform::Orm::TEntityMap<TPorteEmpresa>& m) {
    m.Table("TI_TIPO_EMPRESA", SComumSchema);
    AddBancoModels(m);
    DeclareColumns(m);
}

void TTipoAdministracao::DeclareMapping(Platform::Orm::TEntityMap<TTipoAdministracao>& m) {
    m.Table("TI_TIPO_ADMINISTRACAO", SComumSchema);
    AddModels(m, {"Comum", "Wox", "Quv", "Kuz"});
    DeclareColumns(m);
}

void TBanco::DeclareMapping(Platform::Orm::TEntityMap<TBanco>& m) {
    m.Table("TI_BANCO", SComumSchema).Id({"Id"}).Generator(SGuidGenerator);
    AddBancoModels(m);
    m.Column("Id", &TBanco::FId, "ID", "varchar(36)").Required();
    // The bank's code is unique but not the key: references to a bank hold its generated ID.
    m.Column("Codigo", &TBanco::FCodigo, "CODIGO", "varchar(4)").Required().Unique();
    m.Column("Nome", &TBanco::FNome, "NOME", "varchar(100)");
}

} // namespace Suite::Comum
