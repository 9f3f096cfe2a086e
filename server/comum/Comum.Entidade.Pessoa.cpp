// The mappings of the persons and their children.
#include "Comum.Entidade.Pessoa.h"

#include "Comum.Models.h"

namespace Suite::Comum {

using Platform::Orm::TCascadeType;
using Platform::Orm::TCascadeTypes;

namespace {
// Maps a person together with its partners and activities. The cascade below serves the references
// to rows that live on their own, the partner's person and the activity, and so lists no removal.
// The person's lists use the full cascade instead, because their rows belong to that person.
const TCascadeTypes SReferenceCascade{TCascadeType::SaveUpdate, TCascadeType::Merge, TCascadeType::Refresh,
                                      TCascadeType::Evict, TCascadeType::Flush};
}

void TPessoaSocio::DeclareMapping(Platform::Orm::TEntityMap<TPessoaSocio>& m) {
    // The key is stated in column names. It refuses the same partner twice under one person, while
    // the same partner may still appear under another.
    m.Table("TB_PESSOA_SOCIO", SComumSchema)
        .Id({"Id"})
        .Generator(SGuidGenerator)
        .UniqueKey({"PESSOA_ID", "SOCIO_ID"});
    AddPessoaModels(m);
    m.Column("Id", &TPessoaSocio::FId, "ID", "varchar(36)").Required();
    // The owner's column is a member here, so that the unique key can name it.
    m.Reference("Pessoa", &TPessoaSocio::FPessoa, "PESSOA_ID", "varchar(36)").Lazy();
    // The partner is itself a TPessoa, so ending a partnership removes the link row and leaves
    // that person.
    m.Reference("Socio", &TPessoaSocio::FSocio, "SOCIO_ID", "varchar(36)")
        .Required()
        .Lazy()
        .Cascade(SReferenceCascade);
    // Five digits with two decimals reach 999.99, so a full share of 100.00 fits.
    m.Column("ParticipacaoSocietaria", &TPessoaSocio::FParticipacaoSocietaria, "PARTICIPACAO_SOCIETARIA",
             "numeric(5,2)");
}

void TPessoaCnae::DeclareMapping(Platform::Orm::TEntityMap<TPessoaCnae>& m) {
    m.Table("TB_PESSOA_CNAE", SComumSchema).Id({"Id"}).Generator(SGuidGenerator);
    AddPessoaModels(m);
    m.Column("Id", &TPessoaCnae::FId, "ID", "varchar(36)").Required();
    m.Reference("Cnae", &TPessoaCnae::FCnae, "CNAE_ID", "integer")
        .Required()
        .Lazy()
        .Cascade(SReferenceCascade);
    // Required, so a row always says whether the activity is the main one; the field starts as
    // false.
    m.Column("Principal", &TPessoaCnae::FPrincipal, "PRINCIPAL", "boolean").Required();
}

void TPessoa::DeclareMapping(Platform::Orm::TEntityMap<TPessoa>& m) {
    m.Table("TB_PESSOA", SComumSchema).Id({"Id"}).Generator(SGuidGenerator);
    AddPessoaModels(m);
    m.Column("Id", &TPessoa::FId, "ID", "varchar(36)").Required();
    m.Enumeration("Tipo", &TPessoa::FTipo, "TIPO", 1,
                  {{TEnumTipoPessoa::Fisica, "F"}, {TEnumTipoPessoa::Juridica, "J"}})
        .Required();
    // Fourteen characters hold the 14 digits of a CNPJ or the 11 of a CPF, but not a CNPJ with its
    // punctuation, which takes 18. Two persons cannot share a number.
    m.Column("CpfCnpj", &TPessoa::FCpfCnpj, "CPF_CNPJ", "varchar(14)").Required().Unique();
    m.Column("NomeRazaoSocial", &TPessoa::FNomeRazaoSocial, "NOME_RAZAO_SOCIAL", "varchar(100)").Required();
    m.Column("ApelidoFantasia", &TPessoa::FApelidoFantasia, "APELIDO_FANTASIA", "varchar(100)");
    m.Column("Email", &TPessoa::FEmail, "EMAIL", "varchar(100)");
    m.Column("Fone", &TPessoa::FFone, "FONE", "varchar(20)");
    m.Column("DataCadastroInclusao", &TPessoa::FDataCadastroInclusao, "DATA_CADASTRO_INCLUSAO", "timestamp")
        .Required();
    m.Column("DataCadastroAlteracao", &TPessoa::FDataCadastroAlteracao, "DATA_CADASTRO_ATUALIZACAO",
             "timestamp");
    // The address class has no member for its person, so the list itself names the column that
    // links them.
    m.DetailList("Enderecos", &TPessoa::FEnderecos)
        .ForeignJoinColumn("PESSOA_ID")
        .Cascade(TCascadeTypes::All());
    // Here the link is the partner's own Pessoa reference, which already declares PESSOA_ID; the
    // list points to that member instead of declaring the column again.
    m.DetailList("Socios", &TPessoa::FSocios).MappedBy("Pessoa").Cascade(TCascadeTypes::All());
    m.DetailList("Cnaes", &TPessoa::FCnaes).ForeignJoinColumn("PESSOA_ID").Cascade(TCascadeTypes::All());
}

} // namespace Suite::Comum
