// The mappings of the access entities, their reference accessors and the helpers of their lists.
#include "Acesso.Entidades.h"

#include <mutex>
#include "Config.Entidades.h"
#include "Vantrel.Persistence.Id.Mapper.h"

namespace Suite::Acesso {

using Platform::Orm::TCascadeType;
using Platform::Orm::TCascadeTypes;

namespace {

// Ties the access entities to their tables in one schema and gives their objects the lookups and
// reference handling that go with those mappings. RegisterAcessoEntities registers the classes
// once per process. Each DeclareMapping starts with Head, which sets the table and the key, and
// then adds its own columns, references and lists. A list mapped by the other side takes its rows
// from the child's reference, so the setters decide which list a saved row will belong to. Lazy
// references load on first read, so an accessor, or a list helper that calls one, may reach the
// database.
constexpr const char* SSchema = "acesso";
// The generator is found by this name, so it must match one that RegisterIdGenerators provides. A
// GUID written with hyphens takes 32 digits and 4 hyphens, which is the 36 of every key and
// reference column below.
constexpr const char* SGuid = "TSmartGuid36Generator";

// Every association saves, merges, refreshes, evicts and flushes along, and never removes.
const TCascadeTypes SCascade{TCascadeType::SaveUpdate, TCascadeType::Merge, TCascadeType::Refresh,
                             TCascadeType::Evict, TCascadeType::Flush};

// AId is a pointer to the entity's own Id field, so one template serves every class while the
// field stays in the class. It must be called from DeclareMapping, where a private field can be
// named. Column lengths of references elsewhere follow the varchar(36) set here and have to change
// with it.
template <class T> void Head(Platform::Orm::TEntityMap<T>& m, const char* ATable, std::string T::*AId) {
    m.Table(ATable, SSchema).Model("Acesso").Model("Login").Id({"Id"}).Generator(SGuid);
    m.Column("Id", AId, "ID", "varchar(36)").Required();
}

// Compares by identity first and by key second, because the same company can be present as two
// objects, for instance one loaded through a credential and one passed in by a caller.
bool SameEntity(const std::shared_ptr<TEmpresaLicenciada>& a, const std::shared_ptr<TEmpresaLicenciada>& b) {
    // A missing company matches nothing, not even another missing one.
    if (!a || !b)
        return false;
    // The empty check keeps two different unsaved companies apart: both have the Id "", and
    // comparing keys alone would call them equal. Two objects with the Id "A1" match; two with ""
    // match only if they are the same object.
    return a == b || (!a->Id().empty() && a->Id() == b->Id());
}

} // namespace

// ---- lists ----

std::shared_ptr<TUsuarioEmail> TListUsuarioEmail::EmailPrincipal() const {
    // The first address marked as principal wins. The mapping does not limit a user to one, and
    // the list has no declared order, so code that moves the mark has to clear the old one.
    for (const auto& email : Items())
        if (email && email->Principal())
            return email;
    return nullptr;
}

// Returns the credential whether it is active or not, so a caller that grants access must check
// Ativo itself. A null Empresa gives null. The unique key on company and user means at most one
// saved credential can match.
std::shared_ptr<TUsuarioCredenciamento> TListUsuarioCredenciamento::GetCredenciamentoByEmpresa(
    const std::shared_ptr<TEmpresaLicenciada>& Empresa) const {
    // Reading the company of each credential may load it, as that reference is lazy.
    for (const auto& credencial : Items())
        if (credencial && SameEntity(credencial->EmpresaLicenciada(), Empresa))
            return credencial;
    return nullptr;
}

std::shared_ptr<TUsuarioSolicitacaoCadastro> TListUsuarioSolicitacaoCadastro::SolicitacaoPendente() const {
    // Taken once, so all requests are measured against the same instant.
    const TDateTime now = Platform::Rtl::Now();
    // The comparison is strict: with now at 10:00:00, a request that expires at 10:00:00 is
    // already over and one that expires at 10:00:01 is still pending. The first match in list
    // order is returned, not the one that expires last.
    for (const auto& solicitacao : Items())
        if (solicitacao && !solicitacao->Confirmado() && solicitacao->DataHoraExpiracao() > now)
            return solicitacao;
    return nullptr;
}

// ---- reference accessors ----

std::shared_ptr<TUsuarioSolicitacaoCadastro> TUsuario::SolicitacaoCadastro() const {
    return FSolicitacaoCadastro.Value();
}
void TUsuario::SetSolicitacaoCadastro(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Value) {
    FSolicitacaoCadastro.SetValue(Value);
}
// Makes the user hold its sign-up request by Id instead of owning the object. The mapped
// references can form a ring, from user to sign-up request to join request and back to the user,
// and shared pointers in a ring keep each other alive.
void TUsuario::SoltarSolicitacaoCadastro() {
    auto& state = FSolicitacaoCadastro.State();
    // The local pointer keeps the request alive until HoldWeakly has returned. With no request
    // there is nothing to release, and one without an Id stays strongly held, since no key could
    // find it again.
    if (auto solicitacao = state.Current().As<TUsuarioSolicitacaoCadastro>();
        solicitacao && !solicitacao->Id().empty())
        state.HoldWeakly(Platform::Rtl::TValue(solicitacao->Id()));
}
std::shared_ptr<TPerfil> TPerfilPermissao::Perfil() const {
    return FPerfil.Value();
}
// Needed for a new permission, because the profile's Permissoes list is mapped by this reference.
// Adding to the list alone does not supply PERFIL_ID.
void TPerfilPermissao::SetPerfil(const std::shared_ptr<TPerfil>& Value) {
    FPerfil.SetValue(Value);
}
std::shared_ptr<TEmpresaLicenciada> TPerfil::EmpresaLicenciada() const {
    return FEmpresaLicenciada.Value();
}
void TPerfil::SetEmpresaLicenciada(const std::shared_ptr<TEmpresaLicenciada>& Value) {
    FEmpresaLicenciada.SetValue(Value);
}
std::shared_ptr<TUsuarioCredenciamento> TUsuarioCredenciamentoPerfil::Credenciamento() const {
    return FCredenciamento.Value();
}
void TUsuarioCredenciamentoPerfil::SetCredenciamento(const std::shared_ptr<TUsuarioCredenciamento>& Value) {
    FCredenciamento.SetValue(Value);
}
// Comes with the row, unlike the lazy Credenciamento.
std::shared_ptr<TPerfil> TUsuarioCredenciamentoPerfil::Perfil() const {
    return FPerfil.Value();
}
void TUsuarioCredenciamentoPerfil::SetPerfil(const std::shared_ptr<TPerfil>& Value) {
    FPerfil.SetValue(Value);
}
std::shared_ptr<TUsuario> TUsuarioCredenciamento::Usuario() const {
    return FUsuario.Value();
}
// Sets this side only; the user's Credenciamentos list in memory is not extended here.
void TUsuarioCredenciamento::SetUsuario(const std::shared_ptr<TUsuario>& Value) {
    FUsuario.SetValue(Value);
}
std::shared_ptr<TEmpresaLicenciada> TUsuarioCredenciamento::EmpresaLicenciada() const {
    return FEmpresaLicenciada.Value();
}
void TUsuarioCredenciamento::SetEmpresaLicenciada(const std::shared_ptr<TEmpresaLicenciada>& Value) {
    FEmpresaLicenciada.SetValue(Value);
}
std::shared_ptr<TUsuarioSolicitacaoCredenciamento> TUsuarioCredenciamento::SolicitacaoCredenciamento() const {
    return FSolicitacaoCredenciamento.Value();
}
void TUsuarioCredenciamento::SetSolicitacaoCredenciamento(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Value) {
    FSolicitacaoCredenciamento.SetValue(Value);
}
std::shared_ptr<TUsuarioSolicitacaoCredenciamento>
TUsuarioSolicitacaoCadastro::SolicitacaoCredenciamento() const {
    return FSolicitacaoCredenciamento.Value();
}
void TUsuarioSolicitacaoCadastro::SetSolicitacaoCredenciamento(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Value) {
    FSolicitacaoCredenciamento.SetValue(Value);
}
std::shared_ptr<TEmpresaLicenciada> TUsuarioSolicitacaoCredenciamento::EmpresaLicenciada() const {
    return FEmpresaLicenciada.Value();
}
void TUsuarioSolicitacaoCredenciamento::SetEmpresaLicenciada(
    const std::shared_ptr<TEmpresaLicenciada>& Value) {
    FEmpresaLicenciada.SetValue(Value);
}
std::shared_ptr<TUsuario> TUsuarioSolicitacaoCredenciamento::UsuarioCadastro() const {
    return FUsuarioCadastro.Value();
}
// Links the join request to an account, and with that to the user's SolicitacoesCredenciamentos,
// which is mapped by this reference.
void TUsuarioSolicitacaoCredenciamento::SetUsuarioCadastro(const std::shared_ptr<TUsuario>& Value) {
    FUsuarioCadastro.SetValue(Value);
}
std::shared_ptr<TUsuario> TUsuarioRecuperacaoSenha::Usuario() const {
    return FUsuario.Value();
}
void TUsuarioRecuperacaoSenha::SetUsuario(const std::shared_ptr<TUsuario>& Value) {
    FUsuario.SetValue(Value);
}
std::shared_ptr<TUsuario> THistoricoAcesso::Usuario() const {
    return FUsuario.Value();
}
void THistoricoAcesso::SetUsuario(const std::shared_ptr<TUsuario>& Value) {
    FUsuario.SetValue(Value);
}
std::shared_ptr<TEmpresaLicenciada> THistoricoAcesso::EmpresaLicenciada() const {
    return FEmpresaLicenciada.Value();
}
void THistoricoAcesso::SetEmpresaLicenciada(const std::shared_ptr<TEmpresaLicenciada>& Value) {
    FEmpresaLicenciada.SetValue(Value);
}

// ---- mappings ----

void TUsuarioEmail::DeclareMapping(Platform::Orm::TEntityMap<TUsuarioEmail>& m) {
    Head(m, "TB_USUARIO_EMAIL", &TUsuarioEmail::FId);
    // The unique column is the last guard when two saves race. Equality in any letter case is the
    // rule of the data service's VerificarNomesLivres, not something declared here.
    m.Column("Email", &TUsuarioEmail::FEmail, "EMAIL", "varchar(100)").Required().Unique();
    m.Column("Principal", &TUsuarioEmail::FPrincipal, "PRINCIPAL", "boolean").Required();
}

void TUsuario::DeclareMapping(Platform::Orm::TEntityMap<TUsuario>& m) {
    Head(m, "TB_USUARIO", &TUsuario::FId);
    m.Column("Usuario", &TUsuario::FUsuario, "USUARIO", "varchar(100)").Required().Unique();
    m.Column("Nome", &TUsuario::FNome, "NOME", "varchar(255)").Required();
    m.Column("Celular", &TUsuario::FCelular, "CELULAR", "varchar(20)");
    // Wide enough for a salted digest as well as a plain one.
    m.Column("Senha", &TUsuario::FSenha, "SENHA", "varchar(255)").Required().Secret();
    m.Column("Ativo", &TUsuario::FAtivo, "ATIVO", "boolean").Required();
    m.Column("Suporte", &TUsuario::FSuporte, "SUPORTE", "boolean").Required();
    m.Column("PodeAlterarSenha", &TUsuario::FPodeAlterarSenha, "PODE_ALTERAR_SENHA", "boolean").Required();
    m.Column("SenhaDescartavel", &TUsuario::FSenhaDescartavel, "SENHA_DESCARTAVEL", "boolean").Required();
    // Optional, so an account can exist without a sign-up request.
    m.Reference("SolicitacaoCadastro", &TUsuario::FSolicitacaoCadastro, "SOLICITACAO_ID", "varchar(36)")
        .Lazy()
        .Cascade(SCascade);
    // TUsuarioEmail has no reference back to its user, so the list itself carries the join column.
    // The other lists of this class are mapped by a reference in the child.
    m.DetailList("Emails", &TUsuario::FEmails).ForeignJoinColumn("USUARIO_ID").Cascade(SCascade);
    // MappedBy takes the property name used in the child's mapping, while OrderBy takes a column
    // name. Renaming either one means changing it here too.
    m.DetailList("Credenciamentos", &TUsuario::FCredenciamentos)
        .MappedBy("Usuario")
        .OrderBy("DATA_HORA_CREDENCIAMENTO")
        .Cascade(SCascade);
    m.DetailList("SolicitacoesCredenciamentos", &TUsuario::FSolicitacoesCredenciamentos)
        .MappedBy("UsuarioCadastro")
        .OrderBy("DATA_HORA")
        .Cascade(SCascade);
}

void TEmpresaLicenciada::DeclareMapping(Platform::Orm::TEntityMap<TEmpresaLicenciada>& m) {
    Head(m, "TB_EMPRESA_LICENCIADA", &TEmpresaLicenciada::FId);
    // Adds a third model to the two set by Head, so the company is also part of the Config model.
    m.Model("Config");
    // Fits the CNPJ without punctuation: 14 characters, against 18 for the form with dots, slash
    // and hyphen. Callers must strip the punctuation before saving or searching.
    m.Column("Cnpj", &TEmpresaLicenciada::FCnpj, "CNPJ", "varchar(14)").Required().Unique();
    m.Column("RazaoSocial", &TEmpresaLicenciada::FRazaoSocial, "RAZAO_SOCIAL", "varchar(100)").Required();
    m.Column("Slug", &TEmpresaLicenciada::FSlug, "SLUG", "varchar(30)").Required();
    m.DetailList("Credenciamentos", &TEmpresaLicenciada::FCredenciamentos)
        .MappedBy("EmpresaLicenciada")
        .Cascade(SCascade);
}

void TPerfilPermissao::DeclareMapping(Platform::Orm::TEntityMap<TPerfilPermissao>& m) {
    Head(m, "TB_PERFIL_PERMISSAO", &TPerfilPermissao::FId);
    // A profile holds a given permission once. The key is written with column names, not property
    // names.
    m.UniqueKey({"PERFIL_ID", "PERMISSAO"});
    m.Reference("Perfil", &TPerfilPermissao::FPerfil, "PERFIL_ID", "varchar(36)").Lazy();
    m.Column("Permissao", &TPerfilPermissao::FPermissao, "PERMISSAO", "varchar(255)").Required();
}

void TPerfil::DeclareMapping(Platform::Orm::TEntityMap<TPerfil>& m) {
    Head(m, "TB_PERFIL", &TPerfil::FId);
    // Profile names are unique within a company, so two companies can each have a profile called
    // "Vendas".
    m.UniqueKey({"EMPRESA_LICENCIADA_ID", "PERFIL"});
    m.Column("Perfil", &TPerfil::FPerfil, "PERFIL", "varchar(50)").Required();
    m.Column("Descricao", &TPerfil::FDescricao, "DESCRICAO", "varchar(255)").Required();
    m.Column("Administrativo", &TPerfil::FAdministrativo, "ADMINISTRATIVO", "boolean").Required();
    m.Reference("EmpresaLicenciada", &TPerfil::FEmpresaLicenciada, "EMPRESA_LICENCIADA_ID", "varchar(36)")
        .Lazy()
        .Cascade(SCascade);
    // The exception to SCascade: permissions have no life outside their profile, so they are
    // removed with it. With SCascade, their rows would be left behind or block the removal.
    m.DetailList("Permissoes", &TPerfil::FPermissoes).MappedBy("Perfil").Cascade(TCascadeTypes::All());
}

void TUsuarioCredenciamentoPerfil::DeclareMapping(
    Platform::Orm::TEntityMap<TUsuarioCredenciamentoPerfil>& m) {
    Head(m, "TB_USUARIO_CREDENCIAMENTO_PERFIL", &TUsuarioCredenciamentoPerfil::FId);
    m.UniqueKey({"CREDENCIAMENTO_ID", "PERFIL_ID"});
    m.Reference("Credenciamento", &TUsuarioCredenciamentoPerfil::FCredenciamento, "CREDENCIAMENTO_ID",
                "varchar(36)")
        .Lazy();
    // Loaded with the row, not on first read.
    m.Reference("Perfil", &TUsuarioCredenciamentoPerfil::FPerfil, "PERFIL_ID", "varchar(36)")
        .Required()
        .Cascade(SCascade);
}

void TUsuarioCredenciamento::DeclareMapping(Platform::Orm::TEntityMap<TUsuarioCredenciamento>& m) {
    Head(m, "TB_USUARIO_CREDENCIAMENTO", &TUsuarioCredenciamento::FId);
    // One credential per person and company. A person who returns to a company needs the existing
    // row changed, for example through Ativo, as a second insert for the pair fails.
    m.UniqueKey({"EMPRESA_LICENCIADA_ID", "USUARIO_ID"});
    m.Reference("Usuario", &TUsuarioCredenciamento::FUsuario, "USUARIO_ID", "varchar(36)")
        .Required()
        .Lazy()
        .Cascade(SCascade);
    m.Reference("EmpresaLicenciada", &TUsuarioCredenciamento::FEmpresaLicenciada, "EMPRESA_LICENCIADA_ID",
                "varchar(36)")
        .Required()
        .Lazy()
        .Cascade(SCascade);
    m.Column("DataHoraCredenciamento", &TUsuarioCredenciamento::FDataHoraCredenciamento,
             "DATA_HORA_CREDENCIAMENTO", "timestamp")
        .Required();
    m.Column("Ativo", &TUsuarioCredenciamento::FAtivo, "ATIVO", "boolean").Required();
    m.Column("Administrador", &TUsuarioCredenciamento::FAdministrador, "ADMINISTRADOR", "boolean").Required();
    m.Reference("SolicitacaoCredenciamento", &TUsuarioCredenciamento::FSolicitacaoCredenciamento,
                "SOLICITACAO_CREDENCIAMENTO_ID", "varchar(36)")
        .Lazy()
        .Cascade(SCascade);
    // Saving a credential saves its profile links, but removing it does not remove them, because
    // SCascade leaves removal out.
    m.DetailList("Perfis", &TUsuarioCredenciamento::FPerfis).MappedBy("Credenciamento").Cascade(SCascade);
}

void TUsuarioSolicitacaoCadastro::DeclareMapping(Platform::Orm::TEntityMap<TUsuarioSolicitacaoCadastro>& m) {
    Head(m, "TB_USUARIO_SOLICITACAO_CADASTRO", &TUsuarioSolicitacaoCadastro::FId);
    m.NotAudit();
    m.Column("DataHora", &TUsuarioSolicitacaoCadastro::FDataHora, "DATA_HORA", "timestamp").Required();
    // Neither the name nor the e-mail is unique here, so repeated requests by one person can be
    // stored. Refusing a second pending one is a matter for the service's
    // ExisteSolicitacaoPendente checks.
    m.Column("Usuario", &TUsuarioSolicitacaoCadastro::FUsuario, "USUARIO", "varchar(100)").Required();
    m.Column("Nome", &TUsuarioSolicitacaoCadastro::FNome, "NOME", "varchar(255)").Required();
    m.Column("Email", &TUsuarioSolicitacaoCadastro::FEmail, "EMAIL", "varchar(100)").Required();
    // Holds the digest of the link secret, not the password of the future account, which reaches
    // CriarUsuario separately as NovaSenha.
    m.Column("Senha", &TUsuarioSolicitacaoCadastro::FSenha, "SENHA", "varchar(255)").Required().Secret();
    m.Column("Confirmado", &TUsuarioSolicitacaoCadastro::FConfirmado, "CONFIRMADO", "boolean").Required();
    m.Column("DataHoraExpiracao", &TUsuarioSolicitacaoCadastro::FDataHoraExpiracao, "DATA_HORA_EXPIRACAO",
             "timestamp");
    m.Column("DataHoraConfirmacao", &TUsuarioSolicitacaoCadastro::FDataHoraConfirmacao,
             "DATA_HORA_CONFIRMACAO", "timestamp");
    m.Reference("SolicitacaoCredenciamento", &TUsuarioSolicitacaoCadastro::FSolicitacaoCredenciamento,
                "SOLICITACAO_CREDENCIAMENTO_ID", "varchar(36)")
        .Lazy()
        .Cascade(SCascade);
    m.Column("Tentativas", &TUsuarioSolicitacaoCadastro::FTentativas, "TENTATIVAS", "integer");
}

void TUsuarioSolicitacaoCredenciamento::DeclareMapping(
    Platform::Orm::TEntityMap<TUsuarioSolicitacaoCredenciamento>& m) {
    using T = TUsuarioSolicitacaoCredenciamento;
    Head(m, "TB_USUARIO_SOLICITACAO_CREDENCIAMENTO", &T::FId);
    m.NotAudit();
    m.Column("DataHora", &T::FDataHora, "DATA_HORA", "timestamp").Required();
    // The name, e-mail and user name are kept in the request itself, since the person may have no
    // account to read them from.
    m.Column("Nome", &T::FNome, "NOME", "varchar(255)").Required();
    m.Column("Email", &T::FEmail, "EMAIL", "varchar(100)").Required();
    m.Column("Usuario", &T::FUsuario, "USUARIO", "varchar(100)").Required();
    m.Column("Confirmado", &T::FConfirmado, "CONFIRMADO", "boolean").Required();
    m.Column("DataHoraConfirmacao", &T::FDataHoraConfirmacao, "DATA_HORA_CONFIRMACAO", "timestamp");
    // Nullable, so a request still waiting for a decision can be stored apart from an accepted or
    // a denied one.
    m.Column("Autorizado", &T::FAutorizado, "AUTORIZADO", "boolean");
    m.Column("DataHoraAutorizacao", &T::FDataHoraAutorizacao, "DATA_HORA_AUTORIZACAO", "timestamp");
    m.Reference("EmpresaLicenciada", &T::FEmpresaLicenciada, "EMPRESA_LICENCIADA_ID", "varchar(36)")
        .Required()
        .Lazy()
        .Cascade(SCascade);
    // Optional for the same reason: an invited person may not have an account yet.
    m.Reference("UsuarioCadastro", &T::FUsuarioCadastro, "USUARIO_ID", "varchar(36)")
        .Lazy()
        .Cascade(SCascade);
    m.DetailList("SolicitacoesCadastro", &T::FSolicitacoesCadastro)
        .MappedBy("SolicitacaoCredenciamento")
        .Cascade(SCascade);
}

void TUsuarioRecuperacaoSenha::DeclareMapping(Platform::Orm::TEntityMap<TUsuarioRecuperacaoSenha>& m) {
    using T = TUsuarioRecuperacaoSenha;
    Head(m, "TB_USUARIO_RECUPERACAO_SENHA", &T::FId);
    m.Column("DataHoraSolicitacao", &T::FDataHoraSolicitacao, "DATA_HORA_SOLICITACAO", "timestamp")
        .Required();
    // Only the digest of the link secret is stored. The column is narrower than the password
    // columns, so a longer digest format would need it widened first.
    m.Column("Codigo", &T::FCodigo, "CODIGO", "varchar(64)").Required().Secret();
    m.Column("SenhaRecuperada", &T::FSenhaRecuperada, "SENHA_RECUPERADA", "boolean");
    m.Column("DataHoraRecuperacao", &T::FDataHoraRecuperacao, "DATA_HORA_RECUPERACAO", "timestamp");
    m.Reference("Usuario", &T::FUsuario, "USUARIO_ID", "varchar(36)").Required().Lazy().Cascade(SCascade);
    m.Column("Tentativas", &T::FTentativas, "TENTATIVAS", "integer");
}

void THistoricoAcesso::DeclareMapping(Platform::Orm::TEntityMap<THistoricoAcesso>& m) {
    Head(m, "TB_HISTORICO_ACESSO", &THistoricoAcesso::FId);
    m.NotAudit();
    m.Column("DataHora", &THistoricoAcesso::FDataHora, "DATA_HORA", "timestamp").Required();
    m.Column("Sistema", &THistoricoAcesso::FSistema, "SISTEMA", "varchar(100)").Required();
    m.Column("Ip", &THistoricoAcesso::FIp, "IP", "varchar(64)").Required();
    // Receives the token's "jti" from LogarAcesso, never the token itself.
    m.Column("Token", &THistoricoAcesso::FToken, "TOKEN", "memo").Required().Secret();
    m.Reference("Usuario", &THistoricoAcesso::FUsuario, "USUARIO_ID", "varchar(36)")
        .Required()
        .Lazy()
        .Cascade(SCascade);
    // Not required, so an access can be recorded without a company. Code that reads the history
    // has to expect null here.
    m.Reference("EmpresaLicenciada", &THistoricoAcesso::FEmpresaLicenciada, "EMPRESA_LICENCIADA_ID",
                "varchar(36)")
        .Lazy()
        .Cascade(SCascade);
}

// May be called from several places or threads: later callers wait for the first and then do
// nothing. If a registration throws, the flag stays unset and the next call starts again from the
// top.
void RegisterAcessoEntities() {
    static std::once_flag once;
    std::call_once(once, [] {
        using Platform::Orm::TMappingRegistry;
        // Goes first, so the generator that Head names by text exists before any entity that uses
        // it is registered.
        Vantrel::Persistence::RegisterIdGenerators();
        TMappingRegistry::Register<TUsuarioEmail>("TUsuarioEmail");
        TMappingRegistry::Register<TUsuario>("TUsuario");
        TMappingRegistry::Register<TEmpresaLicenciada>("TEmpresaLicenciada");
        TMappingRegistry::Register<TPerfilPermissao>("TPerfilPermissao");
        TMappingRegistry::Register<TPerfil>("TPerfil");
        TMappingRegistry::Register<TUsuarioCredenciamentoPerfil>("TUsuarioCredenciamentoPerfil");
        TMappingRegistry::Register<TUsuarioCredenciamento>("TUsuarioCredenciamento");
        TMappingRegistry::Register<TUsuarioSolicitacaoCadastro>("TUsuarioSolicitacaoCadastro");
        TMappingRegistry::Register<TUsuarioSolicitacaoCredenciamento>("TUsuarioSolicitacaoCredenciamento");
        TMappingRegistry::Register<TUsuarioRecuperacaoSenha>("TUsuarioRecuperacaoSenha");
        TMappingRegistry::Register<THistoricoAcesso>("THistoricoAcesso");
        TMappingRegistry::Register<TEmpresaLicenciadaConfig>("TEmpresaLicenciadaConfig");
    });
}

} // namespace Suite::Acesso
