// The access control: permission checks, the password change and the digests of the security rows.
#include "uAccessControl.h"

#include "Entidades.Security.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "UDialogUtils.h"
#include "UExcecoes.h"
#include "uGlobalConfig.h"
#include "Vantrel.Utils.Encryption.h"

namespace Zuv::App {

namespace {

// Permission checks and password changes start from services looked up at the moment of use, and
// the digests are pure functions of their arguments. A password change runs through validation,
// lookup, the new password digest, the row digest and a committed write, in that order. The row
// digest covers the password digest, so whatever changes a covered field has to recompute it
// before saving. The validators answer with a warning text, where empty means accepted, and share
// one test for outer blanks that compares a text with its trimmed copy.
bool HasOuterBlanks(const std::string& AText) {
    return Platform::Rtl::Trim(AText) != AText;
}

} // namespace

void TAccessControl::UserManager(std::shared_ptr<IUserManager>& AUserManager) {
    AUserManager = Platform::Di::GlobalContainer().Resolve<IUserManager>();
}

void TAccessControl::GroupManager(std::shared_ptr<IGroupManager>& AGroupManager) {
    AGroupManager = Platform::Di::GlobalContainer().Resolve<IGroupManager>();
}

void TAccessControl::DicionarioPermissoes(std::shared_ptr<Vantrel::Core::IPermissionTree>& APermissionTree) {
    APermissionTree = Platform::Di::GlobalContainer().Resolve<Vantrel::Core::IPermissionTree>();
}

std::shared_ptr<Vantrel::Core::IUser> TAccessControl::UsuarioLogado() {
    std::shared_ptr<IUserManager> users;
    UserManager(users);
    return users->UsuarioLogado();
}

// Returns silently when the logged-in user holds the permission; a refusal is reported only by the
// exception, so callers must not swallow it.
void TAccessControl::VerificarPermissao(const std::string& APermissao) {
    std::shared_ptr<IUserManager> users;
    UserManager(users);
    if (users->UsuarioTemPermissao(users->UsuarioLogado(), APermissao))
        return;
    // The tree is needed only for the description in the refusal, so a granted check never
    // resolves it.
    std::shared_ptr<Vantrel::Core::IPermissionTree> tree;
    DicionarioPermissoes(tree);
    throw EPermissionDenied(APermissao, tree->Description(APermissao));
}

// False has two meanings: a refused password, for which a warning was shown, and an unknown user,
// for which nothing was. True comes only after the commit; database errors leave as exceptions.
bool TAccessControl::AlterarSenha(const std::string& AUsuario, const std::string& ANovaSenha) {
    // A password with blanks around it could never be typed back the way it is stored.
    if (const std::string warning = ValidarNovaSenha(ANovaSenha); !warning.empty()) {
        TDialogUtils::ShowMessage(warning, Vantrel::Core::TMsgDlgType::mtWarning);
        return false;
    }
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TUsuario>();
    auto user = dao->Find(Platform::Rtl::TValue(AUsuario));
    if (!user)
        return false;
    // Validation has already refused outer blanks, so Trim changes nothing at this point.
    user->SetSenha(HashSenha(Platform::Rtl::Trim(ANovaSenha)));
    user->SetProximoAcesso("N");
    // Has to follow both setters: the digest covers SENHA and the next-access flag, and computed
    // earlier it would describe the old values.
    user->SetHash(CalcularHashUsuario(user));
    // Opened before Flush so that the write falls inside the transaction; if Flush throws, Commit
    // is not reached.
    Vantrel::Persistence::TTransactionGuard transacao(*dao);
    dao->Flush();
    transacao.Commit();
    return true;
}

// getSenha() supplies the password digest as stored, not the typed password.
std::string TAccessControl::CalcularHashUsuario(const std::shared_ptr<Vantrel::Core::IUser>& AUser) {
    return CalcularHashUsuario(AUser->getUsuario(), AUser->getEmail(), AUser->getFone(), AUser->getSenha(),
                               AUser->getGrupos(), AUser->getSituacao(), AUser->getProximoAcesso(),
                               AUser->getAlterarSenha());
}

std::string TAccessControl::CalcularHashUsuario(const std::string& AUsuario, const std::string& AEmail,
                                                const std::string& AFone, const std::string& ASenha,
                                                const std::string& AGrupos, const std::string& ASituacao,
                                                const std::string& AProximoAcesso,
                                                const std::string& AAlterarSenha) {
    // Reordering or adding a field changes the result for the same user, and digests already
    // stored would stop matching.
    return Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(AUsuario + AEmail + AFone + ASenha + AGrupos +
                                                              ASituacao + AProximoAcesso + AAlterarSenha);
}

std::string TAccessControl::CalcularHashGrupo(const std::string& AGrupo, const std::string& ANome,
                                              const std::string& AAdministrativo) {
    return Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(AGrupo + ANome + AAdministrativo);
}

std::string TAccessControl::CalcularHashPermissao(int AId, const std::string& AGrupo,
                                                  const std::string& AItem) {
    // The id goes in as plain decimal: 12, "ADM" and "X1" are digested as "12ADMX1".
    return Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(std::to_string(AId) + AGrupo + AItem);
}

std::string TAccessControl::HashSenha(const std::string& ASenha) {
    // The encoding matters for accented letters: "É" is one byte in Windows-1252 and two in UTF-8,
    // which would give another digest.
    return Vantrel::Core::TEncryptionUtils::Md5(ASenha, Vantrel::Core::TEncoding::ANSI);
}

bool TAccessControl::DigestsIguais(const std::string& A, const std::string& B) {
    // Unequal lengths count as a difference from the start. Otherwise a text and the same text
    // with a zero byte added would compare equal, because missing bytes are read as 0 below.
    unsigned char diff = A.size() == B.size() ? 0 : 1;
    const std::size_t n = std::max(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = i < A.size() ? static_cast<unsigned char>(A[i]) : 0;
        const unsigned char b = i < B.size() ? static_cast<unsigned char>(B[i]) : 0;
        // Differences are gathered with OR and the loop never leaves early. Comparing '1' (0x31)
        // with '3' (0x33) sets 0x02, and no later byte can clear it.
        diff |= static_cast<unsigned char>(a ^ b);
    }
    return diff == 0;
}

std::string TAccessControl::ValidarNovoUsuario(const std::string& AUsuario) {
    if (HasOuterBlanks(AUsuario))
        return "O nome do usuário não pode começar nem terminar com espaços!";
    // Unsigned matters: where char is signed, the bytes of an accented letter are negative, fall
    // below 0x20 and would get a name such as "JOSÉ" refused.
    for (unsigned char c : AUsuario)
        if (c < 0x20 || c == 0x7F)
            return "O nome do usuário não pode conter caracteres de controle!";
    return {};
}

std::string TAccessControl::ValidarNovaSenha(const std::string& ASenha) {
    // Inner blanks pass: "minha senha" is accepted, "senha " is not.
    if (HasOuterBlanks(ASenha))
        return "A senha não pode começar nem terminar com espaços!";
    return {};
}

} // namespace Zuv::App
