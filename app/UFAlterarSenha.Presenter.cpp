// The password-change dialog's rules: the checks in their order and the change through the access control.
#include "UFAlterarSenha.Presenter.h"

#include "Platform.Rtl.Text.h"
#include "UDialogUtils.h"
#include "uAccessControl.h"
#include "uGlobalConfig.h"

namespace Zuv::App {

using Vantrel::Core::TMsgDlgType;

// Checks a password change step by step and stops at the first failed check, with a warning and
// the focus on the field to correct. Mostrar prepares the view, EnterNoCampo moves through the
// fields and ends in Alterar, and Alterar reads the three texts once and hands the new password to
// the access control only after all checks pass. No state is kept here besides the view reference.
void TAlterarSenhaPresenter::Mostrar() {
    const auto user = GlobalUsuarioLogado();
    FView.SetUsuario(user ? user->getUsuario() : std::string());
    FView.Focar(TCampoSenha::ed_senha_atual);
}

void TAlterarSenhaPresenter::Alterar() {
    const std::string atual = FView.Texto(TCampoSenha::ed_senha_atual);
    const std::string nova = FView.Texto(TCampoSenha::ed_senha1);
    const std::string confirmacao = FView.Texto(TCampoSenha::ed_senha2);
    // Returns void, so each failed check can show its warning, move the focus and leave Alterar in
    // a single return statement.
    auto warn = [this](const char* AMessage, TCampoSenha AFoco) {
        TDialogUtils::ShowMessage(AMessage, TMsgDlgType::mtWarning);
        FView.Focar(AFoco);
    };
    if (Platform::Rtl::Trim(atual).empty())
        return warn("Informe a senha atual!", TCampoSenha::ed_senha_atual);
    if (Platform::Rtl::Trim(nova).empty())
        return warn("Informe a nova senha!", TCampoSenha::ed_senha1);
    if (nova != confirmacao)
        return warn("As senhas não conferem!", TCampoSenha::ed_senha2);
    const auto user = GlobalUsuarioLogado();
    // The null test comes first, so getSenha is not reached without a logged user; that case gives
    // the same warning as a wrong password.
    if (!user || !TAccessControl::DigestsIguais(TAccessControl::HashSenha(Platform::Rtl::Trim(atual)),
                                                user->getSenha()))
        return warn("Senha atual não confere!", TCampoSenha::ed_senha_atual);
    if (atual == nova) {
        FView.SetTexto(TCampoSenha::ed_senha1, "");
        FView.SetTexto(TCampoSenha::ed_senha2, "");
        return warn("Por motivos de segurança, a nova senha deve ser diferente da atual!",
                    TCampoSenha::ed_senha1);
    }
    // user is known to be non-null here, because the digest check above has already returned
    // otherwise. On failure the dialog stays open with its texts.
    if (GlobalAccessControl()->AlterarSenha(user->getUsuario(), nova)) {
        TDialogUtils::ShowMessage("Senha alterada com sucesso!", TMsgDlgType::mtInformation);
        FView.FecharOk();
    } else {
        TDialogUtils::ShowMessage("Erro ao alterar senha!", TMsgDlgType::mtInformation);
    }
}

void TAlterarSenhaPresenter::EnterNoCampo(TCampoSenha ACampo) {
    switch (ACampo) {
    case TCampoSenha::ed_senha_atual:
        FView.Focar(TCampoSenha::ed_senha1);
        break;
    case TCampoSenha::ed_senha1:
        FView.Focar(TCampoSenha::ed_senha2);
        break;
    case TCampoSenha::ed_senha2:
        Alterar();
        break;
    }
}

} // namespace Zuv::App
