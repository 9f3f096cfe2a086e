// The login procedure on the tests' database: one scenario per row of the table.
#include <functional>
#include "AccessTestSupport.h"
#include "DataService.Security.h"
#include "Migration.Execute.h"
#include "Platform.Rtl.Exceptions.h"
#include "UExcecoes.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

using namespace Zuv::App;

namespace {

// Takes the place of the login's windows. A call adds one short string to Calls, so a scenario can
// compare which windows the login asked for, in what order and with which arguments. Nothing is
// drawn and nobody has to click.
class TRecordingForms : public ILoginForms {
public:
    // While this is false the password window behaves as if the user had cancelled it, so a
    // scenario that wants the change accepted must set it before the login.
    bool AcceptPasswordChange = false;
    std::vector<std::string> Calls;
    bool AlterarSenha(const std::string& AUsuario) override {
        Calls.push_back("senha:" + AUsuario);
        return AcceptPasswordChange;
    }
    void AtualizarBanco(int ACurrent, int ATarget) override {
        Calls.push_back("migrar:" + std::to_string(ACurrent) + ">" + std::to_string(ATarget));
    }
    void MostrarFormAtualizacao() override { Calls.push_back("atualizar"); }
};

// One row of the table, filled by position: a field added in the middle shifts the values of the
// existing rows. The last four fields default to empty, and empty is an expectation too: a row
// that stops after Outcome asserts that no box, no window and no log row came out of the login.
struct RScenario {
    const char* Name;
    // Gets the recording forms as well as the fixture, because a scenario may have to choose the
    // password window's answer before the login starts.
    std::function<void(AppTest::TLoginFixture&, TRecordingForms&)> Arrange;
    const char* Usuario;
    const char* Senha;
    // "true", "false" or the class name of the exception raised.
    const char* Outcome;
    std::vector<std::string> Answers = {}; // yes/no answers, "S" or "N", in order
    std::vector<std::string> Shown = {};   // the titles or messages of the boxes shown, in order
    std::vector<std::string> FormCalls = {};
    std::vector<std::string> LogRows = {}; // "TIPO/SUBTIPO/HISTORICO"
};

// Makes these helpers public, so that Standard and the Arrange lambdas, which are not members, can
// call them. They receive the base class and cast it down; the cast holds because the object
// passed in is the running LoginTest.
class LoginTest : public AppTest::TLoginFixture {
public:
    using AppTest::TLoginFixture::AddGroup;
    using AppTest::TLoginFixture::AddUser;
    using AppTest::TLoginFixture::SetHost;
};

// Rethrows the stored exception to find its type. A platform exception gives its bare class name,
// which is what Outcome holds; a standard one gets the prefix "std: ", so it matches no row but
// shows its text in the failure. Anything else leaves this function as an exception.
std::string ClassOf(std::exception_ptr AError) {
    try {
        std::rethrow_exception(AError);
    } catch (const Platform::Rtl::Exception& e) {
        return e.ClassName();
    } catch (const std::exception& e) {
        return std::string("std: ") + e.what();
    }
}

// The ordinary case: one group and one user in it who can log in. Scenarios that need another
// status or a forced password change create the user themselves with the extra arguments.
void Standard(AppTest::TLoginFixture& f) {
    static_cast<LoginTest&>(f).AddGroup("FISCAL", "N");
    static_cast<LoginTest&>(f).AddUser("MARIA", "segredo", "FISCAL");
}

// Sets the version recorded in the database, which the login compares with the expected 58: the
// rows use 57 for an older database and 59 for a newer one.
void SetVersion(int AVersion) {
    GlobalConfig().Execute().updateCurrentVersion(AVersion);
}

// The boxes are compared by exact text, so accents, spacing and the single \r in the two version
// messages have to match the program's strings.
const std::string Changed = "Por motivos de segurança, é necessário que você altere a sua senha de acesso. "
                            "Deseja alterá-la agora?";
const std::string Older = "É necessário realizar uma atualização da base de dados.\rDeseja atualizar agora?";
const std::string Newer =
    "Você está utilizando uma versão desatualizada do sistema.\rDeseja atualizar agora?";

} // namespace

