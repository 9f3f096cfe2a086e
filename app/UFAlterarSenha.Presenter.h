// The password-change dialog's rules: the checks in their order and the change through the access control.
#pragma once
#include <string>

namespace Zuv::App {

enum class TCampoSenha { ed_senha_atual, ed_senha1, ed_senha2 };

class IAlterarSenhaView {
public:
    virtual ~IAlterarSenhaView() = default;
    virtual void SetUsuario(const std::string& ANome) = 0;
    virtual std::string Texto(TCampoSenha ACampo) const = 0;
    virtual void SetTexto(TCampoSenha ACampo, const std::string& ATexto) = 0;
    virtual void Focar(TCampoSenha ACampo) = 0;
    // Closes the dialog with OK.
    virtual void FecharOk() = 0;
};

class TAlterarSenhaPresenter {
public:
    explicit TAlterarSenhaPresenter(IAlterarSenhaView& AView) : FView(AView) {}

    // The logged user's name in the label, the focus in the current password.
    void Mostrar();
    // The checks and the change; the current password is compared with the digest loaded at login.
    void Alterar();
    // Enter: current -> new -> confirmation -> "Alterar".
    void EnterNoCampo(TCampoSenha ACampo);

private:
    IAlterarSenhaView& FView;
};

} // namespace Zuv::App
