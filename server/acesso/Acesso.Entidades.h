// The access-control data model of the suite: users and their addresses, tenant companies, credentials,
// profiles with their permission keys, sign-up, tenant-join and password-recovery requests and the access
// history, all in the schema "acesso" and the models "Acesso" and "Login".
#pragma once
#include <memory>
#include <string>
#include "Comum.Entidade.List.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"

namespace Suite::Acesso {

using Platform::Orm::Nullable;
using Platform::Orm::Proxy;
using Platform::Rtl::TDateTime;
using Suite::Comum::TListEntidade;

// The forward declarations are needed because the classes point at each other in cycles: a user
// lists its credentials while a credential points back at the user, and a sign-up request and a
// join request refer to each other. Members that need the complete type of such a class are
// therefore declared here without a body.
class TUsuario;
class TUsuarioEmail;
class TEmpresaLicenciada;
class TUsuarioCredenciamento;
class TUsuarioCredenciamentoPerfil;
class TPerfil;
class TPerfilPermissao;
class TUsuarioSolicitacaoCadastro;
class TUsuarioSolicitacaoCredenciamento;

// A null result does not mean an empty list: there may be addresses with none marked main. The
// login service then falls back to the first item.
class TListUsuarioEmail : public TListEntidade<TUsuarioEmail> {
public:
    // The first address marked main; null when none is.
    std::shared_ptr<TUsuarioEmail> EmailPrincipal() const;
};

// The search goes by tenant alone, so the credential found may be inactive. Code that grants
// access from it has to test Ativo() as well.
class TListUsuarioCredenciamento : public TListEntidade<TUsuarioCredenciamento> {
public:
    // The first credential in that tenant; null when none.
    std::shared_ptr<TUsuarioCredenciamento>
    GetCredenciamentoByEmpresa(const std::shared_ptr<TEmpresaLicenciada>& Empresa) const;
};

// A user or join request can keep old sign-ups here, so a list with items can still give null from
// SolicitacaoPendente.
class TListUsuarioSolicitacaoCadastro : public TListEntidade<TUsuarioSolicitacaoCadastro> {
public:
    // The first request neither confirmed nor expired; null when none.
    std::shared_ptr<TUsuarioSolicitacaoCadastro> SolicitacaoPendente() const;
};

// Adds no search of its own. Code looking for an open join request has to test Confirmado() and
// Autorizado() on the items.
class TListUsuarioSolicitacaoCredenciamento : public TListEntidade<TUsuarioSolicitacaoCredenciamento> {};

// The address holds no reference back to its user, so an address on its own does not lead to the
// account; go from the user through Emails().
class TUsuarioEmail {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    const std::string& Email() const { return FEmail; }
    void SetEmail(const std::string& Value) { FEmail = Value; }
    bool Principal() const { return FPrincipal; }
    // Changes this address alone. When the main address moves, the old one has to be unmarked too,
    // or EmailPrincipal keeps returning whichever marked address comes first.
    void SetPrincipal(bool Value) { FPrincipal = Value; }
    // Static, so the class can be described without an object, and a member, so it can reach the
    // private fields. The other entities follow the same pattern.
    static void DeclareMapping(Platform::Orm::TEntityMap<TUsuarioEmail>& m);

private:
    std::string FId, FEmail;
    bool FPrincipal = false;
};

// The hub of the model. Addresses, credentials and join requests are lists held inside the object,
// while the sign-up request that created the account is a separate entity reached through a proxy.
class TUsuario {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    const std::string& Usuario() const { return FUsuario; }
    void SetUsuario(const std::string& Value) { FUsuario = Value; }
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& Value) { FNome = Value; }
    const std::string& Celular() const { return FCelular; }
    void SetCelular(const std::string& Value) { FCelular = Value; }
    // The stored digest of the password, never the password.
    const std::string& Senha() const { return FSenha; }
    // Stores the text as it comes, without hashing. The caller has to pass the digest; a clear
    // password given here would be kept as such.
    void SetSenha(const std::string& Value) { FSenha = Value; }
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool Value) { FAtivo = Value; }
    bool Suporte() const { return FSuporte; }
    // The login service copies this flag into the token as "suporte", so a change shows in tokens
    // issued afterwards, not in those already handed out.
    void SetSuporte(bool Value) { FSuporte = Value; }
    bool PodeAlterarSenha() const { return FPodeAlterarSenha; }
    void SetPodeAlterarSenha(bool Value) { FPodeAlterarSenha = Value; }
    bool SenhaDescartavel() const { return FSenhaDescartavel; }
    void SetSenhaDescartavel(bool Value) { FSenhaDescartavel = Value; }
    // This and the two list accessors below return the user's own list by reference. Changes apply
    // to the user directly, and the reference must not outlive the object.
    TListUsuarioEmail& Emails() { return FEmails; }
    TListUsuarioCredenciamento& Credenciamentos() { return FCredenciamentos; }
    TListUsuarioSolicitacaoCredenciamento& SolicitacoesCredenciamentos() {
        return FSolicitacoesCredenciamentos;
    }
    std::shared_ptr<TUsuarioSolicitacaoCadastro> SolicitacaoCadastro() const;
    void SetSolicitacaoCadastro(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Value);
    // Holds the stored sign-up request weakly: it is found again by its key while nobody else holds it. A
    // user made from a request that a join request (an invitation) confirms is held by that join request, so
    // holding its request strongly too would keep the three alive for ever.
    void SoltarSolicitacaoCadastro();
    static void DeclareMapping(Platform::Orm::TEntityMap<TUsuario>& m);

