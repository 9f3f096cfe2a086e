// The access module's data services.
#include "Acesso.DataService.h"

#include <mutex>
#include "Acesso.Senha.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.RegularExpressions.h"

namespace Suite::Acesso {

using Platform::Orm::Linq;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TValue;
using Vantrel::Core::EBusinessException;

namespace {

// Guards GSettings, which Configure may replace while other threads are reading it. Both functions
// that touch the settings take this lock first, and any new access must do the same.
std::mutex GSettingsLock;
RAcessoSettings GSettings;

TDateTime Agora() {
    return Platform::Rtl::Now();
}

// The minutes are widened to 64 bits before the multiplication: 120 minutes give 7,200,000 ms,
// while a 32-bit product would overflow from 35,792 minutes on.
TDateTime MaisMinutos(TDateTime A, int AMinutos) {
    return Platform::Rtl::IncMilliSecond(A, static_cast<std::int64_t>(AMinutos) * 60000);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Runs the work in a transaction of the data service: committed when it ends normally, rolled back before any
// error goes on.
template <class TService, class F> auto EmTransacao(TService& AService, F&& AWork) {
    // The guard lives until the function returns, so an error thrown by the work leaves without
    // reaching Commit.
    Vantrel::Persistence::TTransactionGuard transacao(AService);
    // Work that returns nothing needs a branch of its own, since a void result cannot be held in a
    // variable until the commit is done.
    if constexpr (std::is_void_v<decltype(AWork())>) {
        AWork();
        transacao.Commit();
    } else {
        // The result is kept by value and handed over only after the commit, so a caller that
        // receives it knows that the commit did not throw.
        auto result = AWork();
        transacao.Commit();
        return result;
    }
}

// The ids of the users a lookup by lower-case text finds; names of tables and columns are constants, the
// value is bound.
std::vector<std::string> IdsDeUsuarios(Platform::Db::IDBConnection& AConnection, const char* ASql,
                                       const std::string& AValor) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    // The value is lowered here and the column by LOWER in the SQL, so callers pass the text as it
    // was typed and the letter case of A to Z does not matter.
    query->ParamByName("VALOR").SetValue(TValue(Lower(AValor)));
    query->Open();
    // All the matches are returned, not just the first: callers tell "none", "exactly one" and
    // "several" apart by the size of this list.
    std::vector<std::string> ids;
    for (; !query->Eof(); query->Next())
        ids.push_back(query->Fields()[0].AsString());
    return ids;
}

constexpr const char* SSqlPorEmail =
    "SELECT DISTINCT U.ID FROM acesso.TB_USUARIO U JOIN acesso.TB_USUARIO_EMAIL E ON E.USUARIO_ID = U.ID "
    "WHERE LOWER(E.EMAIL) = :VALOR";
constexpr const char* SSqlPorUsuario = "SELECT U.ID FROM acesso.TB_USUARIO U WHERE LOWER(U.USUARIO) = :VALOR";

// The common gate of the password change and of both steps of the recovery. The null test comes
// first because the other two read the user, so callers may pass the result of a lookup unchecked.
void VerificarPodeAlterarSenha(const std::shared_ptr<TUsuario>& AUsuario) {
    if (!AUsuario)
        throw EBusinessException("Usuário não localizado na base de dados.");
    if (!AUsuario->Ativo())
        throw EBusinessException("Não é possível alterar a senha, pois o usuário está inativo.");
    if (!AUsuario->PodeAlterarSenha())
        throw EBusinessException("Usuário não pode alterar a senha.");
}

// Looks for the control bytes 0 to 31 and 127. The bytes are read as unsigned because a UTF-8 byte
// such as 0xC3 would be negative in a signed char, fall below 32 and make every accented name look
// invalid.
bool TemControle(const std::string& AText) {
    for (unsigned char c : AText)
        if (c < 32 || c == 127)
            return true;
    return false;
}

// Counts a wrong secret on the request in a transaction of its own, so the count stays when the caller's
// operation fails.
template <class TService, class TEntity> void ContarTentativa(TService& AService, TEntity& ASolicitacao) {
    // The caller throws its own error after this returns, so the new count must already be
    // committed by then. Calling it inside the transaction of the operation that is about to fail
    // would tie the count to that operation.
    EmTransacao(AService, [&] {
        ASolicitacao.SetTentativas(ASolicitacao.Tentativas() + 1);
        AService.Flush();
    });
}

} // namespace

void TAcessoSettings::Configure(const RAcessoSettings& ASettings) {
    std::lock_guard guard(GSettingsLock);
    GSettings = ASettings;
}

// Returns a copy made under the lock, so a caller can read several settings from one consistent
// set even if Configure runs meanwhile.
RAcessoSettings TAcessoSettings::Current() {
    std::lock_guard guard(GSettingsLock);
    return GSettings;
}

// ---- users ----

bool TUsuarioDataService::ExisteUsuario(const std::string& Usuario) {
    return !IdsDeUsuarios(*Connection(), SSqlPorUsuario, Usuario).empty();
}

bool TUsuarioDataService::ExisteEmail(const std::string& Email) {
    return !IdsDeUsuarios(*Connection(), SSqlPorEmail, Email).empty();
}

// Throws when the user name or one of the e-mails already belongs to a different account. Matches
// with the user's own id are passed over, so an existing user can be saved again with its names
// unchanged, or changed only in letter case.
void TUsuarioDataService::VerificarNomesLivres(TUsuario& AUsuario) {
    const auto outro = [&](const char* ASql, const std::string& AValor) {
        for (const auto& id : IdsDeUsuarios(*Connection(), ASql, AValor))
            if (id != AUsuario.Id())
                return true;
        return false;
    };
    if (outro(SSqlPorUsuario, AUsuario.Usuario()))
        throw EBusinessException("Usuário já cadastrado.");
    // The e-mails are tested one at a time, and empty entries of the list are skipped. The first
    // one that is taken ends the check.
    for (const auto& email : AUsuario.Emails().Items())
        if (email && outro(SSqlPorEmail, email->Email()))
            throw EBusinessException("Email já cadastrado.");
}

std::shared_ptr<TUsuario> TUsuarioDataService::FindByEmail(const std::string& Email) {
    const auto ids = IdsDeUsuarios(*Connection(), SSqlPorEmail, Email);
    // No account and several accounts give the same error: an address shared by two accounts
    // identifies neither of them, so none is picked.
    if (ids.size() != 1)
        throw EBusinessException("Usuário não encontrado.");
    return Find(TValue(ids[0]));
}

// Finds the account that both the user name and the e-mail point to, and accepts it only if it is
// active and its password is not a disposable one. The method checks no password.
std::shared_ptr<TUsuario> TUsuarioDataService::GetUsuario(const std::string& AUsuario,
                                                          const std::string& AEmail) {
    const auto porEmail = IdsDeUsuarios(*Connection(), SSqlPorEmail, AEmail);
    const auto porUsuario = IdsDeUsuarios(*Connection(), SSqlPorUsuario, AUsuario);
    std::shared_ptr<TUsuario> usuario;
    // The user name must match exactly one account, and that account must be among those of the
    // e-mail. With e-mail ids {A, B} and user name ids {B} the result is B; with user name ids {A,
    // B}, or {C}, nothing is found.
    for (const auto& id : porEmail)
        if (porUsuario.size() == 1 && porUsuario[0] == id)
            usuario = Find(TValue(id));
    if (!usuario)
        throw EBusinessException("Usuário não encontrado.");
    if (!usuario->Ativo())
        throw EBusinessException("O usuário não está ativo.");
    if (usuario->SenhaDescartavel())
        throw EBusinessException("O usuário possui senha descartável. É ncessário redefinir a senha.");
    return usuario;
}

// Checks a login in a fixed order: find the one account, check the password, then look at the
// account's state. Since the state comes last, only a caller who gave the right password learns
// that an account is inactive or has a disposable password. Lookup and password failures are
// thrown as EEntradaInvalida and state failures as EBusinessException, so a handler can tell the
// two groups apart.
std::shared_ptr<TUsuario> TUsuarioDataService::GetUserFromCredentials(const std::string& Login,
                                                                      const std::string& Senha) {
    if (Login.empty())
        throw EEntradaInvalida("Deve ser informado um nome de usuário ou um email.");
    std::vector<std::string> ids;
    // The shape of the text alone chooses the search: a login that looks like an e-mail is never
    // tried as a user name. IdDaConta makes the same choice, and the two must stay in step.
    if (Vantrel::Core::TRegularExpressionsUtils::IsEmail(Login)) {
        ids = IdsDeUsuarios(*Connection(), SSqlPorEmail, Login);
        if (ids.empty())
            throw EEntradaInvalida("O email informado não corresponde a nenhuma conta.");
    } else {
        ids = IdsDeUsuarios(*Connection(), SSqlPorUsuario, Login);
        if (ids.empty())
            throw EEntradaInvalida("O usuário informado não corresponde a nenhuma conta.");
    }
    if (ids.size() != 1)
        throw EEntradaInvalida("Usuário não encontrado.");
    auto usuario = Find(TValue(ids[0]));
    // The tests run from left to right: the user must exist before its digest is read, and a
    // password over the size limit is refused before any digest is computed for it.
    if (!usuario || Senha.size() > STamanhoMaximoSenha || !TSenhaUtils::Conferir(Senha, usuario->Senha()))
        throw EEntradaInvalida("A senha informada é inválida.");
    if (!usuario->Ativo())
        throw EBusinessException("O usuário não está ativo.");
    if (usuario->SenhaDescartavel())
        throw EBusinessException(
            "O usuário possui senha descartável. É ncessário redefinir a senha para prosseguir.");
    // A stored digest that EhLegado reports is replaced here by one from Digerir, because this is
    // a moment when the plain password is at hand and has just been proved right. Later logins
    // then find the new digest.
    if (TSenhaUtils::EhLegado(usuario->Senha()))
        EmTransacao(*this, [&] {
            usuario->SetSenha(TSenhaUtils::Digerir(Senha));
            Flush();
        });
    return usuario;
}

// Resolves a login to an account id without checking a password or the account's state. It gives
// an empty string, not an error, for an empty login and for one that matches no account or
// several.
std::string TUsuarioDataService::IdDaConta(const std::string& Login) {
    if (Login.empty())
        return {};
    // As the login looks it up: an e-mail by the e-mails, anything else by the user names.
    const auto ids = IdsDeUsuarios(
        *Connection(),
        Vantrel::Core::TRegularExpressionsUtils::IsEmail(Login) ? SSqlPorEmail : SSqlPorUsuario, Login);
    return ids.size() == 1 ? ids[0] : std::string();
}

// An empty id gives a null pointer without a search, so callers must test the result; AlterarSenha
// does so through VerificarPodeAlterarSenha.
std::shared_ptr<TUsuario> TUsuarioDataService::LoadUsuario(const std::string& UsuarioId) {
    return UsuarioId.empty() ? nullptr : Find(TValue(UsuarioId));
}

// The last step of both the change and the recovery of a password. It asks for no proof of
// identity, so the caller must already have checked the current password or the recovery code. The
// new password is tested before anything is written, so a refused one leaves the user as it was.
void TUsuarioDataService::TrocarSenha(TUsuario& AUsuario, const std::string& NovaSenha) {
    if (TSenhaUtils::Conferir(NovaSenha, AUsuario.Senha()))
        throw EBusinessException("A nova senha não deve ser igual a atual.");
    // Lengths count characters, not bytes.
    std::size_t caracteres = 0;
    // In UTF-8 the second and later bytes of a character have the form 10xxxxxx, and these are not
    // counted. "ação12" takes 8 bytes but counts as 6 characters, so it just reaches the minimum.
    for (unsigned char c : NovaSenha)
        caracteres += (c & 0xC0) != 0x80 ? 1 : 0;
    if (caracteres < 6 || caracteres > 32)
        throw EBusinessException("A nova senha deve conter entre 6 e 32 caracteres.");
    // The digest and the cleared flag are committed together; a new password with the flag still
    // set would be refused at the next login.
    EmTransacao(*this, [&] {
        AUsuario.SetSenha(TSenhaUtils::Digerir(NovaSenha));
        // A disposable password is one to be redefined: once it is, its user logs in with the new one.
        AUsuario.SetSenhaDescartavel(false);
        Flush();
    });
}

void TUsuarioDataService::AlterarSenha(const std::string& UsuarioId, const std::string& SenhaAtual,
                                       const std::string& NovaSenha) {
    auto usuario = LoadUsuario(UsuarioId);
    // Must come before the digest is read below, since LoadUsuario may have returned null.
    VerificarPodeAlterarSenha(usuario);
    // The current password is always digested: a digest read from the database is no password.
    if (SenhaAtual.size() > STamanhoMaximoSenha || !TSenhaUtils::Conferir(SenhaAtual, usuario->Senha()))
        throw EBusinessException("Senha inválida.");
    TrocarSenha(*usuario, NovaSenha);
}

// Opens a recovery request for the one account with this e-mail. The request keeps only a digest
// of the code, while the plain code leaves through ASegredo, so this call is the one chance to
// obtain it.
std::shared_ptr<TUsuarioRecuperacaoSenha>
TUsuarioDataService::SolicitarRecuperacaoSenha(const std::string& Email, std::string& ASegredo) {
    auto usuario = FindByEmail(Email);
    VerificarPodeAlterarSenha(usuario);
    auto solicitacao = std::make_shared<TUsuarioRecuperacaoSenha>();
    solicitacao->SetUsuario(usuario);
    solicitacao->SetDataHoraSolicitacao(Agora());
    const std::string segredo = TSenhaUtils::NovoSegredo();
    solicitacao->SetCodigo(TSenhaUtils::DigestoSegredo(segredo));
    solicitacao->SetSenhaRecuperada(false);
    EmTransacao(*this, [&] {
        Save(solicitacao);
        Flush();
    });
    // Set only after the commit, so when saving fails the caller's variable is untouched and no
    // code goes out for a request that does not exist.
    ASegredo = segredo;
    return solicitacao;
}

// Redeems a recovery request. The code is checked before the "already used" and "expired" tests,
// so only a caller with the right code learns those states. A request that has used up its
// attempts gives the same error as an unknown id.
std::shared_ptr<TUsuarioRecuperacaoSenha> TUsuarioDataService::RecuperarSenha(const std::string& Id,
                                                                              const std::string& Codigo,
                                                                              const std::string& NovaSenha) {
    const RAcessoSettings settings = TAcessoSettings::Current();
    // Ids longer than 36 characters are refused without a search in the database.
    auto solicitacao = Id.empty() || Id.size() > 36 ? nullptr : Find<TUsuarioRecuperacaoSenha>(TValue(Id));
    // The limit holds for the right code too: with TentativasLink at 5, five wrong codes bring the
    // count to 5 and the sixth call is refused whatever code it carries.
    if (!solicitacao || solicitacao->Tentativas() >= settings.TentativasLink)
        throw EBusinessException("Não foi localizada a solicitação de recuperação de senha");
    if (!TSenhaUtils::ConferirSegredo(Codigo, solicitacao->Codigo())) {
        ContarTentativa(*this, *solicitacao);
        throw EBusinessException("O código informado está incorreto");
    }
    if (solicitacao->SenhaRecuperada())
        throw EBusinessException("A senha já foi recuperada");
    // The last instant still counts: with a validity of 60 minutes, a request made at 10:00 is
    // accepted at exactly 11:00 and refused after that.
    if (Agora() > MaisMinutos(solicitacao->DataHoraSolicitacao(), settings.ValidadeRecuperacaoMinutos))
        throw EBusinessException("A solicitação de recuperação de senha expirou.");
    auto usuario = solicitacao->Usuario();
    VerificarPodeAlterarSenha(usuario);
    // Marking the request as used and changing the password belong to one transaction. When
    // TrocarSenha refuses the new password, its error leaves before any Flush or Commit, so the
    // stored request is not used up and can be tried again with another password.
    EmTransacao(*this, [&] {
        solicitacao->SetSenhaRecuperada(true);
        solicitacao->SetDataHoraRecuperacao(Agora());
        TrocarSenha(*usuario, NovaSenha);
        Flush();
    });
    return solicitacao;
}

// Turns a sign-up request into an active account and returns it. It does not look at the request's
// secret, its expiry or an earlier confirmation: ConferirSolicitacao makes those checks and has to
// run first.
std::shared_ptr<TUsuario>
TUsuarioDataService::CriarUsuario(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Solicitacao,
                                  const std::string& NovaSenha) {
    if (!Solicitacao)
        throw EBusinessException("Solicitação inválida.");
    // The request was checked when it was made; in its two hours another account may have taken the e-mail or
    // the user name in another letter case, and two accounts of one address reach neither by it.
    if (ExisteEmail(Solicitacao->Email()))
        throw EBusinessException("Email já cadastrado.");
    if (ExisteUsuario(Solicitacao->Usuario()))
        throw EBusinessException("Usuário já cadastrado.");
    return EmTransacao(*this, [&] {
        auto usuario = std::make_shared<TUsuario>();
        usuario->SetUsuario(Solicitacao->Usuario());
        usuario->SetNome(Solicitacao->Nome());
        usuario->SetSenha(TSenhaUtils::Digerir(NovaSenha));
        usuario->SetAtivo(true);
        usuario->SetSuporte(false);
        usuario->SetSenhaDescartavel(false);
        usuario->SetPodeAlterarSenha(true);
        usuario->SetSolicitacaoCadastro(Solicitacao);
        auto email = std::make_shared<TUsuarioEmail>();
        email->SetEmail(Solicitacao->Email());
        email->SetPrincipal(true);
        // The request's e-mail becomes the account's first and principal one. It is added before
        // the save because GetUsuario, called further down through the accreditation, finds
        // accounts by user name and e-mail together.
        usuario->Emails().Add(email);
        Save(usuario);
        // One instant serves both confirmations, so the sign-up request and its join request carry
        // the same time.
        const TDateTime agora = Agora();
        Solicitacao->SetConfirmado(true);
        Solicitacao->SetDataHoraConfirmacao(agora);
        // The accreditation below looks the account up with SQL, which sees rows and not objects
        // in memory, so the pending changes are sent to the database first.
        Flush();
        if (auto credenciamento = Solicitacao->SolicitacaoCredenciamento()) {
            credenciamento->SetConfirmado(true);
            credenciamento->SetDataHoraConfirmacao(agora);
            Flush();
            // Only an invitation still authorised accredits: one the administrator denied since leaves the
            // new account outside the tenant.
            if (credenciamento->Autorizado().HasValue() && credenciamento->Autorizado().Value())
                TUsuarioCredenciamentoDataService().SalvarBaseadoNaSolicitacao(credenciamento);
            Flush();
            usuario->SoltarSolicitacaoCadastro();
        }
        Flush();
        return usuario;
    });
}

// ---- sign-up requests ----

namespace {

// A request is pending while it is neither confirmed nor expired, so one left unanswered stops
// blocking a new request once its time has passed. AMembro names the entity member to compare,
// "Email" or "Usuario".
bool ExisteSolicitacaoPendente(TUsuarioSolicitacaoCadastroDataService& AService, const char* AMembro,
                               const std::string& AValor) {
    auto criteria = AService.CreateCriteria();
    criteria.Add(Linq().Eq(AMembro, TValue(AValor)))
        .Add(Linq().Gt("DataHoraExpiracao", TValue(Agora())))
        .Add(Linq().Eq("Confirmado", TValue(false)));
    return AService.Count(criteria) > 0;
}

} // namespace

bool TUsuarioSolicitacaoCadastroDataService::ExisteSolicitacaoPendenteEmail(const std::string& Email) {
    return ExisteSolicitacaoPendente(*this, "Email", Email);
}

bool TUsuarioSolicitacaoCadastroDataService::ExisteSolicitacaoPendenteUsuario(const std::string& Usuario) {
    return ExisteSolicitacaoPendente(*this, "Usuario", Usuario);
}

// Checks a sign-up request, fills in its server-side fields, saves it and returns the plain
// secret. The entity keeps only the digest, so the returned text cannot be read back later. The
// checks on the text come first and the searches in the database after them.
std::string TUsuarioSolicitacaoCadastroDataService::SalvarSolicitacao(
    const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Solicitacao) {
    using Vantrel::Core::TRegularExpressionsUtils;
    if (!Solicitacao)
        throw EBusinessException("Solicitação inválida.");
    const auto& s = *Solicitacao;
    if (s.Email().empty())
        throw EBusinessException("É necessário informar o email.");
    // Control characters are tested on their own, so their refusal does not depend on what the
    // e-mail pattern accepts.
    if (TemControle(s.Email()) || !TRegularExpressionsUtils::IsEmail(s.Email()))
        throw EBusinessException("O email informado é inválido.");
    if (s.Usuario().empty())
        throw EBusinessException("É necessário informar o usuário.");
    if (s.Nome().empty())
        throw EBusinessException("É necessário informar o nome.");
    if (TemControle(s.Nome()))
        throw EBusinessException("O nome informado é inválido.");
    if (!TRegularExpressionsUtils::IsUsername(s.Usuario()))
        throw EBusinessException("O nome de usuário informado é inválido.");
    // Pending requests are checked as well as accounts, since a request holds its e-mail and user
    // name before any account exists.
    if (ExisteSolicitacaoPendenteEmail(s.Email()))
        throw EBusinessException("Existe uma solicitação de cadastro pendente para esse email.");
    if (ExisteSolicitacaoPendenteUsuario(s.Usuario()))
        throw EBusinessException("Existe uma solicitação de cadastro pendente para esse usuário.");
    TUsuarioDataService usuarios;
    if (usuarios.ExisteEmail(s.Email()))
        throw EBusinessException("Email já cadastrado.");
    if (usuarios.ExisteUsuario(s.Usuario()))
        throw EBusinessException("Usuário já cadastrado.");
    // The three values must match exactly, letter case included. CriarUsuario builds the account
    // from the sign-up request, but SalvarBaseadoNaSolicitacao then searches with the join
    // request's user name and e-mail; if they differed, that search could miss the new account.
    if (auto credenciamento = s.SolicitacaoCredenciamento()) {
        if (s.Usuario() != credenciamento->Usuario())
            throw EBusinessException(
                "O usuário da solicitação de cadastro deve ser igual ao da solicitação de "
                "credenciamento associada.");
        if (s.Nome() != credenciamento->Nome())
            throw EBusinessException("O nome do usuário da solicitação de cadastro deve ser igual ao da "
                                     "solicitação de credenciamento associada.");
        if (s.Email() != credenciamento->Email())
            throw EBusinessException("O email da solicitação de cadastro deve ser igual ao da solicitação de "
                                     "credenciamento associada.");
    }
    const std::string segredo = TSenhaUtils::NovoSegredo();
    const TDateTime agora = Agora();
    // From here on the state fields are overwritten whatever the caller put in them, so a request
    // cannot arrive already confirmed, with a longer life or with its attempts preset.
    Solicitacao->SetSenha(TSenhaUtils::DigestoSegredo(segredo));
    Solicitacao->SetDataHora(agora);
    Solicitacao->SetConfirmado(false);
    // A request made at 14:00 is good until 16:00. ConferirSolicitacao compares against this
    // stored time, so changing the 120 affects only new requests.
    Solicitacao->SetDataHoraExpiracao(MaisMinutos(agora, 120));
    Solicitacao->SetDataHoraConfirmacao({});
    Solicitacao->SetTentativas(0);
    EmTransacao(*this, [&] {
        Save(Solicitacao);
        Flush();
    });
    return segredo;
}

// Finds a sign-up request and proves its secret, but does not mark it as confirmed; CriarUsuario
// does that. Expired and confirmed requests are refused before the secret is compared, so such
// calls add nothing to the attempt count.
std::shared_ptr<TUsuarioSolicitacaoCadastro>
TUsuarioSolicitacaoCadastroDataService::ConferirSolicitacao(const std::string& Id, const std::string& Senha) {
    auto solicitacao = Id.empty() || Id.size() > 36 ? nullptr : Find(TValue(Id));
    // A request with no attempts left looks the same as one that does not exist, even to a caller
    // with the right secret.
    if (!solicitacao || solicitacao->Tentativas() >= TAcessoSettings::Current().TentativasLink)
        throw EBusinessException("Solicitação não encontrada.");
    if (Agora() > solicitacao->DataHoraExpiracao())
        throw EBusinessException("Solicitação expirada.");
    if (solicitacao->Confirmado())
        throw EBusinessException("A Solicitação já está confirmada.");
    if (!TSenhaUtils::ConferirSegredo(Senha, solicitacao->Senha())) {
        ContarTentativa(*this, *solicitacao);
        throw EBusinessException("A senha do token não confere com a senha da solicitação.");
    }
    return solicitacao;
}

// ---- tenant-join requests ----

void TUsuarioSolicitacaoCredenciamentoDataService::AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria,
                                                                      const std::string& EmpresaId) {
    // Narrows the caller's criteria in place to one company, so it can be combined with further
    // conditions before the query runs.
    ACriteria.Add(Linq().Eq("EmpresaLicenciada", TValue(EmpresaId)));
}

