// The user manager: the logged user and the user's permissions, the login procedure and the schema-version
// gate.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform.Di.Types.h"
#include "uShellInterfaces.h"

namespace Zuv::App {

// The windows the login procedure opens. The desktop's windowing layer installs them; without any, the forced
// password change counts as declined and the update windows are not shown.
class ILoginForms {
public:
    virtual ~ILoginForms() = default;
    // The password-change window, modally; true when it ended with OK.
    virtual bool AlterarSenha(const std::string& AUsuario) = 0;
    // The migration wizard from the database's version to the program's.
    virtual void AtualizarBanco(int ACurrentVersion, int ATargetVersion) = 0;
    // The program-update window.
    virtual void MostrarFormAtualizacao() = 0;
};

class TUserManager : public IUserManager {
public:
    // The schema version this program expects.
    static constexpr int VersaoBancoEsperada = 58;

    TUserManager();

    static void SetLoginForms(std::shared_ptr<ILoginForms> AForms);

    void SetUsuarioLogado(const std::string& AUsuario) override;
    void SetUsuarioLogado(std::shared_ptr<Vantrel::Core::IUser> AUsuario) override;
    std::shared_ptr<Vantrel::Core::IUser> UsuarioLogado() override;
    std::shared_ptr<std::vector<std::string>> PermissoesUsuarioLogado() override;
    bool RealizarLogin(const std::string& AUsuario, const std::string& ASenha) override;
    bool UsuarioSistema(const std::shared_ptr<Vantrel::Core::IUser>& AUser) override;
    bool UsuarioTemPermissao(const std::shared_ptr<Vantrel::Core::IUser>& AUser,
                             const std::string& APermissionName) override;
    bool UsuarioAdministrativo(const std::shared_ptr<Vantrel::Core::IUser>& AUser) override;
    bool UsuarioTemGrupo(const std::shared_ptr<Vantrel::Core::IUser>& AUser) override;
    bool UsuarioTemGrupo(const std::shared_ptr<Vantrel::Core::IUser>& AUser,
                         const std::string& AGrupo) override;

    static bool UsuarioSistema(const std::string& AUser);
    // The keys of the users, groups and group permissions screens, which an administrator always holds.
    static bool ChaveControleAcesso(const std::string& APermissionName);
    // The parts of a GRUPOS text split at "|", blanks at the start of each part ignored.
    static std::vector<std::string> Grupos(const std::string& AGrupos);

private:
    void VerificarUsuarioSenha(const std::string& AUsuario, const std::string& ASenha);
    bool VersaoAplicacaoIgualVersaoBanco();
    std::shared_ptr<Vantrel::Core::IUser> ObterUsuario(const std::string& AUsuario);
    void CarregarPermissoesUsuario(const std::shared_ptr<Vantrel::Core::IUser>& AUser,
                                   std::shared_ptr<std::vector<std::string>>& AList);
    // Raises the login family's refusal of the user (ESenhaNaoAlterada when the forced password change was
    // declined or cancelled).
    void ValidarUsuarioLogado();
    void RealizarMigration();
    void SetPermissoes(std::shared_ptr<std::vector<std::string>> APermissions);

    // Background tasks read the logged user's name while the main thread logs in.
    mutable std::mutex FLock;
    std::shared_ptr<Vantrel::Core::IUser> FLoggedUser;
    std::shared_ptr<std::vector<std::string>> FLoggedUserPermissions;
};

class TGroupManager : public IGroupManager {
public:
    bool ExisteGrupoADM() override { return ExisteGrupoADM(""); }
    bool ExisteGrupoADM(const std::string& ADiferenteDe) override;
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TUserManager, "uUserManager.TUserManager")
ZUV_DI_CLASS(Zuv::App::TGroupManager, "uGroupManager.TGroupManager")