private:
    std::string FId, FUsuario, FNome, FCelular, FSenha;
    // A new user starts inactive, without support rights and with both password flags off; the
    // code that creates it has to switch on what the account needs.
    bool FAtivo = false, FSuporte = false, FPodeAlterarSenha = false, FSenhaDescartavel = false;
    TListUsuarioEmail FEmails;
    TListUsuarioCredenciamento FCredenciamentos;
    TListUsuarioSolicitacaoCredenciamento FSolicitacoesCredenciamentos;
    // One link of the ring user, sign-up request, join request. SoltarSolicitacaoCadastro weakens
    // this link, since shared pointers all the way round would never be released.
    Proxy<TUsuarioSolicitacaoCadastro> FSolicitacaoCadastro;
};

class TEmpresaLicenciada {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    const std::string& Cnpj() const { return FCnpj; }
    void SetCnpj(const std::string& Value) { FCnpj = Value; }
    const std::string& RazaoSocial() const { return FRazaoSocial; }
    void SetRazaoSocial(const std::string& Value) { FRazaoSocial = Value; }
    // The token's "slug" comes from the tenant settings, not from here, so changing this value
    // alone does not alter what the login service issues.
    const std::string& Slug() const { return FSlug; }
    void SetSlug(const std::string& Value) { FSlug = Value; }
    // The tenant's view of the credentials. The user's view is TUsuario::Credenciamentos(), and
    // the credential itself names both ends.
    TListUsuarioCredenciamento& Credenciamentos() { return FCredenciamentos; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TEmpresaLicenciada>& m);

private:
    std::string FId, FCnpj, FRazaoSocial, FSlug;
    TListUsuarioCredenciamento FCredenciamentos;
};

// One object per permission key: a profile with three keys holds three of these, each pointing
// back at the profile.
class TPerfilPermissao {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    // The profile that holds the key (column "PERFIL_ID").
    std::shared_ptr<TPerfil> Perfil() const;
    void SetPerfil(const std::shared_ptr<TPerfil>& Value);
    const std::string& Permissao() const { return FPermissao; }
    void SetPermissao(const std::string& Value) { FPermissao = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TPerfilPermissao>& m);

private:
    std::string FId;
    // A reference to the profile object, whereas the member of the same name in TPerfil is a plain
    // text.
    Proxy<TPerfil> FPerfil;
    std::string FPermissao;
};