namespace {

// Undecided: confirmation or authorisation still open.
bool ExistePendente(TUsuarioSolicitacaoCredenciamentoDataService& AService, const std::string& AEmpresaId,
                    const char* AMembro, const std::string& AValor) {
    // The search stays within one company, so the same person may have open requests at several.
    // For example, an invitation by an administrator to someone without an account is authorised
    // at once but has no confirmation time, and so counts as pending until the person confirms the
    // sign-up.
    auto criteria = AService.CreateCriteria();
    AService.AddCriteriaEmpresa(criteria, AEmpresaId);
    criteria.Add(Linq().Eq(AMembro, TValue(AValor)))
        .Add(Linq().Or(Linq().IsNull("Autorizado"), Linq().Or(Linq().IsNull("DataHoraConfirmacao"),
                                                              Linq().IsNull("DataHoraAutorizacao"))));
    return AService.Count(criteria) > 0;
}

} // namespace

// Saves a request to join a company and takes it as far as it can go at once. With an existing
// account and an administrator asking, the credential is made immediately; with an existing
// account alone, the request waits for a decision; without an account, a linked sign-up request is
// made and returned with its secret.
RCadastroPendente TUsuarioSolicitacaoCredenciamentoDataService::SalvarSolicitacao(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao, bool AdministradorSolicitando) {
    // The company is needed from here on: its id scopes the search for pending requests just
    // below.
    if (!Solicitacao || !Solicitacao->EmpresaLicenciada())
        throw EBusinessException("Solicitação inválida.");
    const std::string empresaId = Solicitacao->EmpresaLicenciada()->Id();
    if (TemControle(Solicitacao->Email()) || TemControle(Solicitacao->Usuario()) ||
        TemControle(Solicitacao->Nome()))
        throw EBusinessException("Solicitação inválida.");
    if (ExistePendente(*this, empresaId, "Email", Solicitacao->Email()))
        throw EBusinessException(
            "Já existe uma solicitação de credenciamento pendente para o email informado.");
    if (ExistePendente(*this, empresaId, "Usuario", Solicitacao->Usuario()))
        throw EBusinessException(
            "Já existe uma solicitação de credenciamento pendente para o usuário informado.");
    const TDateTime agora = Agora();
    Solicitacao->SetDataHora(agora);
    // A request by an administrator counts as its own authorisation. In the other case both fields
    // are cleared, so a value set by the caller cannot pass for a decision.
    if (AdministradorSolicitando) {
        Solicitacao->SetAutorizado(true);
        Solicitacao->SetDataHoraAutorizacao(agora);
    } else {
        Solicitacao->SetAutorizado({});
        Solicitacao->SetDataHoraAutorizacao({});
    }
    TUsuarioDataService usuarios;
    // Both the user name and the e-mail must be taken for the person to count as existing. If only
    // one is, the sign-up path below runs and its check throws "já cadastrado", which also keeps
    // this request from being committed.
    const bool existe =
        usuarios.ExisteUsuario(Solicitacao->Usuario()) && usuarios.ExisteEmail(Solicitacao->Email());
    if (existe) {
        // The two may still belong to different accounts; GetUsuario then throws before anything
        // is saved.
        Solicitacao->SetUsuarioCadastro(usuarios.GetUsuario(Solicitacao->Usuario(), Solicitacao->Email()));
        Solicitacao->SetConfirmado(true);
        Solicitacao->SetDataHoraConfirmacao(agora);
    } else {
        Solicitacao->SetConfirmado(false);
        Solicitacao->SetDataHoraConfirmacao({});
    }
    // The request and what follows from it, a credential or a sign-up request, share this
    // transaction, so an error in the second step leaves no request committed without its
    // counterpart.
    return EmTransacao(*this, [&] {
        Save(Solicitacao);
        Flush();
        RCadastroPendente pendente;
        if (existe && Solicitacao->Autorizado().HasValue() && Solicitacao->Autorizado().Value()) {
            TUsuarioCredenciamentoDataService().SalvarBaseadoNaSolicitacao(Solicitacao);
        } else if (!existe) {
            // The three fields are copied from the join request because the sign-up's
            // SalvarSolicitacao refuses a linked request whose values differ.
            auto cadastro = std::make_shared<TUsuarioSolicitacaoCadastro>();
            cadastro->SetUsuario(Solicitacao->Usuario());
            cadastro->SetNome(Solicitacao->Nome());
            cadastro->SetEmail(Solicitacao->Email());
            cadastro->SetSolicitacaoCredenciamento(Solicitacao);
            pendente.Segredo = TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(cadastro);
            pendente.Solicitacao = cadastro;
        }
        Flush();
        // When the account already existed, this is still the default value, with no sign-up
        // request in it; callers have to allow for that.
        return pendente;
    });
}

