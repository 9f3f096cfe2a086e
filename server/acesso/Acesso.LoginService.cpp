// The login service.
#include "Acesso.LoginService.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include "Acesso.ClienteConhecido.h"
#include "Acesso.Notificacao.h"
#include "Acesso.RestContract.h"
#include "Acesso.Tentativas.h"
#include "Acesso.TokenUtils.h"
#include "Config.DataService.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.h"
#include "Vantrel.XData.Jobs.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Server.Module.h"
#include "Vantrel.XData.Server.UserClaimOperation.h"

namespace Suite::Acesso {

using Platform::Orm::Linq;
using Platform::Rtl::TValue;
using Vantrel::Core::EBusinessException;
using Vantrel::XData::EXDataHttpException;
using Vantrel::XData::TUserClaimOperation;

namespace {

// Passed to TextParam as the limit for logins, addresses and system names. Ids use the smaller
// limit below, and passwords and link secrets use STamanhoMaximoSenha.
constexpr std::size_t SMaxTextoLogin = 100;
constexpr std::size_t SMaxIdLogin = 36;

// The context of the request being answered, tested for null once here so that callers can use a
// reference. Outside a request it throws, so code running in a background job must not call it.
// The reference must not be kept after the request.
Vantrel::XData::TXDataOperationContext& Operacao() {
    auto* op = Vantrel::XData::TXDataOperationContext::Current();
    if (!op)
        throw Vantrel::Core::EVantrelCoreException("O serviço de login só responde dentro de uma requisição");
    return *op;
}

constexpr const char* SSemEmailCadastro = "O cadastro não pode ser solicitado agora: o servidor não está "
                                          "configurado para enviar e-mails. Procure o suporte.";
// Sent with status 429 when the refusal is not a delay on the account; a delay gets a text that
// names the seconds.
constexpr const char* SMuitasTentativas =
    "Muitas tentativas de entrada sem sucesso. Aguarde alguns minutos e tente de novo.";

// Changes just the letters A to Z, whatever the locale. Other bytes stay, so "JOÃO" becomes "joÃo"
// and UTF-8 sequences are not broken.
std::string LowerAscii(std::string AText) {
    for (char& c : AText)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return AText;
}

// The request's connection, on which the guard's own transaction runs and commits before the digest; a
// connection of the module's pool when the request's is inside a transaction already.
std::shared_ptr<Platform::Db::IDBConnection> ConexaoSemTransacao() {
    auto& operacao = Operacao();
    // A request without a manager also goes on to the pool below, as the first test stops before
    // InTransaction is asked.
    if (auto* manager = operacao.Manager(); manager && !manager->Connection()->InTransaction())
        return manager->Connection();
    return operacao.Module().ConnectionPool()->GetConnection();
}

// A warning in the log of the module that answers the request.
void Aviso(const std::string& AMensagem) {
    // The logger belongs to the derived module class. With another kind of module the cast gives
    // null and the warning is dropped, so logging cannot make a login fail.
    if (auto* module = dynamic_cast<Vantrel::XData::TVantrelXDataServerModule*>(&Operacao().Module()))
        module->Logger()->Warn(AMensagem);
}

// The full URI of the request being answered.
std::string UriDaRequisicao() {
    auto& op = Operacao();
    const auto& request = op.Http().Request();
    std::string host = request.Headers().Get("Host");
    const auto& prefix = op.Module().Prefix();
    // The Host header is written by the client. When it is empty or holds white space, a quote or
    // a backslash, the module's own host and port take its place, since the result becomes the
    // "iss" claim of the token.
    if (host.empty() || host.find_first_of(" \t\r\n\"\\") != std::string::npos)
        host = prefix.Host + ":" + std::to_string(prefix.Port);
    return prefix.Scheme + "://" + host + request.RawUri();
}

// The user's credentials, first granted first.
std::vector<std::shared_ptr<TUsuarioCredenciamento>>
Credenciamentos(const std::shared_ptr<TUsuario>& AUsuario) {
    TUsuarioCredenciamentoDataService service;
    auto criteria = service.CreateCriteria();
    service.AddCriteriaUsuario(criteria, AUsuario->Id());
    // Id settles the order of credentials granted at the same moment, so the default tenant does
    // not vary between logins. Inactive credentials are in the list too; callers test Ativo.
    criteria.OrderBy("DataHoraCredenciamento").OrderBy("Id");
    return criteria.List();
}

// Returns the first match and passes over credentials whose tenant is null. It does not test
// Ativo, which is left to the caller.
std::shared_ptr<TUsuarioCredenciamento>
CredenciamentoEm(const std::vector<std::shared_ptr<TUsuarioCredenciamento>>& ACredenciamentos,
                 const std::string& AEmpresaId) {
    for (const auto& c : ACredenciamentos)
        if (c->EmpresaLicenciada() && c->EmpresaLicenciada()->Id() == AEmpresaId)
            return c;
    return nullptr;
}

Vantrel::XData::TJsonValue TextoJson(const std::string& AValue) {
    return Vantrel::XData::TJsonValue::String(AValue);
}

// Prefers the address marked main, then the first one on the list, and gives an empty text when
// the account has none.
std::string EmailPrincipal(TUsuario& AUsuario) {
    if (auto email = AUsuario.Emails().EmailPrincipal())
        return email->Email();
    const auto emails = AUsuario.Emails().Items();
    return emails.empty() ? std::string() : emails[0]->Email();
}

} // namespace

bool TLoginService::ExisteUsuario(const std::string& Usuario) {
    return GetDataService().ExisteUsuario(Usuario);
}

bool TLoginService::ExisteEmail(const std::string& Email) {
    return GetDataService().ExisteEmail(Email);
}

// Clears what the client may not decide, makes sure mail can be sent, saves the request and then
// mails the link. Mail goes last, so a request that could not be saved sends nothing.
void TLoginService::SolicitarCadastro(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Solicitacao) {
    if (!Solicitacao)
        throw EBusinessException("Solicitação inválida.");
    // Only the server ties a sign-up to a tenant-join request (an invitation), never the client.
    Solicitacao->SetId("");
    Solicitacao->SetSolicitacaoCredenciamento(nullptr);
    // Without mail the request could never be confirmed, and would hold its address and user name meanwhile.
    TNotificacao::ExigirEnvio(SSemEmailCadastro);
    // The secret in clear exists here and in the mailed link; the entity keeps its digest. Id was
    // blanked above and is read after this call, so the save has to leave the new key in the
    // object.
    const std::string segredo = TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(Solicitacao);
    TNotificacao().EnviarEmailSolicitacaoCadastro(
        Solicitacao->Email(), TTokenUtils::TokenBase64SolicitacaoCadastro(Solicitacao->Id(), segredo));
}

// Senha is the secret from the mailed link, and NovaSenha is the password the new account will
// have. The user is created from the request that ConferirSolicitacao returns, not from data sent
// again by the client.
void TLoginService::ConfirmarSolicitacao(const std::string& Id, const std::string& Senha,
                                         const std::string& NovaSenha) {
    auto solicitacao = TUsuarioSolicitacaoCadastroDataService().ConferirSolicitacao(Id, Senha);
    GetDataService().CriarUsuario(solicitacao, NovaSenha);
    TNotificacao().EnviarEmailConfirmacaoCadastro(solicitacao->Id(), solicitacao->Email());
}

// Reserves an attempt before the password is checked, then settles it: Falhou for wrong
// credentials, Conferiu when the password matched, even if the account may not enter. After a full
// success it hands out the recognised-computer value and a token. Each path that refuses writes a
// warning to the log.
std::string TLoginService::Login(const std::string& Login, const std::string& Senha,
                                 const std::string& Sistema) {
    auto& operacao = Operacao();
    const auto& request = operacao.Http().Request();
    auto& response = operacao.Http().Response();
    const std::string endereco = request.RemoteIp();
    // Every spelling of an account counts as the account; a login that names none counts as its text.
    const std::string conta = GetDataService().IdDaConta(Login);
    // The "?" keeps unknown logins apart from account ids. With no such account, "Ana" and "ANA"
    // are both counted under "?ana", so changing case does not start a new count.
    const std::string contada = conta.empty() ? "?" + LowerAscii(Login) : conta;
    // Read against the account found above, and empty when the header does not show a computer
    // known for it. The reservation then receives an empty text.
    const auto cliente = TClienteConhecido::Ler(request.Headers().Get(TClienteConhecido::SCabecalho), conta);
    const std::string quem = "login \"" + TTentativasLogin::LoginParaLog(Login) + "\" a partir de " +
                             endereco + (cliente ? " (computador reconhecido)" : "");
    // A web caller reads the new value only when the answer names the header.
    response.Headers().SetValue("Access-Control-Expose-Headers", TClienteConhecido::SCabecalho);
    // Declared before the reservation because that is built on this connection. Locals are
    // destroyed in reverse order, so the connection is still there when the reservation ends on an
    // exception.
    const auto conexao = ConexaoSemTransacao();
    // An optional lets the reservation be built inside the try block, outlive it, and be ended by
    // hand before the token is made.
    std::optional<TTentativasLogin::TReserva> reserva;
    try {
        reserva.emplace(*conexao, contada, endereco, cliente.value_or(std::string()));
    } catch (const ETentativaRecusada& e) {
        // Refused before the password is looked at: a guesser gets no answer about it and costs no digest.
        Aviso("Entrada do " + quem + " recusada por excesso de falhas recentes; nova tentativa possível em " +
              std::to_string(e.Espera()) + " s.");
        response.Headers().SetValue("Retry-After", std::to_string(e.Espera()));
        // Espera fills both the header and the text: 1 gives "Aguarde 1 segundo", 30 gives
        // "Aguarde 30 segundos". When Atraso is false, the general message is used, and the wait
        // appears just in the header.
        throw EXDataHttpException(
            429, e.Atraso() ? "Muitas tentativas de entrada sem sucesso para este usuário. "
                              "Aguarde " +
                                  std::to_string(e.Espera()) + (e.Espera() == 1 ? " segundo" : " segundos") +
                                  " e tente de novo."
                            : SMuitasTentativas);
    }
    std::shared_ptr<TUsuario> usuario;
    try {
        usuario = GetDataService().GetUserFromCredentials(Login, Senha);
    } catch (const EEntradaInvalida& e) {
        // Counts as a guess. This handler has to stay ahead of the one for EBusinessException,
        // which settles the attempt as a matched password.
        reserva->Falhou();
        Aviso("Falha de entrada do " + quem + ": " + e.what());
        throw;
    } catch (const EBusinessException& e) {
        // The password matched, but the account may not enter: no guess.
        reserva->Conferiu();
        Aviso("Entrada do " + quem + " recusada: " + e.what());
        // Rethrows the same exception, so the caller gets the reason the account was refused, not
        // a message about the password.
        throw;
    }
    reserva->Conferiu();
    // Ends the reservation before the token is built. If GerarToken throws, for example because
    // the tenant has no settings, the attempt has already been settled as matched.
    reserva.reset();
    // Tied to the user's id and sent in the same header that is read at the start, so a client
    // that returns it at the next login can be recognised.
    response.Headers().SetValue(TClienteConhecido::SCabecalho, TClienteConhecido::Emitir(usuario->Id()));
    return GerarToken(usuario, nullptr, Sistema);
}

// Exchanges the caller's token for one bound to the chosen tenant. The tenant, the user and the
// credential are looked up again, so nothing about the tenant is taken from the old token.
std::string TLoginService::EscolherEmpresa(const std::string& EmpresaId, const std::string& Sistema) {
    TUserClaimOperation::RejectAnonymousAccess();
    TUserClaimOperation::RejectExpiredJwt();
    // An empty id is not looked up; it ends in the same message as an id that matches no tenant.
    auto empresa =
        EmpresaId.empty()
            ? nullptr
            : GetDataService().Find(typeid(TEmpresaLicenciada), TValue(EmpresaId)).As<TEmpresaLicenciada>();
    if (!empresa)
        throw EBusinessException("Empresa não localizada");
    const std::string usuarioId = TUserClaimOperation::GetUsuarioId();
    // The token can name a user that no longer exists, so an id that finds nobody is answered as
    // not logged in.
    auto usuario = usuarioId.empty() ? nullptr : GetDataService().Find(TValue(usuarioId));
    if (!usuario)
        throw Platform::Http::EXDataHttpUnauthorized("É necessário estar logado");
    // Read from the database at each call, so a credential that was switched off stops the change
    // of tenant even while the old token is valid.
    auto credenciamento = CredenciamentoEm(Credenciamentos(usuario), empresa->Id());
    // An inactive credential gives no token for its tenant.
    if (!credenciamento || !credenciamento->Ativo())
        throw Platform::Http::EXDataHttpUnauthorized("Usuário não credenciado na empresa selecionada.");
    // GerarToken does not test Ativo for a tenant it is given; the check just above is what it
    // relies on.
    return GerarToken(usuario, empresa, Sistema);
}

void TLoginService::SolicitarRecuperacaoSenha(const std::string& Email) {
    TNotificacao::ExigirEnvio(
        "A recuperação de senha não pode ser solicitada agora: o servidor não está configurado para enviar "
        "e-mails. Procure o suporte.");
    // Filled by SolicitarRecuperacaoSenha through the reference, so the link can be built only
    // after that call. The stored request keeps the digest.
    std::string segredo;
    auto solicitacao = GetDataService().SolicitarRecuperacaoSenha(Email, segredo);
    TNotificacao().EnviarEmailSolicitacaoRecuperacaoSenha(
        Email, TTokenUtils::TokenBase64RecuperacaoSenha(solicitacao->Id(), segredo));
}

// Changes the password with the secret from the mailed link, then clears the account's delay and
// confirms by mail. Both later steps depend on the first call returning: if it throws, the failed
// attempts stay counted.
void TLoginService::RecuperarSenha(const std::string& Id, const std::string& Codigo,
                                   const std::string& NovaSenha) {
    auto solicitacao = GetDataService().RecuperarSenha(Id, Codigo, NovaSenha);
    if (auto usuario = solicitacao->Usuario()) {
        // Its owner holds the mailbox: the delay that guesses put on the account's new computers goes.
        TTentativasLogin::EsquecerConta(*ConexaoSemTransacao(), usuario->Id());
        TNotificacao().EnviarEmailConfirmacaoRecuperacaoSenha(EmailPrincipal(*usuario));
    }
}

void TLoginService::AlterarSenha(const std::string& SenhaAtual, const std::string& NovaSenha) {
    if (!TUserClaimOperation::CurrentUser())
        throw Platform::Http::EXDataHttpUnauthorized("Usuário não autenticado");
    // The user id comes from the token and is not a parameter, so a caller can change just the
    // password of the account it is logged in to, and has to give the current one.
    GetDataService().AlterarSenha(TUserClaimOperation::GetUsuarioId(), SenhaAtual, NovaSenha);
}

// Starts a job that counts five steps of one second each and returns its id. The lambda captures
// nothing, so the job does not depend on this service object or on the request.
std::string TLoginService::StartJob() {
    TUserClaimOperation::RejectAnonymousAccess();
    auto job = Vantrel::XData::TXDataJob::Create([](Vantrel::XData::TXDataJobArgs& AArgs) {
        auto& job = AArgs.Job();
        // The total is set before the count, so progress can be read as a share from the start:
        // step 2 of 5 is 40 percent.
        job.SetWorkCountMax(5);
        job.SetWorkCount(0);
        for (int step = 1; step <= 5; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            job.SetWorkCount(step);
        }
    });
    return job->Start()->JobId();
}

// Builds the claims, settles the tenant, signs, and records the access. A null AEmpresa means that
// the tenant is chosen here. If none can be chosen, the token is still issued, with no "empresa"
// or "permissoes" claim, and the history entry has no tenant.
std::string TLoginService::GerarToken(const std::shared_ptr<TUsuario>& AUsuario,
                                      std::shared_ptr<TEmpresaLicenciada> AEmpresa,
                                      const std::string& ASistema) {
    using Vantrel::XData::TJsonValue;
    THistoricoAcessoDataService historico;
    // The same value goes into the token and the history, so an access can be matched to its token
    // without storing the token.
    const std::string jti = Vantrel::Core::TUtilsHelper::NewStringGuid36();
    const auto agora =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    TJsonValue payload = TJsonValue::Object();
    payload.Set("jti", TextoJson(jti));
    payload.Set("iss", TextoJson(UriDaRequisicao()));
    payload.Set("iat", TJsonValue::Integer(agora));
    // Both times are in whole seconds since 1970, as JWT requires. With a validity of 3600, an
    // "iat" of 1000 would give an "exp" of 4600.
    payload.Set("exp", TJsonValue::Integer(agora + SValidadeToken));
    TJsonValue usuario = TJsonValue::Object();
    usuario.Set("id", TextoJson(AUsuario->Id()));
    usuario.Set("nome", TextoJson(AUsuario->Nome()));
    // A copy taken at this moment. The claim keeps its value until the token expires, whatever
    // happens to the user meanwhile.
    usuario.Set("suporte", TJsonValue::Boolean(AUsuario->Suporte()));
    payload.Set("usuario", std::move(usuario));

    const auto credenciamentos = Credenciamentos(AUsuario);
    std::shared_ptr<TUsuarioCredenciamento> credenciamento;
    if (AEmpresa) {
        credenciamento = CredenciamentoEm(credenciamentos, AEmpresa->Id());
    } else if (!credenciamentos.empty()) {
        // The tenant of the last access, while its credential is active; else the first active credential.
        if (auto ultima = historico.UltimaEmpresaAcessada(AUsuario, ASistema))
            if (auto c = CredenciamentoEm(credenciamentos, ultima->Id()); c && c->Ativo())
                credenciamento = c;
        // Runs just when the last tenant gave nothing, and stops at the first active credential.
        // With A inactive, B and C active and the last access in A, A is rejected above and B is
        // chosen here.
        for (std::size_t i = 0; !credenciamento && i < credenciamentos.size(); ++i)
            if (credenciamentos[i]->Ativo())
                credenciamento = credenciamentos[i];
        // Nothing is assigned when every credential is inactive, and AEmpresa stays null.
        if (credenciamento)
            AEmpresa = credenciamento->EmpresaLicenciada();
    }
    // Both are needed: the tenant for its id and name, the credential for the administrator flag.
    if (AEmpresa && credenciamento) {
        auto connection = Operacao().Module().ConnectionPool()->GetConnection();
        auto config = TEmpresaLicenciadaConfigDataService(connection).GetConfigByEmpresaId(AEmpresa->Id());
        // Stops before signing and before the history is written, so a tenant without a slug
        // leaves neither a token nor an access record.
        if (!config || config->Slug().empty())
            throw EBusinessException("Empresa sem configuração de acesso.");
        TJsonValue empresa = TJsonValue::Object();
        empresa.Set("id", TextoJson(AEmpresa->Id()));
        empresa.Set("slug", TextoJson(config->Slug()));
        empresa.Set("nome", TextoJson(AEmpresa->RazaoSocial()));
        empresa.Set("administrador", TJsonValue::Boolean(credenciamento->Administrador()));
        payload.Set("empresa", std::move(empresa));
        TJsonValue permissoes = TJsonValue::Array();
        permissoes.Add(TextoJson("*"));
        payload.Set("permissoes", std::move(permissoes));
    } else {
        // Drops a tenant for which there is no credential, so that the history agrees with the
        // token, which carries no "empresa" claim.
        AEmpresa = nullptr;
    }
    // The payload must be complete here: a claim added after this line would not be part of the
    // signed text.
    const std::string token =
        Vantrel::XData::TJwt::Sign(payload.ToString(), Vantrel::XData::TJwt::SigningSecret());
    // Written after signing, so a failed signature leaves no record; if writing fails, the
    // exception keeps the token from being returned. The entry also feeds UltimaEmpresaAcessada at
    // the next login.
    historico.LogarAcesso(AUsuario, AEmpresa, jti, Operacao().Http().Request().RemoteIp(), ASistema);
    return token;
}

// Can be called repeatedly and from several threads, and registers once. If the registration
// throws, call_once leaves the flag unset and the next call tries again.
void RegisterLoginService() {
    static std::once_flag once;
    std::call_once(once, [] {
        using Vantrel::XData::THttpMethod;
        using T = TLoginService;
        // The handlers copy this lambda instead of referring to it, because they are kept after
        // this function has returned.
        auto text = [](RServiceCall& c, const char* name, std::size_t max) {
            return TextParam(c, name, max);
        };
        // The names in braces are the parameters of each operation, and the handlers read them by
        // the same spelling, so a rename has to be made in both places. Clients call the
        // operations by these names.
        Vantrel::XData::TServiceContractBuilder<T>("ILoginService", ILoginServiceGuid, {"Login", "Acesso"})
            .Operation("ExisteUsuario", THttpMethod::Post, {"Usuario"},
                       [text](T& s, RServiceCall& c) {
                           return TServiceResult::Json(Vantrel::XData::TJsonValue::Boolean(
                               s.ExisteUsuario(text(c, "Usuario", SMaxTextoLogin))));
                       })
            .Operation("ExisteEmail", THttpMethod::Post, {"Email"},
                       [text](T& s, RServiceCall& c) {
                           return TServiceResult::Json(Vantrel::XData::TJsonValue::Boolean(
                               s.ExisteEmail(text(c, "Email", SMaxTextoLogin))));
                       })
            .Operation("SolicitarCadastro", THttpMethod::Post, {"Solicitacao"},
                       [](T& s, RServiceCall& c) {
                           // The whole entity is filled from the request, which is why
                           // SolicitarCadastro resets the id and the link to a join request.
                           s.SolicitarCadastro(c.Args.Entity<TUsuarioSolicitacaoCadastro>("Solicitacao"));
                           return TServiceResult::None();
                       })
            .Operation("ConfirmarSolicitacao", THttpMethod::Post, {"Id", "Senha", "NovaSenha"},
                       [text](T& s, RServiceCall& c) {
                           s.ConfirmarSolicitacao(text(c, "Id", SMaxIdLogin),
                                                  text(c, "Senha", STamanhoMaximoSenha),
                                                  text(c, "NovaSenha", STamanhoMaximoSenha));
                           return TServiceResult::None();
                       })
            .Operation("Login", THttpMethod::Post, {"Login", "Senha", "Sistema"},
                       [text](T& s, RServiceCall& c) {
                           // The token goes out as plain text, while the two existence checks
                           // answer with a JSON boolean.
                           return TServiceResult::Text(s.Login(text(c, "Login", SMaxTextoLogin),
                                                               text(c, "Senha", STamanhoMaximoSenha),
                                                               text(c, "Sistema", SMaxTextoLogin)));
                       })
            .Operation("EscolherEmpresa", THttpMethod::Post, {"EmpresaId", "Sistema"},
                       [text](T& s, RServiceCall& c) {
                           return TServiceResult::Text(s.EscolherEmpresa(text(c, "EmpresaId", SMaxIdLogin),
                                                                         text(c, "Sistema", SMaxTextoLogin)));
                       })
            .Operation("SolicitarRecuperacaoSenha", THttpMethod::Post, {"Email"},
                       [text](T& s, RServiceCall& c) {
                           s.SolicitarRecuperacaoSenha(text(c, "Email", SMaxTextoLogin));
                           return TServiceResult::None();
                       })
            .Operation("RecuperarSenha", THttpMethod::Post, {"Id", "Codigo", "NovaSenha"},
                       [text](T& s, RServiceCall& c) {
                           // Codigo is the link secret and shares the limit of the passwords, as
                           // Senha does in ConfirmarSolicitacao.
                           s.RecuperarSenha(text(c, "Id", SMaxIdLogin),
                                            text(c, "Codigo", STamanhoMaximoSenha),
                                            text(c, "NovaSenha", STamanhoMaximoSenha));
                           return TServiceResult::None();
                       })
            .Operation("AlterarSenha", THttpMethod::Post, {"SenhaAtual", "NovaSenha"},
                       [text](T& s, RServiceCall& c) {
                           s.AlterarSenha(text(c, "SenhaAtual", STamanhoMaximoSenha),
                                          text(c, "NovaSenha", STamanhoMaximoSenha));
                           return TServiceResult::None();
                       })
            .Operation("StartJob", THttpMethod::Post, {},
                       [](T& s, RServiceCall&) { return TServiceResult::Text(s.StartJob()); })
            .Register();
    });
}

} // namespace Suite::Acesso
