// The mappings of the cities and addresses.
#include "Comum.Entidade.Local.h"

#include "Comum.Models.h"

namespace Suite::Comum {

using Platform::Orm::TCascadeType;

// Maps cities, addresses and the addresses of persons. A city is keyed by a code the writer
// assigns, an address by a generated text. An address refers to its city, and a person's address
// extends the address in a joined table.
void TCidade::DeclareMapping(Platform::Orm::TEntityMap<TCidade>& m) {
    m.Table("TI_CIDADE", SComumSchema).Id({"Codigo"}).IdSetByProgram();
    AddPessoaModels(m);
    m.Column("Codigo", &TCidade::FCodigo, "CODIGO", "varchar(7)").Required();
    m.Column("Descricao", &TCidade::FDescricao, "DESCRICAO", "varchar(100)").Required();
    m.Column("Uf", &TCidade::FUf, "UF", "varchar(2)").Required();
}

void TEndereco::DeclareMapping(Platform::Orm::TEntityMap<TEndereco>& m) {
    m.Table("TB_ENDERECO", SComumSchema).Id({"Id"}).Generator(SGuidGenerator);
    AddPessoaModels(m);
    m.Column("Id", &TEndereco::FId, "ID", "varchar(36)").Required();
    // The column keeps the letter, not the enumerator's number, so reordering the enumeration
    // leaves stored rows valid; a new kind needs its own pair here.
    m.Enumeration("TipoEndereco", &TEndereco::FTipoEndereco, "TIPO_ENDERECO", 5,
                  {{TEnumTipoEndereco::Residencial, "R"}, {TEnumTipoEndereco::Comercial, "C"}})
        .Required();
    m.Column("Logradouro", &TEndereco::FLogradouro, "LOGRADOURO", "varchar(200)").Required();
    m.Column("Numero", &TEndereco::FNumero, "NUMERO", "varchar(15)").Required();
    m.Column("Bairro", &TEndereco::FBairro, "BAIRRO", "varchar(50)").Required();
    m.Column("Complemento", &TEndereco::FComplemento, "COMPLEMENTO", "varchar(100)");
    m.Column("Cep", &TEndereco::FCep, "CEP", "varchar(8)").Required();
    // The column has the type of the city's key, varchar(7). Without removal in the cascade,
    // deleting an address leaves the city for the others.
    m.Reference("Cidade", &TEndereco::FCidade, "CIDADE_CODIGO", "varchar(7)")
        .Required()
        .Lazy()
        .Cascade({TCascadeType::SaveUpdate, TCascadeType::Merge, TCascadeType::Refresh, TCascadeType::Evict,
                  TCascadeType::Flush});
}

void TPessoaEndereco::DeclareMapping(Platform::Orm::TEntityMap<TPessoaEndereco>& m) {
    m.Table("TB_PESSOA_ENDERECO", SComumSchema);
    AddPessoaModels(m);
    // ENDERECO_ID is both this table's key and the link to the base row, so neither an Id nor a
    // generator is declared here. The column PESSOA_ID comes from the list in the person's
    // mapping.
    m.Inherits<TEndereco>("ENDERECO_ID");
}

} // namespace Suite::Comum
