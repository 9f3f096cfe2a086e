// The access screens' rules without a display or a database: the user register's checks, the groups text, the
// list's fixed condition and the refusal to delete the logged user.
#include <gtest/gtest.h>
#include "UFCadUsuarios.Presenter.h"

using namespace Zuv::Ui;
using Vantrel::Core::TMsgDlgType;

// Each row goes through the static Validar, which needs no window and no connection, and the row's
// name is printed with any check that fails.
TEST(CadUsuariosRegras, TheChecksBeforeASaveInTheirOrder) {
    struct RCase {
        const char* Nome;
        const char* Usuario;
        const char* Senha1;
        const char* Senha2;
        // TemSenha says that the user already has a stored password, which makes two empty
        // password fields acceptable. Sistema lifts the ban on # in the name.
        bool TemSenha, Sistema;
        bool Ok;
        std::vector<std::string> Mensagens;
        TCampoUsuario Foco;
        bool Limpa;
    };
    // The texts are compared whole, accents included, so a new wording in the presenter must be
    // repeated here.
    const std::string hash = "O caractere # não é permitido no nome do usuário!";
    const std::string sem = "É necessário informar uma senha para o usuário!";
    const std::string difere = "As senhas não conferem!";
    // The rows also fix how faults combine: a # in the name does not stop the password check, so
    // "#ANA" without a password gives both messages, and the focus goes to the password, the later
    // fault. The password fields are cleared only when they differ, and one field left empty
    // counts as differing.
    const RCase cases[] = {
        {"new user, password confirmed",
         "ANA",
         "x",
         "x",
         false,
         false,
         true,
         {},
         TCampoUsuario::Nenhum,
         false},
        {"edited user keeps the stored password",
         "ANA",
         "",
         "",
         true,
         false,
         true,
         {},
         TCampoUsuario::Nenhum,
         false},
        {"new user without a password",
         "ANA",
         "",
         "",
         false,
         false,
         false,
         {sem},
         TCampoUsuario::Senha1,
         false},
        {"passwords that differ", "ANA", "x", "y", true, false, false, {difere}, TCampoUsuario::Senha1, true},
        {"one field typed", "ANA", "x", "", true, false, false, {difere}, TCampoUsuario::Senha1, true},
        {"# from an ordinary user",
         "#ANA",
         "x",
         "x",
         false,
         false,
         false,
         {hash},
         TCampoUsuario::Usuario,
         false},
        {"# and no password: both messages",
         "#ANA",
         "",
         "",
         false,
         false,
         false,
         {hash, sem},
         TCampoUsuario::Senha1,
         false},
        {"# from a system user", "#SUPORTE", "x", "x", false, true, true, {}, TCampoUsuario::Nenhum, false},
    };
    for (const auto& c : cases) {
        RUsuarioCampos campos;
        campos.Usuario = c.Usuario;
        campos.Senha1 = c.Senha1;
        campos.Senha2 = c.Senha2;
        const auto r = TCadUsuariosPresenter::Validar(campos, c.TemSenha, c.Sistema);
        EXPECT_EQ(r.Ok, c.Ok) << c.Nome;
        std::vector<std::string> messages;
        // Only the second part of each pair, the text, is compared, and comparing the vectors
        // checks order and number too.
        for (const auto& m : r.Mensagens)
            messages.push_back(m.second);
        EXPECT_EQ(messages, c.Mensagens) << c.Nome;
        EXPECT_EQ(r.Foco, c.Foco) << c.Nome;
        EXPECT_EQ(r.LimparSenhas, c.Limpa) << c.Nome;
    }
}

TEST(CadUsuariosRegras, GroupsListConditionAndTheLoggedUser) {
    EXPECT_EQ(TCadUsuariosPresenter::JuntarGrupos({"CAIXA", "FISCAL"}), "CAIXA|FISCAL");
    EXPECT_EQ(TCadUsuariosPresenter::JuntarGrupos({}), "");
    // Splitting trims the spaces around a name and drops empty pieces, so the double bar adds no
    // group.
    EXPECT_EQ(TCadUsuariosPresenter::SepararGrupos("CAIXA| FISCAL||  ADMIN"),
              (std::set<std::string>{"CAIXA", "FISCAL", "ADMIN"}));
    EXPECT_TRUE(TCadUsuariosPresenter::SepararGrupos("").empty());
    // The condition hides names that start with #: "ANA" stays in the list and "#SUPORTE" does
    // not. With true there is no condition, and both are listed.
    EXPECT_EQ(TCadUsuariosPresenter::SentencaWhere(false), "(substring(usuario from 1 for 1) <> '#')");
    EXPECT_EQ(TCadUsuariosPresenter::SentencaWhere(true), "");
    // A password set for another user forces its change; one's own, or none typed, does not.
    struct RCase {
        const char* Usuario;
        const char* Senha;
        const char* Logado;
        const char* Proximo;
    };
    // The three rows are another user's new password, one's own, and another user's record with no
    // password typed.
    for (const auto& c :
         {RCase{"RUI", "x", "ANA", "S"}, RCase{"ANA", "x", "ANA", "N"}, RCase{"RUI", "", "ANA", "N"}}) {
        RUsuarioCampos campos;
        campos.Usuario = c.Usuario;
        campos.Senha1 = campos.Senha2 = c.Senha;
        // Starting from "N" shows that an "S" can only come from AntesDeGravar, which changes the
        // fields in place.
        campos.ProximoAcesso = "N";
        TCadUsuariosPresenter::AntesDeGravar(campos, c.Logado);
        EXPECT_EQ(campos.ProximoAcesso, c.Proximo) << c.Usuario << "/" << c.Senha;
    }
    // The result counts as true when the deletion is refused: ANA may delete RUI but not herself.
    EXPECT_FALSE(TCadUsuariosPresenter::BloqueioExclusao("RUI", "RUI SILVA", "ANA"));
    EXPECT_TRUE(TCadUsuariosPresenter::BloqueioExclusao("ANA", "ANA SOUZA", "ANA"));
}