// A named set of permission keys tied to a tenant by proxy. Credentials do not hold it directly
// but through TUsuarioCredenciamentoPerfil.
class TPerfil {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    // A text of the profile itself. In TPerfilPermissao and TUsuarioCredenciamentoPerfil, Perfil()
    // returns the profile object instead.
    const std::string& Perfil() const { return FPerfil; }
    void SetPerfil(const std::string& Value) { FPerfil = Value; }
    const std::string& Descricao() const { return FDescricao; }
    void SetDescricao(const std::string& Value) { FDescricao = Value; }
    bool Administrativo() const { return FAdministrativo; }
    void SetAdministrativo(bool Value) { FAdministrativo = Value; }
    std::shared_ptr<TEmpresaLicenciada> EmpresaLicenciada() const;
    void SetEmpresaLicenciada(const std::shared_ptr<TEmpresaLicenciada>& Value);
    TListEntidade<TPerfilPermissao>& Permissoes() { return FPermissoes; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TPerfil>& m);

private:
    std::string FId, FPerfil, FDescricao;
    bool FAdministrativo = false;
    Proxy<TEmpresaLicenciada> FEmpresaLicenciada;
    TListEntidade<TPerfilPermissao> FPermissoes;
};

// The link between a credential and a profile. Being an object of its own, it lets one credential
// carry several profiles and one profile serve several credentials.
class TUsuarioCredenciamentoPerfil {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    // The credential that holds the profile (column "CREDENCIAMENTO_ID").
    std::shared_ptr<TUsuarioCredenciamento> Credenciamento() const;
    void SetCredenciamento(const std::shared_ptr<TUsuarioCredenciamento>& Value);
    std::shared_ptr<TPerfil> Perfil() const;
    void SetPerfil(const std::shared_ptr<TPerfil>& Value);
    static void DeclareMapping(Platform::Orm::TEntityMap<TUsuarioCredenciamentoPerfil>& m);

private:
    std::string FId;
    Proxy<TUsuarioCredenciamento> FCredenciamento;
    Proxy<TPerfil> FPerfil;
};

// Joins one user to one tenant and carries the user's standing there. Ativo and Administrador
// belong to this pair, so the same person can be administrator in one tenant and inactive in
// another.
class TUsuarioCredenciamento {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    std::shared_ptr<TUsuario> Usuario() const;
    void SetUsuario(const std::shared_ptr<TUsuario>& Value);
    std::shared_ptr<TEmpresaLicenciada> EmpresaLicenciada() const;
    void SetEmpresaLicenciada(const std::shared_ptr<TEmpresaLicenciada>& Value);
    // The login service sorts by this time, with Id breaking ties. The earliest active credential
    // gives the tenant when there is no usable last access, so changing the date can change the
    // tenant a login opens.
    TDateTime DataHoraCredenciamento() const { return FDataHoraCredenciamento; }
    void SetDataHoraCredenciamento(TDateTime Value) { FDataHoraCredenciamento = Value; }
    // False closes the tenant to this user without removing the credential: login passes over it
    // when it picks a tenant, and EscolherEmpresa refuses it.
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool Value) { FAtivo = Value; }
    bool Administrador() const { return FAdministrador; }
    void SetAdministrador(bool Value) { FAdministrador = Value; }
    TListEntidade<TUsuarioCredenciamentoPerfil>& Perfis() { return FPerfis; }
    std::shared_ptr<TUsuarioSolicitacaoCredenciamento> SolicitacaoCredenciamento() const;
    void SetSolicitacaoCredenciamento(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Value);
    static void DeclareMapping(Platform::Orm::TEntityMap<TUsuarioCredenciamento>& m);

private:
    std::string FId;
    Proxy<TUsuario> FUsuario;
    Proxy<TEmpresaLicenciada> FEmpresaLicenciada;
    TDateTime FDataHoraCredenciamento;
    // A new credential opens nothing until Ativo is set, and gives no administrator standing until
    // Administrador is set.
    bool FAtivo = false, FAdministrador = false;
    TListEntidade<TUsuarioCredenciamentoPerfil> FPerfis;
    Proxy<TUsuarioSolicitacaoCredenciamento> FSolicitacaoCredenciamento;
};

