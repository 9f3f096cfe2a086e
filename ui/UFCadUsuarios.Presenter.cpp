// The rules of the user register, free of widgets: the list, the checks, the user row both ways.
#include "UFCadUsuarios.Presenter.h"
#include "Entidades.Security.h"
#include "Platform.Rtl.Text.h"
#include "UStringUtils.h"
#include "uAccessControl.h"
#include "uGlobalConfig.h"

namespace Zuv::Ui {

using Vantrel::Core::TMsgDlgType;

// Holds the user register's decisions apart from the form: who is listed, what blocks a save or a
// deletion, and how fields and row convert into each other. For a save, Validar() judges the typed
// fields, AntesDeGravar() may adjust them, and PreencherObjeto() writes them to the row and
// computes its digest. The group list is kept in the row as one string, which JuntarGrupos()
// builds and SepararGrupos() takes apart. Only PreencherObjeto() needs the access control; the
// other operations are static.
TCadUsuariosPresenter::TCadUsuariosPresenter(std::shared_ptr<Zuv::App::IAccessControl> AAccessControl)
    : FAccessControl(std::move(AAccessControl)) {}

std::string TCadUsuariosPresenter::SentencaWhere(bool AUsuarioLogadoSistema) {
    // An empty condition leaves the list unrestricted. With the other one, "#X" is hidden and
    // "MARIA" is shown.
    return AUsuarioLogadoSistema ? std::string() : "(substring(usuario from 1 for 1) <> '#')";
}

RValidacaoUsuario TCadUsuariosPresenter::Validar(const RUsuarioCampos& ACampos, bool ATemSenha,
                                                 bool AUsuarioLogadoSistema) {
    RValidacaoUsuario r;
    // The character is refused at any position, so "A#B" fails too, although the list hides only
    // names that begin with it.
    if (!AUsuarioLogadoSistema && ACampos.Usuario.find('#') != std::string::npos) {
        r.Ok = false;
        r.Mensagens.emplace_back(TMsgDlgType::mtError, "O caractere # não é permitido no nome do usuário!");
        r.Foco = TCampoUsuario::Usuario;
        // The password checks below still run and may add their own message.
    }
    // Two empty fields mean "keep the current password", which is acceptable only if the row has
    // one.
    if (ACampos.Senha1.empty() && ACampos.Senha2.empty()) {
        if (!ATemSenha) {
            r.Ok = false;
            r.Mensagens.emplace_back(TMsgDlgType::mtInformation,
                                     "É necessário informar uma senha para o usuário!");
            r.Foco = TCampoUsuario::Senha1;
        }
    } else if (ACampos.Senha1 != ACampos.Senha2) {
        // One field filled and the other empty also ends here, since the two texts differ.
        r.Ok = false;
        r.Mensagens.emplace_back(TMsgDlgType::mtError, "As senhas não conferem!");
        // Overrides a focus set by the name check: with both errors, both messages are kept but
        // the password field gets the focus.
        r.Foco = TCampoUsuario::Senha1;
        r.LimparSenhas = true;
    }
    return r;
}

void TCadUsuariosPresenter::AntesDeGravar(RUsuarioCampos& ACampos, const std::string& AUsuarioLogado) {
    if (ACampos.Senha1.empty() && ACampos.Senha2.empty())
        return;
    // If ANA sets a password for BIA, BIA's option becomes "S"; if ANA changes her own, the option
    // stays as chosen.
    if (ACampos.Usuario != AUsuarioLogado)
        ACampos.ProximoAcesso = "S";
}

// The bar goes before each code but the first: "ADM" and "FISCAL" give "ADM|FISCAL", and an empty
// list gives an empty string.
std::string TCadUsuariosPresenter::JuntarGrupos(const std::vector<std::string>& AGrupos) {
    std::string text;
    for (const auto& g : AGrupos)
        text += (text.empty() ? "" : "|") + g;
    return text;
}

// "ADM| FISCAL||ADM" gives ADM and FISCAL: the leading blank and the empty part are dropped, and
// the set removes the repeated code. Blanks at the end of a part are kept.
std::set<std::string> TCadUsuariosPresenter::SepararGrupos(const std::string& AGrupos) {
    std::set<std::string> grupos;
    std::string::size_type start = 0;
    // Equality is allowed for a bar at the end: in "ADM|" the last start is 4, the size itself,
    // where substr() still returns an empty string.
    while (start <= AGrupos.size()) {
        const auto bar = AGrupos.find('|', start);
        std::string part = AGrupos.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const auto b = part.find_first_not_of(' ');
        part = b == std::string::npos ? std::string() : part.substr(b);
        if (!part.empty())
            grupos.insert(part);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return grupos;
}

void TCadUsuariosPresenter::PreencherObjeto(const RUsuarioCampos& ACampos,
                                            Zuv::Model::TUsuario& AUsuario) const {
    auto access = FAccessControl ? FAccessControl : Zuv::App::GlobalAccessControl();
    AUsuario.SetUsuario(ACampos.Usuario);
    AUsuario.SetNome(ACampos.Nome);
    AUsuario.SetEmail(Platform::Rtl::Trim(ACampos.Email));
    AUsuario.SetFone(Zuv::App::TStringUtils::getOnlyNumbers(ACampos.Telefone));
    // The register keeps the digest of the password as typed, blanks included (the login digests it so).
    if (!ACampos.Senha1.empty() && ACampos.Senha1 == ACampos.Senha2)
        AUsuario.SetSenha(Zuv::App::TAccessControl::HashSenha(ACampos.Senha1));
    AUsuario.SetSituacao(ACampos.Situacao);
    AUsuario.SetGrupos(JuntarGrupos(ACampos.Grupos));
    AUsuario.SetProximoAcesso(ACampos.ProximoAcesso);
    AUsuario.SetAlterarSenha(ACampos.AlterarSenha);
    // Must follow all the setters, because it reads the row back. It therefore covers the trimmed
    // e-mail, the bare digits of the telephone and, when no password was typed, the digest the row
    // already had.
    AUsuario.SetHash(access->CalcularHashUsuario(AUsuario.Usuario(), AUsuario.Email(), AUsuario.Fone(),
                                                 AUsuario.Senha(), AUsuario.Grupos(), AUsuario.Situacao(),
                                                 AUsuario.ProximoAcesso(), AUsuario.AlterarSenha()));
}

RUsuarioCampos TCadUsuariosPresenter::PreencherCampos(const Zuv::Model::TUsuario& AUsuario) {
    RUsuarioCampos c;
    c.Usuario = AUsuario.Usuario();
    c.Nome = AUsuario.Nome();
    c.Email = AUsuario.Email();
    c.Telefone = AUsuario.Fone();
    c.Situacao = AUsuario.Situacao();
    // Coming out of a set, the codes are sorted and free of duplicates, whatever their order in
    // the row.
    for (const auto& g : SepararGrupos(AUsuario.Grupos()))
        c.Grupos.push_back(g);
    c.ProximoAcesso = AUsuario.ProximoAcesso();
    c.AlterarSenha = AUsuario.AlterarSenha();
    return c;
}

std::optional<std::string> TCadUsuariosPresenter::BloqueioExclusao(const std::string& AUsuario,
                                                                   const std::string& ANome,
                                                                   const std::string& AUsuarioLogado) {
    // The test for empty keeps a row without a user name from matching an empty logged name.
    if (AUsuario.empty() || AUsuario != AUsuarioLogado)
        return std::nullopt;
    return "O usuário \"" + ANome +
           "\"não pode ser excluído, pois ele está sendo usado no momento. Para apagá-lo, entre com outro "
           "usuário "
           "que tenha privilégios administrativos.";
}

} // namespace Zuv::Ui