void TUsuarioSolicitacaoCredenciamentoDataService::Autorizar(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) {
    Decidir(Solicitacao, true);
}

void TUsuarioSolicitacaoCredenciamentoDataService::Negar(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) {
    Decidir(Solicitacao, false);
}

// The decision and its time; an authorised request becomes the person's credential.
void TUsuarioSolicitacaoCredenciamentoDataService::Decidir(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao, bool AAutorizado) {
    // The authorisation time is set before the credential is made, because
    // SalvarBaseadoNaSolicitacao refuses a request without one and takes it as the credential's
    // date. If that step throws, for instance because the person has not yet completed the sign-up
    // and has no account, the decision is not committed either.
    EmTransacao(*this, [&] {
        Solicitacao->SetAutorizado(AAutorizado);
        Solicitacao->SetDataHoraAutorizacao(Agora());
        Flush();
        if (AAutorizado)
            TUsuarioCredenciamentoDataService().SalvarBaseadoNaSolicitacao(Solicitacao);
    });
}

// ---- credentials ----

void TUsuarioCredenciamentoDataService::AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria,
                                                           const std::string& EmpresaId) {
    ACriteria.Add(Linq().Eq("EmpresaLicenciada", TValue(EmpresaId)));
}

void TUsuarioCredenciamentoDataService::AddCriteriaUsuario(Platform::Orm::TCriteria<>& ACriteria,
                                                           const std::string& UsuarioId) {
    ACriteria.Add(Linq().Eq("Usuario", TValue(UsuarioId)));
}