TEST_F(LoginTest, Scenarios) {
    const RScenario scenarios[] = {
        {"no users", [](auto&, auto&) {}, "MARIA", "segredo", "EInvalidUserOrPassword"},
        {"empty password", [](auto& f, auto&) { Standard(f); }, "MARIA", "", "EInvalidUserOrPassword"},
        {"unknown user", [](auto& f, auto&) { Standard(f); }, "JOSE", "segredo", "EInvalidUserOrPassword"},
        {"wrong password", [](auto& f, auto&) { Standard(f); }, "MARIA", "Segredo", "EInvalidUserOrPassword"},
        {"typed with blanks", [](auto& f, auto&) { Standard(f); }, "MARIA", " segredo",
         "EInvalidUserOrPassword"},
        {"stored with blanks stays valid",
         [](auto& f, auto&) {
             // The password is compared with its blanks: " segredo " opens the account stored that
             // way, while " segredo" fails against "segredo". The name is treated differently, as
             // " MARIA " in the next row still finds MARIA.
             static_cast<LoginTest&>(f).AddGroup("FISCAL", "N");
             static_cast<LoginTest&>(f).AddUser("MARIA", " segredo ", "FISCAL");
         },
         "MARIA",
         " segredo ",
         "true",
         {},
         {},
         {},
         {"LOGIN/OK/"}},
        {"name given with blanks",
         [](auto& f, auto&) { Standard(f); },
         " MARIA ",
         "segredo",
         "true",
         {},
         {},
         {},
         {"LOGIN/OK/"}},
        {"tampered user row",
         [](auto& f, auto&) {
             // The row must exist before the update can alter it. The direct SQL changes the
             // columns without going through the code that creates users, so the login ends in
             // EInvalidUserHash although the password is right.
             Standard(f);
             AppTest::Execute("update tb_acesso_usuarios set situacao = 'A', grupos = 'FISCAL|ADMIN'");
         },
         "MARIA", "segredo", "EInvalidUserHash"},
        {"tampered system user row",
         [](auto& f, auto&) {
             // A changed e-mail alone is enough to invalidate the row, and the system user gets no
             // exemption from the check.
             static_cast<LoginTest&>(f).AddUser("#SUPORTE", "suporte", "");
             AppTest::Execute("update tb_acesso_usuarios set email = 'outro@example'");
         },
         "#SUPORTE", "suporte", "EInvalidUserHash"},
        {"system user",
         [](auto& f, auto&) { static_cast<LoginTest&>(f).AddUser("#SUPORTE", "suporte", ""); },
         "#SUPORTE",
         "suporte",
         "true",
         {},
         {},
         {},
         {"LOGIN/OK/"}},
        {"system user without row", [](auto&, auto&) {}, "#MIGRATE", "x", "EInvalidUserOrPassword"},
        {"user without group",
         [](auto& f, auto&) { static_cast<LoginTest&>(f).AddUser("MARIA", "segredo", ""); }, "MARIA",
         "segredo", "EUserNotHaveGroup"},
        {"inactive user",
         [](auto& f, auto&) {
             static_cast<LoginTest&>(f).AddGroup("FISCAL", "N");
             static_cast<LoginTest&>(f).AddUser("MARIA", "segredo", "FISCAL", "I");
         },
         "MARIA", "segredo", "EInativeUser"},
        {"forced change declined",
         [](auto& f, auto&) {
             // The fifth argument "S" forces the password change. Answering no ends the login
             // after the question: the password window is not called and nothing is logged.
             static_cast<LoginTest&>(f).AddGroup("FISCAL", "N");
             static_cast<LoginTest&>(f).AddUser("MARIA", "segredo", "FISCAL", "A", "S");
         },
         "MARIA",
         "segredo",
         "ESenhaNaoAlterada",
         {"N"},
         {Changed}},
        {"forced change cancelled",
         [](auto& f, auto&) {
             // Here the question is accepted but the window returns false, which ends in the same
             // exception as declining; only the recorded "senha:MARIA" tells the two apart.
             static_cast<LoginTest&>(f).AddGroup("FISCAL", "N");
             static_cast<LoginTest&>(f).AddUser("MARIA", "segredo", "FISCAL", "A", "S");
         },
         "MARIA",
         "segredo",
         "ESenhaNaoAlterada",
         {"S"},
         {Changed},
         {"senha:MARIA"}},
        {"forced change made",
         [](auto& f, TRecordingForms& forms) {
             forms.AcceptPasswordChange = true;
             static_cast<LoginTest&>(f).AddGroup("FISCAL", "N");
             static_cast<LoginTest&>(f).AddUser("MARIA", "segredo", "FISCAL", "A", "S");
         },
         "MARIA",
         "segredo",
         "true",
         {"S"},
         {Changed},
         {"senha:MARIA"},
         {"LOGIN/OK/"}},
        {"version 57 local, yes",
         [](auto& f, auto&) {
             // Even an accepted migration returns false: the login hands 57 and 58 to the
             // migration window and writes no LOGIN/OK row.
             Standard(f);
             SetVersion(57);
         },
         "MARIA",
         "segredo",
         "false",
         {"S"},
         {Older},
         {"migrar:57>58"}},
        {"version 57 local, no",
         [](auto& f, auto&) {
             Standard(f);
             SetVersion(57);
         },
         "MARIA",
         "segredo",
         "false",
         {"N"},
         {Older}},
        {"version 57 remote",
         [](auto& f, auto&) {
             // With a host that is not local, the yes answer leads to a second box instead of the
             // migration, so FormCalls stays empty.
             Standard(f);
             SetVersion(57);
             static_cast<LoginTest&>(f).SetHost("servidor-da-prefeitura");
         },
         "MARIA",
         "segredo",
         "false",
         {"S"},
         {Older, "Só é possível atualizar a base de dados diretamente no servidor!"}},
        {"version 59",
         [](auto& f, auto&) {
             Standard(f);
             SetVersion(59);
         },
         "MARIA",
         "segredo",
         "false",
         {"S"},
         {Newer},
         {"atualizar"},
         {"LOGIN/VERSAO_DESATUALIZADA/Versão Atual do Banco: 59, Versão Esperada: 58"}},
        {"migration lock",
         [](auto& f, auto&) {
             // The version is old here too, yet no box is expected: the lock ends the login before
             // the update question is asked.
             Standard(f);
             SetVersion(57);
             GlobalConfig().Execute().updateIsUpdating(true);
         },
         "MARIA", "segredo", "EMigrationInProgress"},
        {"valid", [](auto& f, auto&) { Standard(f); }, "MARIA", "segredo", "true", {}, {}, {}, {"LOGIN/OK/"}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.Name);
        // The test framework has already called SetUp once and will call TearDown at the end.
        // Tearing down first and setting up again keeps the calls paired and gives each row a
        // fresh fixture.
        TearDown();
        SetUp();
        auto forms = std::make_shared<TRecordingForms>();
        // The test keeps its own pointer to the forms, to read Calls after the login.
        TUserManager::SetLoginForms(forms);
        s.Arrange(*this, *forms);
        // The answers are queued before the login because the boxes take them while RealizarLogin
        // is running.
        for (const auto& answer : s.Answers)
            Form()->PushAnswer(answer == "S");
        std::string outcome;
        try {
            // Return values and exceptions end up in one string, so a single column of the table
            // covers both.
            outcome = Users()->RealizarLogin(s.Usuario, s.Senha) ? "true" : "false";
        } catch (...) {
            outcome = ClassOf(std::current_exception());
        }
        EXPECT_EQ(outcome, s.Outcome);
        std::vector<std::string> shown;
        for (const auto& box : Form()->Shown())
            shown.push_back(box.Message);
        EXPECT_EQ(shown, s.Shown);
        EXPECT_EQ(forms->Calls, s.FormCalls);
        // The three columns are joined with slashes: LOGIN, OK and an empty text give "LOGIN/OK/",
        // hence the trailing slash in the table.
        std::vector<std::string> rows;
        for (const auto& row : AppTest::LogRows())
            rows.push_back(row.Tipo + "/" + row.Subtipo + "/" + row.Historico);
        EXPECT_EQ(rows, s.LogRows);
    }
}

