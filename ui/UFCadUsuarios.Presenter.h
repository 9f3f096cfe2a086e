// The rules of the user register, free of widgets: the list hidden from ordinary users, the checks before a
// save, the fields into the user row (password digest, groups joined by "|", the row digest) and back, and
// the refusal to delete the logged user. The Qt form (UFCadUsuarios) only shows and forwards.
#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Model {
class TUsuario;
}
namespace Zuv::App {
class IAccessControl;
}

namespace Zuv::Ui {

// What the user register's fields hold.
struct RUsuarioCampos {
    std::string Usuario;
    std::string Nome;
    std::string Senha1, Senha2;
    std::string Email;
    std::string Telefone;            // as shown; the row keeps its digits
    std::string Situacao;            // "A" or "I"
    std::vector<std::string> Grupos; // the ticked group codes, in list order
    std::string ProximoAcesso;       // "S" or "N"
    std::string AlterarSenha;        // "S" or "N"
};

enum class TCampoUsuario { Nenhum, Usuario, Nome, Senha1 };

// The outcome of the checks: the messages in the order shown, the field that takes the focus and whether the
// password fields are emptied.
struct RValidacaoUsuario {
    bool Ok = true;
    std::vector<std::pair<Vantrel::Core::TMsgDlgType, std::string>> Mensagens;
    TCampoUsuario Foco = TCampoUsuario::Nenhum;
    bool LimparSenhas = false;
};

class TCadUsuariosPresenter {
public:
    // Null: the global access control.
    explicit TCadUsuariosPresenter(std::shared_ptr<Zuv::App::IAccessControl> AAccessControl = nullptr);

    // The list's fixed condition: ordinary users do not see the system users ("#...").
    static std::string SentencaWhere(bool AUsuarioLogadoSistema);
    // The checks of "Salvar", in order; ATemSenha: the row being edited holds a password already.
    static RValidacaoUsuario Validar(const RUsuarioCampos& ACampos, bool ATemSenha,
                                     bool AUsuarioLogadoSistema);
    // Before the save: a password set for another user must be changed at that user's next login.
    static void AntesDeGravar(RUsuarioCampos& ACampos, const std::string& AUsuarioLogado);
    // The fields into the row: the password digest of the text as typed (only when typed and confirmed), the
    // telephone's digits, the e-mail trimmed, the groups joined by "|", the row digest over the eight fields.
    void PreencherObjeto(const RUsuarioCampos& ACampos, Zuv::Model::TUsuario& AUsuario) const;
    // The row into the fields (the password fields empty).
    static RUsuarioCampos PreencherCampos(const Zuv::Model::TUsuario& AUsuario);
    static std::string JuntarGrupos(const std::vector<std::string>& AGrupos);
    // The parts of GRUPOS split at "|", blanks at the start of a part ignored.
    static std::set<std::string> SepararGrupos(const std::string& AGrupos);
    // The warning that keeps the logged user from being deleted; nothing for anyone else.
    static std::optional<std::string> BloqueioExclusao(const std::string& AUsuario, const std::string& ANome,
                                                       const std::string& AUsuarioLogado);

private:
    std::shared_ptr<Zuv::App::IAccessControl> FAccessControl;
};

} // namespace Zuv::Ui