// Makes the credential that ties a person to a company, from an authorised request. The account is
// found again by user name and e-mail, so an account that is missing, inactive or has a disposable
// password stops it here. It does not read Autorizado: the callers decide that before calling.
std::shared_ptr<TUsuarioCredenciamento> TUsuarioCredenciamentoDataService::SalvarBaseadoNaSolicitacao(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) {
    auto usuario = TUsuarioDataService().GetUsuario(Solicitacao->Usuario(), Solicitacao->Email());
    auto empresa = Solicitacao->EmpresaLicenciada();
    auto criteria = CreateCriteria();
    AddCriteriaEmpresa(criteria, empresa->Id());
    AddCriteriaUsuario(criteria, usuario->Id());
    // The count takes in inactive credentials too, as the criteria name only the company and the
    // user; a person with a deactivated one does not get a second.
    if (Count(criteria) > 0)
        throw EBusinessException("Usuário já credenciado na empresa.");
    if (!Solicitacao->DataHoraAutorizacao().HasValue())
        throw EBusinessException("Solicitação de credenciamento sem data de autorização.");
    auto credenciamento = std::make_shared<TUsuarioCredenciamento>();
    // The credential is dated by the authorisation, not by the present moment. For someone invited
    // at 9:00 who confirms the sign-up at 10:30, it says 9:00.
    credenciamento->SetDataHoraCredenciamento(Solicitacao->DataHoraAutorizacao().Value());
    // A request never grants administrator rights, even when an administrator made it.
    credenciamento->SetAdministrador(false);
    credenciamento->SetAtivo(true);
    credenciamento->SetEmpresaLicenciada(empresa);
    credenciamento->SetUsuario(usuario);
    credenciamento->SetSolicitacaoCredenciamento(Solicitacao);
    // A request made before the person had an account has no link to one yet, so it is set now; an
    // existing link is left alone.
    if (!Solicitacao->UsuarioCadastro())
        Solicitacao->SetUsuarioCadastro(usuario);
    EmTransacao(*this, [&] {
        Save(credenciamento);
        Flush();
    });
    return credenciamento;
}