// A sign-up waiting for its mailbox to be proved. Saving it yields a secret that goes out in a
// link; the user is created when that secret comes back through ConfirmarSolicitacao.
class TUsuarioSolicitacaoCadastro {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    TDateTime DataHora() const { return FDataHora; }
    void SetDataHora(TDateTime Value) { FDataHora = Value; }
    const std::string& Usuario() const { return FUsuario; }
    void SetUsuario(const std::string& Value) { FUsuario = Value; }
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& Value) { FNome = Value; }
    const std::string& Email() const { return FEmail; }
    void SetEmail(const std::string& Value) { FEmail = Value; }
    // The stored SHA-256 of the link secret, never the secret.
    const std::string& Senha() const { return FSenha; }
    void SetSenha(const std::string& Value) { FSenha = Value; }
    bool Confirmado() const { return FConfirmado; }
    // Does not touch DataHoraConfirmacao. Code that confirms a request has to set both, or the
    // flag and the time disagree.
    void SetConfirmado(bool Value) { FConfirmado = Value; }
    TDateTime DataHoraExpiracao() const { return FDataHoraExpiracao; }
    // The end of the request's life. SolicitacaoPendente passes over a request past this time even
    // if it was never confirmed.
    void SetDataHoraExpiracao(TDateTime Value) { FDataHoraExpiracao = Value; }
    const Nullable<TDateTime>& DataHoraConfirmacao() const { return FDataHoraConfirmacao; }
    void SetDataHoraConfirmacao(const Nullable<TDateTime>& Value) { FDataHoraConfirmacao = Value; }
    // Present when the sign-up came from an invitation. The login service clears it on requests
    // sent by clients, so a value here was set by the server.
    std::shared_ptr<TUsuarioSolicitacaoCredenciamento> SolicitacaoCredenciamento() const;
    void SetSolicitacaoCredenciamento(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Value);
    // Wrong link secrets given so far; enough of them void the request.
    int Tentativas() const { return FTentativas; }
    // Replaces the count and does not add to it: to record one more wrong secret, the caller
    // passes Tentativas() + 1.
    void SetTentativas(int Value) { FTentativas = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TUsuarioSolicitacaoCadastro>& m);

private:
    std::string FId;
    TDateTime FDataHora;
    std::string FUsuario, FNome, FEmail, FSenha;
    bool FConfirmado = false;
    TDateTime FDataHoraExpiracao;
    Nullable<TDateTime> FDataHoraConfirmacao;
    int FTentativas = 0;
    Proxy<TUsuarioSolicitacaoCredenciamento> FSolicitacaoCredenciamento;
};

// A request to join a tenant, with two separate steps: Confirmado and Autorizado. Each has its own
// time, and neither setter changes the other step.
class TUsuarioSolicitacaoCredenciamento {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    TDateTime DataHora() const { return FDataHora; }
    void SetDataHora(TDateTime Value) { FDataHora = Value; }
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& Value) { FNome = Value; }
    const std::string& Email() const { return FEmail; }
    void SetEmail(const std::string& Value) { FEmail = Value; }
    const std::string& Usuario() const { return FUsuario; }
    void SetUsuario(const std::string& Value) { FUsuario = Value; }
    bool Confirmado() const { return FConfirmado; }
    void SetConfirmado(bool Value) { FConfirmado = Value; }
    const Nullable<TDateTime>& DataHoraConfirmacao() const { return FDataHoraConfirmacao; }
    void SetDataHoraConfirmacao(const Nullable<TDateTime>& Value) { FDataHoraConfirmacao = Value; }
    // Empty while undecided, true authorised, false denied.
    const Nullable<bool>& Autorizado() const { return FAutorizado; }
    // An empty value puts the request back to undecided. DataHoraAutorizacao stays as it was and
    // has to be cleared or set separately.
    void SetAutorizado(const Nullable<bool>& Value) { FAutorizado = Value; }
    const Nullable<TDateTime>& DataHoraAutorizacao() const { return FDataHoraAutorizacao; }
    void SetDataHoraAutorizacao(const Nullable<TDateTime>& Value) { FDataHoraAutorizacao = Value; }
    std::shared_ptr<TEmpresaLicenciada> EmpresaLicenciada() const;
    void SetEmpresaLicenciada(const std::shared_ptr<TEmpresaLicenciada>& Value);
    // A list because one join request can lead to more than one sign-up, for example when an
    // earlier one expired; SolicitacaoPendente finds the one still open.
    TListUsuarioSolicitacaoCadastro& SolicitacoesCadastro() { return FSolicitacoesCadastro; }
    std::shared_ptr<TUsuario> UsuarioCadastro() const;
    void SetUsuarioCadastro(const std::shared_ptr<TUsuario>& Value);
    static void DeclareMapping(Platform::Orm::TEntityMap<TUsuarioSolicitacaoCredenciamento>& m);

