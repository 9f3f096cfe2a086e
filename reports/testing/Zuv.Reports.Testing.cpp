// Test support of the reports: the desktop over a migrated database, logins and the shown reports.
#include "Zuv.Reports.Testing.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <mutex>
#include "DataService.Security.h"
#include "DataService.Interfaces.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Testing.h"
#include "Platform.Report.Fonts.h"
#include "Platform.Report.Show.h"
#include "Platform.Rtl.Files.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Migrations.Testing.h"
#include "uAccessControl.h"
#include "uApplicationController.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"
#include "uInstallationSettings.h"
#include "Vantrel.Persistence.DataService.h"

namespace Zuv::Reports::Testing {

namespace {

using Platform::Db::Testing::TTempFolder;

// The registers subsystem brings the parameters service; until then the tests read the row with the generic
// data service of its entity, as that service does.
class TParametroServiceTeste : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TParametro>,
                               public Zuv::Model::IParametroService {
public:
    // Returns the first row that FindAll yields, or null when the table is empty. With several
    // rows the others are ignored.
    std::shared_ptr<Zuv::Model::TParametro> getParametroFromDB() override {
        const auto rows = FindAll();
        if (rows.empty())
            return nullptr;
        return rows.front();
    }
};

// The two folders are held by pointer because they stay null until PrepareDesktop creates them.
// Params is filled there too and read by ConnectDatabase.
struct RState {
    std::unique_ptr<TTempFolder> App, Data;
    Platform::Db::TConnectionParams Params;
};

// A function-local static is built on first use, even with several threads calling, and is
// destroyed at process exit, so the folders' owners last for the whole run.
RState& State() {
    static RState state;
    return state;
}

} // namespace

void PrepareDesktop() {
    static std::once_flag once;
    // If a step inside throws, the flag stays unset and the next call runs the whole block again.
    // Once it has succeeded, later calls skip straight to the Connect at the end.
    std::call_once(once, [] {
        auto& state = State();
        // The tests write to a copy made from this template, so the template itself stays as
        // migrated.
        const std::filesystem::path source = Zuv::Migrations::Testing::TemplateFile(58);
        const auto server = Platform::Db::Testing::FirebirdServerSettings();
        state.App = std::make_unique<TTempFolder>("zuv-reports-app");
        // The server's Database setting serves here as the parent directory of the data folder,
        // not as the name of a database file.
        state.Data = std::make_unique<TTempFolder>(std::filesystem::path(server.Database), "zuv-reports-db");
        std::filesystem::permissions(state.Data->Path(), std::filesystem::perms::all);
        const std::filesystem::path database = state.Data->Path() / "zuv.fdb";
        std::filesystem::copy_file(source, database);
        std::filesystem::permissions(
            database, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                          std::filesystem::perms::others_read | std::filesystem::perms::others_write);
        // The trailing slash is required: the settings file name is appended below by plain
        // concatenation.
        const std::string app = state.App->Path().string() + "/";
        Zuv::App::TFuncoesPath::SetPastaAplicacao(app);
        // The digests of the migrated rows were made with the migration harness's key.
        Platform::Rtl::WriteFileBytes(
            app + Zuv::App::TInstallationSettings::FileName,
            std::string("[Instalacao]\r\nChavePrivada=") + Zuv::Migrations::Testing::TestPrivateKey +
                "\r\nSenhaSuporteBase=" + Vantrel::Core::TEncryptionUtils::GerarCodigoHexadecimal(12) +
                "\r\nSenhaPadraoBanco=" + server.Password + "\r\n",
            0600);
        // Reload takes no path, so the application folder must be set and the settings file
        // written before it runs.
        Zuv::App::TInstallationSettings::Reload();
        Zuv::App::TArquivoINI ini;
        ini.HostName = server.Host;
        // The ini receives only the folder, again with its closing slash; the file name "zuv.fdb"
        // chosen for the copy is not passed here.
        ini.Folder = state.Data->Path().string() + "/";
        ini.Port = server.Port;
        ini.User = server.User;
        ini.Password = server.Password;
        ini.Salvar();
        // These parameters point at the same copy as the ini, but name the complete file. Keep
        // both in step, or the statements run by Exec would reach another database than the
        // program does.
        state.Params.SetValue("DriverID", "FB");
        state.Params.SetValue("Server", server.Host);
        state.Params.SetValue("Port", std::to_string(server.Port));
        state.Params.SetValue("Database", database.string());
        state.Params.SetValue("User_Name", server.User);
        state.Params.SetValue("Password", server.Password);
        state.Params.SetValue("CharacterSet", "WIN1252");

        Zuv::App::RegisterApplicationController();
        Zuv::App::RegisterProgramClasses();
        Vantrel::Core::TEncryptionUtils::SetSettings(Zuv::App::TInstallationSettings::Instance());
        Zuv::App::TApplicationController controller;
        controller.RegisterTypes();
        controller.RegisterDataServices();
        if (!Platform::Di::GlobalContainer().IsRegistered<Zuv::Model::IParametroService>())
            Platform::Di::GlobalContainer().RegisterFactory<Zuv::Model::IParametroService>(
                [] { return std::make_shared<TParametroServiceTeste>(); });
        // The connection is opened first because the configuration and the structure check below
        // are handed none.
        Zuv::App::GlobalDBConnection()->Connect();
        Zuv::App::GlobalConfig();
        Zuv::App::TDatabaseUtils::VerificarEstrutura();
        Platform::Report::EnsureGuiApplication();
    });
    // This runs on every call, outside the once-only block, so a thread that arrives after the
    // setup still gets its connection opened.
    Zuv::App::GlobalDBConnection()->Connect();
}

// PrepareDesktop must have run before this, since Params is empty until then. Each call opens
// another connection, which lasts as long as the caller keeps the pointer.
std::shared_ptr<Platform::Db::IDBConnection> ConnectDatabase() {
    auto connection = Platform::Db::CreateConnection(State().Params);
    connection->Connect();
    return connection;
}

void Exec(const std::string& ASql, const std::vector<Platform::Rtl::TValue>& AParams) {
    auto connection = ConnectDatabase();
    Zuv::Migrations::Testing::Exec(*connection, ASql, AParams);
}

// The group name takes at most ten characters of the user name: "FISCALIZACAO" gives "G_FISCALIZA"
// plus "C". Users who share their first ten characters therefore share a group, and the later
// login replaces its permissions.
void LoginAs(const std::string& AUsuario, const std::vector<std::string>& APermissoes) {
    const std::string grupo = "G_" + AUsuario.substr(0, 10);
    // Rows of an earlier login are removed first, permissions and user before the group they name.
    // This lets the same user log in again with a different set of keys without the old ones
    // remaining.
    Exec("delete from tb_acesso_permissoes where grupo = :grupo", {Platform::Rtl::TValue(grupo)});
    Exec("delete from tb_acesso_usuarios where usuario = :usuario", {Platform::Rtl::TValue(AUsuario)});
    Exec("delete from tb_acesso_grupos where grupo = :grupo", {Platform::Rtl::TValue(grupo)});
    auto access = Zuv::App::GlobalAccessControl();
    auto group = std::make_shared<Zuv::Model::TGrupo>();
    group->SetGrupo(grupo);
    group->SetNome("Grupo " + grupo);
    group->SetAdministrativo("N");
    // The hash covers the name, description and "N" flag set just above, so a change to any of
    // them must come before this line.
    group->SetHash(access->CalcularHashGrupo(group->Grupo(), group->Nome(), "N"));
    Zuv::App::GlobalConfig().GenericDAO<Zuv::Model::TGrupo>()->Save(group);
    auto user = std::make_shared<Zuv::Model::TUsuario>();
    user->SetUsuario(AUsuario);
    user->SetNome("Nome de " + AUsuario);
    user->SetEmail("usuario@prefeitura.example");
    user->SetSenha(Zuv::App::TAccessControl::HashSenha("senha"));
    user->SetGrupos(grupo);
    user->SetSituacao("A");
    user->SetProximoAcesso("N");
    user->SetAlterarSenha("S");
    // The hash is computed from the whole user object, so it comes after the last setter and
    // before Save.
    user->SetHash(access->CalcularHashUsuario(user));
    Zuv::App::GlobalConfig().GenericDAO<Zuv::Model::TUsuario>()->Save(user);
    for (const std::string& key : APermissoes)
        Zuv::App::TPermissoesGrupo::Conceder(grupo, key);
    std::shared_ptr<Zuv::App::IUserManager> users;
    access->UserManager(users);
    // The password must be the text hashed above. A failed assertion leaves only this function;
    // the calling test continues unless it checks for the fatal failure itself.
    ASSERT_TRUE(users->RealizarLogin(AUsuario, "senha")) << AUsuario;
}

// The handler captures this object's address, which is why the class cannot be copied. Reports are
// moved into the list in the order they are shown.
TShownReports::TShownReports() {
    Platform::Report::SetShowReportHandler(
        [this](Platform::Report::TPreparedReportPtr AReport) { Reports.push_back(std::move(AReport)); });
}

// The handler is cleared, not restored to an earlier one, so the lifetimes of two instances should
// not overlap.
TShownReports::~TShownReports() {
    Platform::Report::SetShowReportHandler(nullptr);
}

} // namespace Zuv::Reports::Testing