// Fixes the moment at which the logged user changes: after the password is accepted, but before
// the group is checked.
TEST_F(LoginTest, ARefusedPasswordLeavesTheLoggedUserAndAFailedCheckKeepsTheRefusedOne) {
    Standard(*this);
    // JOSE has a valid password but no group, so his login passes the first check and fails at a
    // later one.
    AddUser("JOSE", "senha", "");
    ASSERT_TRUE(Users()->RealizarLogin("MARIA", "segredo"));
    EXPECT_THROW(Users()->RealizarLogin("MARIA", "errada"), EInvalidUserOrPassword);
    EXPECT_EQ(Users()->UsuarioLogado()->getUsuario(), "MARIA");
    EXPECT_THROW(Users()->RealizarLogin("JOSE", "senha"), EUserNotHaveGroup);
    EXPECT_EQ(Users()->UsuarioLogado()->getUsuario(), "JOSE");
    // The migration steps name their user without a login.
    Users()->SetUsuarioLogado("#MIGRATE");
    EXPECT_EQ(GlobalUsuarioLogado()->getUsuario(), "#MIGRATE");
    // No row, group or grant was created for #MIGRATE in this test; the permission comes from
    // being a system user.
    EXPECT_TRUE(Users()->UsuarioTemPermissao(Users()->UsuarioLogado(), "ACE_USU"));
}
