// The shell's contracts whose implementations come with the access control and the log manager.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Di.Types.h"
#include "Vantrel.Security.Interfaces.h"

namespace Zuv::App {

// Writes rows of the general log LOG_GERAL, each in its own transaction, with the workstation data.
class ILogManager {
public:
    virtual ~ILogManager() = default;
    // Marks the row for the central log.
    virtual void LogSync(bool AErro, const std::string& ATipo, const std::string& AHistorico) = 0;
    virtual void LogSync(bool AErro, const std::string& ATipo, const std::string& ASubTipo,
                         const std::string& AHistorico) = 0;
    virtual void Log(bool AErro, const std::string& ATipo, const std::string& AHistorico) = 0;
    virtual void Log(bool AErro, const std::string& ATipo, const std::string& ASubTipo,
                     const std::string& AHistorico) = 0;
};

class IUserManager {
public:
    virtual ~IUserManager() = default;
    // A new user from the container named AUsuario becomes the process's logged user; no check, no database.
    // The permission list does not change.
    virtual void SetUsuarioLogado(const std::string& AUsuario) = 0;
    virtual void SetUsuarioLogado(std::shared_ptr<Vantrel::Core::IUser> AUsuario) = 0;
    virtual std::shared_ptr<Vantrel::Core::IUser> UsuarioLogado() = 0;
    // The logged user's permission keys; null until they are first loaded (never for a system user).
    virtual std::shared_ptr<std::vector<std::string>> PermissoesUsuarioLogado() = 0;
    // The whole login procedure; true when the user may enter.
    virtual bool RealizarLogin(const std::string& AUsuario, const std::string& ASenha) = 0;
    // The name begins with "#".
    virtual bool UsuarioSistema(const std::shared_ptr<Vantrel::Core::IUser>& AUser) = 0;
    virtual bool UsuarioTemPermissao(const std::shared_ptr<Vantrel::Core::IUser>& AUser,
                                     const std::string& APermissionName) = 0;
    virtual bool UsuarioAdministrativo(const std::shared_ptr<Vantrel::Core::IUser>& AUser) = 0;
    virtual bool UsuarioTemGrupo(const std::shared_ptr<Vantrel::Core::IUser>& AUser) = 0;
    virtual bool UsuarioTemGrupo(const std::shared_ptr<Vantrel::Core::IUser>& AUser,
                                 const std::string& AGrupo) = 0;
};

class IGroupManager {
public:
    virtual ~IGroupManager() = default;
    // Some administrative group exists (other than ADiferenteDe).
    virtual bool ExisteGrupoADM() = 0;
    virtual bool ExisteGrupoADM(const std::string& ADiferenteDe) = 0;
};

class IAccessControl {
public:
    virtual ~IAccessControl() = default;
    virtual void UserManager(std::shared_ptr<IUserManager>& AUserManager) = 0;
    virtual void DicionarioPermissoes(std::shared_ptr<Vantrel::Core::IPermissionTree>& APermissionTree) = 0;
    virtual std::shared_ptr<Vantrel::Core::IUser> UsuarioLogado() = 0;
    virtual void GroupManager(std::shared_ptr<IGroupManager>& AGroupManager) = 0;
    // Stores the digest of the new password (blanks around it refused) and clears the forced change; false
    // when no user has that name.
    virtual bool AlterarSenha(const std::string& AUsuario, const std::string& ANovaSenha) = 0;
    virtual std::string CalcularHashUsuario(const std::shared_ptr<Vantrel::Core::IUser>& AUser) = 0;
    // Keyed digests of the security rows (the eight, three or three texts joined without separators).
    virtual std::string CalcularHashUsuario(const std::string& AUsuario, const std::string& AEmail,
                                            const std::string& AFone, const std::string& ASenha,
                                            const std::string& AGrupos, const std::string& ASituacao,
                                            const std::string& AProximoAcesso,
                                            const std::string& AAlterarSenha) = 0;
    virtual std::string CalcularHashGrupo(const std::string& AGrupo, const std::string& ANome,
                                          const std::string& AAdministrativo) = 0;
    virtual std::string CalcularHashPermissao(int AId, const std::string& AGrupo,
                                              const std::string& AItem) = 0;
    // Raises EPermissionDenied when the logged user lacks the permission.
    virtual void VerificarPermissao(const std::string& APermissao) = 0;
    virtual int QtdUsuariosLogados() = 0;
};

} // namespace Zuv::App

ZUV_DI_INTERFACE(Zuv::App::ILogManager, "uLogManager.ILogManager", "{2C6E9A41-5D7B-4F03-9E18-B4A2C7D3F560}")
ZUV_DI_INTERFACE(Zuv::App::IUserManager, "uUserManager.IUserManager",
                 "{8D3F1B72-6A9C-4E25-A7B4-0C5E2D8F9A13}")
ZUV_DI_INTERFACE(Zuv::App::IGroupManager, "uGroupManager.IGroupManager",
                 "{4A7C2E93-1B5D-4F68-8E0A-D6B3F9C1E274}")
ZUV_DI_INTERFACE(Zuv::App::IAccessControl, "uAccessControl.IAccessControl",
                 "{F1B8D4A6-2E7C-4935-B0D1-7A9E3C5F8B42}")
