// Persons (natural and legal) of the shared registers with their addresses, partners and activities.
#pragma once
#include <memory>
#include <string>
#include "Comum.Database.Types.h"
#include "Comum.Entidade.Cnae.h"
#include "Comum.Entidade.List.h"
#include "Comum.Entidade.Local.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Suite::Comum {

// Models a person with the lists of addresses, partners and activities that belong to it. A
// partner row links two persons, its owner and the partner, so TPessoaSocio and TPessoa need each
// other; this declaration breaks the circle. The partner class can then name TPessoa in its
// proxies, while the bodies that use them wait until the end, where TPessoa is complete.
class TPessoa;

class TPessoaSocio {
public:
    template <class T> using Nullable = Platform::Orm::Nullable<T>;
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    // The person whose partner this is (column "PESSOA_ID").
    std::shared_ptr<TPessoa> Pessoa() const;
    void SetPessoa(const std::shared_ptr<TPessoa>& Value);
    std::shared_ptr<TPessoa> Socio() const;
    void SetSocio(const std::shared_ptr<TPessoa>& Value);
    // Null means that no share was recorded, which differs from a share of zero.
    const Nullable<Platform::Rtl::TDecimal>& ParticipacaoSocietaria() const {
        return FParticipacaoSocietaria;
    }
    void SetParticipacaoSocietaria(const Nullable<Platform::Rtl::TDecimal>& Value) {
        FParticipacaoSocietaria = Value;
    }
    static void DeclareMapping(Platform::Orm::TEntityMap<TPessoaSocio>& m);

private:
    std::string FId;
    // The owner's side of the link, which the person's list of partners is mapped by.
    Platform::Orm::Proxy<TPessoa> FPessoa;
    Platform::Orm::Proxy<TPessoa> FSocio;
    Nullable<Platform::Rtl::TDecimal> FParticipacaoSocietaria;
};

// Joins a person to an activity and adds the flag for the main one. It has no member for the
// person: the list in TPessoa supplies that column.
class TPessoaCnae {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    std::shared_ptr<TCnae> Cnae() const { return FCnae.Value(); }
    void SetCnae(const std::shared_ptr<TCnae>& Value) { FCnae.SetValue(Value); }
    bool Principal() const { return FPrincipal; }
    // Sets this row alone. A caller that moves the main activity to another row has to clear the
    // old flag itself.
    void SetPrincipal(bool Value) { FPrincipal = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TPessoaCnae>& m);

private:
    std::string FId;
    Platform::Orm::Proxy<TCnae> FCnae;
    bool FPrincipal = false;
};

// The three lists are named classes so that helpers can be added to one kind without touching the
// others; they must stay free of data.
class TListPessoaEndereco : public TListEntidade<TPessoaEndereco> {};
class TListPessoaSocio : public TListEntidade<TPessoaSocio> {};
class TListPessoaCnae : public TListEntidade<TPessoaCnae> {};

class TPessoa {
public:
    template <class T> using Nullable = Platform::Orm::Nullable<T>;
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    TEnumTipoPessoa Tipo() const { return FTipo; }
    // Changes the kind alone; CpfCnpj is neither checked nor cleared, so a caller that switches
    // the kind sets both.
    void SetTipo(TEnumTipoPessoa Value) { FTipo = Value; }
    const std::string& CpfCnpj() const { return FCpfCnpj; }
    void SetCpfCnpj(const std::string& Value) { FCpfCnpj = Value; }
    const std::string& NomeRazaoSocial() const { return FNomeRazaoSocial; }
    void SetNomeRazaoSocial(const std::string& Value) { FNomeRazaoSocial = Value; }
    // A plain string although the column is optional, so the caller sees no difference between a
    // missing value and an empty one. Email and Fone are the same.
    const std::string& ApelidoFantasia() const { return FApelidoFantasia; }
    void SetApelidoFantasia(const std::string& Value) { FApelidoFantasia = Value; }
    const std::string& Email() const { return FEmail; }
    void SetEmail(const std::string& Value) { FEmail = Value; }
    const std::string& Fone() const { return FFone; }
    void SetFone(const std::string& Value) { FFone = Value; }
    Platform::Rtl::TDateTime DataCadastroInclusao() const { return FDataCadastroInclusao; }
    void SetDataCadastroInclusao(Platform::Rtl::TDateTime Value) { FDataCadastroInclusao = Value; }
    // Kept in the column "DATA_CADASTRO_ATUALIZACAO".
    const Nullable<Platform::Rtl::TDateTime>& DataCadastroAlteracao() const { return FDataCadastroAlteracao; }
    void SetDataCadastroAlteracao(const Nullable<Platform::Rtl::TDateTime>& Value) {
        FDataCadastroAlteracao = Value;
    }
    // Returns the person's own list, not a copy: adding or removing items changes the person, and
    // the reference must not outlive it.
    TListPessoaEndereco& Enderecos() { return FEnderecos; }
    TListPessoaSocio& Socios() { return FSocios; }
    TListPessoaCnae& Cnaes() { return FCnaes; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TPessoa>& m);

private:
    std::string FId;
    // A new person counts as natural until SetTipo says otherwise.
    TEnumTipoPessoa FTipo = TEnumTipoPessoa::Fisica;
    std::string FCpfCnpj, FNomeRazaoSocial, FApelidoFantasia, FEmail, FFone;
    Platform::Rtl::TDateTime FDataCadastroInclusao;
    // Null as long as no change has been recorded; the date of inclusion, by contrast, is
    // required.
    Nullable<Platform::Rtl::TDateTime> FDataCadastroAlteracao;
    TListPessoaEndereco FEnderecos;
    TListPessoaSocio FSocios;
    TListPessoaCnae FCnaes;
};

// The four bodies stand here because the proxies' calls may need the complete TPessoa. They are
// inline so that several source files can include this header.
inline std::shared_ptr<TPessoa> TPessoaSocio::Pessoa() const {
    return FPessoa.Value();
}
inline void TPessoaSocio::SetPessoa(const std::shared_ptr<TPessoa>& Value) {
    FPessoa.SetValue(Value);
}
inline std::shared_ptr<TPessoa> TPessoaSocio::Socio() const {
    return FSocio.Value();
}
inline void TPessoaSocio::SetSocio(const std::shared_ptr<TPessoa>& Value) {
    FSocio.SetValue(Value);
}

} // namespace Suite::Comum