// ---- access history ----

void THistoricoAcessoDataService::LogarAcesso(const std::shared_ptr<TUsuario>& Usuario,
                                              const std::shared_ptr<TEmpresaLicenciada>& Empresa,
                                              const std::string& Token, const std::string& Ip,
                                              const std::string& Sistema) {
    auto historico = std::make_shared<THistoricoAcesso>();
    // This time is what UltimaEmpresaAcessada sorts by, so it is taken from the server's clock
    // here and not from the caller.
    historico->SetDataHora(Agora());
    historico->SetUsuario(Usuario);
    historico->SetEmpresaLicenciada(Empresa);
    historico->SetToken(Token);
    historico->SetIp(Ip);
    historico->SetSistema(Sistema);
    EmTransacao(*this, [&] {
        Save(historico);
        Flush();
    });
}

std::shared_ptr<TEmpresaLicenciada>
THistoricoAcessoDataService::UltimaEmpresaAcessada(const std::shared_ptr<TUsuario>& Usuario) {
    // An empty system name stands for "any system" in the overload below.
    return UltimaEmpresaAcessada(Usuario, "");
}

std::shared_ptr<TEmpresaLicenciada>
THistoricoAcessoDataService::UltimaEmpresaAcessada(const std::shared_ptr<TUsuario>& Usuario,
                                                   const std::string& Sistema) {
    if (!Usuario)
        throw EBusinessException("Usuário não informado");
    auto criteria = CreateCriteria();
    criteria.Add(Linq().Eq("Usuario", TValue(Usuario->Id())));
    // The filter is added only when a system is named; comparing with an empty string would leave
    // out the rows of every named system.
    if (!Sistema.empty())
        criteria.Add(Linq().Eq("Sistema", TValue(Sistema)));
    // Rows of the same instant come greatest key first: the keys begin with their millisecond, so within one
    // millisecond the order between rows is the keys' random part.
    criteria.OrderBy("DataHora", false).OrderBy("Id", false).Take(1);
    const auto rows = criteria.List();
    // A user with no recorded access gives null and not an error, so callers must test the result.
    return rows.empty() ? nullptr : rows[0]->EmpresaLicenciada();
}