private:
    std::string FId;
    TDateTime FDataHora;
    std::string FNome, FEmail, FUsuario;
    bool FConfirmado = false;
    Nullable<TDateTime> FDataHoraConfirmacao;
    // Three states, so the value must be checked for presence before it is read; treating empty as
    // false would turn an undecided request into a denied one.
    Nullable<bool> FAutorizado;
    Nullable<TDateTime> FDataHoraAutorizacao;
    Proxy<TEmpresaLicenciada> FEmpresaLicenciada;
    TListUsuarioSolicitacaoCadastro FSolicitacoesCadastro;
    // The user made from the invitation's sign-up. This is the reference that holds the user in
    // the ring described at SoltarSolicitacaoCadastro.
    Proxy<TUsuario> FUsuarioCadastro;
};

// A password recovery request. Unlike a sign-up it has no expiry field, so a limit on its age has
// to be worked out from DataHoraSolicitacao.
class TUsuarioRecuperacaoSenha {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    TDateTime DataHoraSolicitacao() const { return FDataHoraSolicitacao; }
    void SetDataHoraSolicitacao(TDateTime Value) { FDataHoraSolicitacao = Value; }
    // The stored SHA-256 of the link secret, never the secret.
    const std::string& Codigo() const { return FCodigo; }
    void SetCodigo(const std::string& Value) { FCodigo = Value; }
    bool SenhaRecuperada() const { return FSenhaRecuperada; }
    // Marks the request as used. DataHoraRecuperacao is a separate field and has to be set with
    // it.
    void SetSenhaRecuperada(bool Value) { FSenhaRecuperada = Value; }
    const Nullable<TDateTime>& DataHoraRecuperacao() const { return FDataHoraRecuperacao; }
    void SetDataHoraRecuperacao(const Nullable<TDateTime>& Value) { FDataHoraRecuperacao = Value; }
    // The login service tests this for null before it clears the account's failed attempts and
    // sends the confirmation mail.
    std::shared_ptr<TUsuario> Usuario() const;
    void SetUsuario(const std::shared_ptr<TUsuario>& Value);
    // Wrong link secrets given so far; enough of them void the request.
    int Tentativas() const { return FTentativas; }
    void SetTentativas(int Value) { FTentativas = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TUsuarioRecuperacaoSenha>& m);

private:
    std::string FId;
    TDateTime FDataHoraSolicitacao;
    std::string FCodigo;
    bool FSenhaRecuperada = false;
    Nullable<TDateTime> FDataHoraRecuperacao;
    int FTentativas = 0;
    Proxy<TUsuario> FUsuario;
};

// One record per token issued by the login service. It is also read back: the tenant of the last
// access decides which tenant the next login opens.
class THistoricoAcesso {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    TDateTime DataHora() const { return FDataHora; }
    void SetDataHora(TDateTime Value) { FDataHora = Value; }
    // Given by the caller at login and passed to the search for the last tenant, together with the
    // user.
    const std::string& Sistema() const { return FSistema; }
    void SetSistema(const std::string& Value) { FSistema = Value; }
    const std::string& Ip() const { return FIp; }
    void SetIp(const std::string& Value) { FIp = Value; }
    // The "jti" of the token issued, never the token itself.
    const std::string& Token() const { return FToken; }
    void SetToken(const std::string& Value) { FToken = Value; }
    std::shared_ptr<TUsuario> Usuario() const;
    void SetUsuario(const std::shared_ptr<TUsuario>& Value);
    std::shared_ptr<TEmpresaLicenciada> EmpresaLicenciada() const;
    void SetEmpresaLicenciada(const std::shared_ptr<TEmpresaLicenciada>& Value);
    static void DeclareMapping(Platform::Orm::TEntityMap<THistoricoAcesso>& m);

private:
    std::string FId;
    TDateTime FDataHora;
    std::string FSistema, FIp, FToken;
    Proxy<TUsuario> FUsuario;
    // Null when the token was issued without a tenant, which happens when the user has no active
    // credential.
    Proxy<TEmpresaLicenciada> FEmpresaLicenciada;
};

// Registers the access entities (and the tenant settings of Config.Entidades) with the mapper, and the key
// generator they name. Calling it again does nothing.
void RegisterAcessoEntities();

} // namespace Suite::Acesso
