// The access control: permission checks, the password change and the digests of the security rows.
#pragma once
#include <memory>
#include <string>
#include "Platform.Di.Types.h"
#include "uShellInterfaces.h"

namespace Zuv::App {

// Keeps no state: the user manager, the group manager and the permission tree are resolved on every call.
// The digests are a stored format shared by every station and by the migration steps: the fields joined in a
// fixed order without separators, as Windows-1252 bytes, with the installation's private key appended, as
// 32 lower-case hexadecimal digits of MD5.
class TAccessControl : public IAccessControl {
public:
    void UserManager(std::shared_ptr<IUserManager>& AUserManager) override;
    void GroupManager(std::shared_ptr<IGroupManager>& AGroupManager) override;
    void DicionarioPermissoes(std::shared_ptr<Vantrel::Core::IPermissionTree>& APermissionTree) override;
    std::shared_ptr<Vantrel::Core::IUser> UsuarioLogado() override;
    void VerificarPermissao(const std::string& APermissao) override;
    bool AlterarSenha(const std::string& AUsuario, const std::string& ANovaSenha) override;
    std::string CalcularHashUsuario(const std::shared_ptr<Vantrel::Core::IUser>& AUser) override;
    std::string CalcularHashUsuario(const std::string& AUsuario, const std::string& AEmail,
                                    const std::string& AFone, const std::string& ASenha,
                                    const std::string& AGrupos, const std::string& ASituacao,
                                    const std::string& AProximoAcesso,
                                    const std::string& AAlterarSenha) override;
    std::string CalcularHashGrupo(const std::string& AGrupo, const std::string& ANome,
                                  const std::string& AAdministrativo) override;
    std::string CalcularHashPermissao(int AId, const std::string& AGrupo, const std::string& AItem) override;
    int QtdUsuariosLogados() override { return 0; }

    // The password digest (SENHA): MD5 of the Windows-1252 bytes of the text, no key.
    static std::string HashSenha(const std::string& ASenha);
    // Compares two digests in time independent of where they differ.
    static bool DigestsIguais(const std::string& A, const std::string& B);
    // The warning for a new user name or password that begins or ends with a blank (or, for a name, holds a
    // control character); empty when it is sound.
    static std::string ValidarNovoUsuario(const std::string& AUsuario);
    static std::string ValidarNovaSenha(const std::string& ASenha);
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TAccessControl, "uAccessControl.TAccessControl")