// ---- profiles ----

void TPerfilDataService::AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria,
                                            const std::string& EmpresaId) {
    ACriteria.Add(Linq().Eq("EmpresaLicenciada", TValue(EmpresaId)));
}

// Each service is registered under its own interface and under the generic IDataService and IDAO
// of its entity, so code that knows only the entity type can ask for it too. A new data service
// needs an entry here to be found that way; the services in these methods create one another
// directly and do not go through the registry.
ZUV_DI_REGISTRATION_FUNCTION(RegisterAcessoDataServices) {
    using Vantrel::Persistence::IDAO;
    registry.Add<TUsuarioDataService>()
        .Implements<IUsuarioDataService, IDataService<TUsuario>, IDAO<TUsuario>>();
    registry.Add<TUsuarioSolicitacaoCadastroDataService>()
        .Implements<IUsuarioSolicitacaoCadastroDataService, IDataService<TUsuarioSolicitacaoCadastro>,
                    IDAO<TUsuarioSolicitacaoCadastro>>();
    registry.Add<TUsuarioSolicitacaoCredenciamentoDataService>()
        .Implements<IUsuarioSolicitacaoCredenciamentoDataService,
                    IDataService<TUsuarioSolicitacaoCredenciamento>,
                    IDAO<TUsuarioSolicitacaoCredenciamento>>();
    registry.Add<TUsuarioCredenciamentoDataService>()
        .Implements<IUsuarioCredenciamentoDataService, IDataService<TUsuarioCredenciamento>,
                    IDAO<TUsuarioCredenciamento>>();
    registry.Add<THistoricoAcessoDataService>()
        .Implements<IHistoricoAcessoDataService, IDataService<THistoricoAcesso>, IDAO<THistoricoAcesso>>();
    registry.Add<TPerfilDataService>().Implements<IPerfilDataService, IDataService<TPerfil>, IDAO<TPerfil>>();
    registry.Add<TEmpresaLicenciadaDataService>()
        .Implements<IEmpresaLicenciadaDataService, IDataService<TEmpresaLicenciada>,
                    IDAO<TEmpresaLicenciada>>();
}

} // namespace Suite::Acesso
