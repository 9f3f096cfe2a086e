// A fixture over the tests' database with empty security and log tables at schema version 58.
#include "AccessTestSupport.h"

#include "Entidades.Security.h"
#include "Migration.Execute.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Di.Container.h"
#include "UArquivoINI.h"
#include "uAccessControl.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

namespace AppTest {

// PrepareShell comes first because the deletes and the configuration updates need the tables and
// the global configuration it makes.
void TLoginFixture::SetUp() {
    PrepareShell();
    for (const char* table : {"tb_acesso_permissoes", "tb_acesso_usuarios", "tb_acesso_grupos", "log_geral"})
        Execute(std::string("delete from ") + table);
    Zuv::App::GlobalConfig().Execute().updateCurrentVersion(58);
    Zuv::App::GlobalConfig().Execute().updateIsUpdating(false);
    // Tests can change the host in the settings file through SetHost, so it is put back both here
    // and in TearDown.
    SetHost(Platform::Db::Testing::FirebirdServerSettings().Host);
    // The fixture and TDialogUtils share this one form, so a test reaches through Form() the same
    // object the dialogs use.
    FForm = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(FForm);
    Zuv::App::TUserManager::SetLoginForms(nullptr);
}

// The dialog form and login forms are process-wide settings; clearing them keeps one test's
// objects from being used by the next.
void TLoginFixture::TearDown() {
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
    Zuv::App::TUserManager::SetLoginForms(nullptr);
    SetHost(Platform::Db::Testing::FirebirdServerSettings().Host);
    // The database as the environment made it, for the tests that start from there.
    Zuv::App::GlobalConfig().Execute().updateCurrentVersion(0);
    Zuv::App::GlobalConfig().Execute().updateIsUpdating(false);
}

std::shared_ptr<Zuv::App::IUserManager> TLoginFixture::Users() {
    std::shared_ptr<Zuv::App::IUserManager> users;
    Zuv::App::GlobalAccessControl()->UserManager(users);
    return users;
}

// The digest is computed from the same three values that are stored. AddGroup("ADM", "S") stores
// the name "Grupo ADM", and that full name goes into the digest, not the bare code.
void TLoginFixture::AddGroup(const std::string& AGrupo, const std::string& AAdministrativo) {
    auto group = std::make_shared<Zuv::Model::TGrupo>();
    group->SetGrupo(AGrupo);
    group->SetNome("Grupo " + AGrupo);
    group->SetAdministrativo(AAdministrativo);
    group->SetHash(
        Zuv::App::GlobalAccessControl()->CalcularHashGrupo(group->Grupo(), group->Nome(), AAdministrativo));
    auto dao = Zuv::App::GlobalConfig().GenericDAO<Zuv::Model::TGrupo>();
    dao->Save(group);
}

// Name and e-mail are derived from AUsuario: "ana" gets "Nome de ana". Each user added here has
// AlterarSenha set to "S".
void TLoginFixture::AddUser(const std::string& AUsuario, const std::string& ASenha,
                            const std::string& AGrupos, const std::string& ASituacao,
                            const std::string& AProximoAcesso) {
    auto user = std::make_shared<Zuv::Model::TUsuario>();
    user->SetUsuario(AUsuario);
    user->SetNome("Nome de " + AUsuario);
    user->SetEmail(AUsuario + "@prefeitura.example");
    user->SetSenha(Zuv::App::TAccessControl::HashSenha(ASenha));
    user->SetGrupos(AGrupos);
    user->SetSituacao(ASituacao);
    user->SetProximoAcesso(AProximoAcesso);
    user->SetAlterarSenha("S");
    // Computed from the filled object, so it stays after the setters; a field set later could
    // leave the row with a digest that doesn't match it.
    user->SetHash(Zuv::App::GlobalAccessControl()->CalcularHashUsuario(user));
    auto dao = Zuv::App::GlobalConfig().GenericDAO<Zuv::Model::TUsuario>();
    dao->Save(user);
}

// ASql must return at least one row, as "select count(*)" does: the first field is read without an
// Eof test.
int TLoginFixture::Scalar(const std::string& ASql) {
    auto connection = ConnectDatabase();
    auto query = connection->CreateQuery();
    query->SetSQLText(ASql);
    query->Open();
    return query->Fields()[0].AsInteger();
}

std::string TLoginFixture::Text(const std::string& ASql) {
    auto connection = ConnectDatabase();
    auto query = connection->CreateQuery();
    query->SetSQLText(ASql);
    query->Open();
    return query->Eof() ? std::string("<none>") : query->Fields()[0].AsString();
}

// Assigns only HostName; the other settings are saved as the constructor of TArquivoINI left them.
void TLoginFixture::SetHost(const std::string& AHost) {
    Zuv::App::TArquivoINI ini;
    ini.HostName = AHost;
    ini.Salvar();
}

} // namespace AppTest
