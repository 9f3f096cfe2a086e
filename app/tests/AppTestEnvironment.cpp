#include "AppTestEnvironment.h"

#include <gtest/gtest.h>
#include <filesystem>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "Platform.Db.Testing.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"
#include "uInstallationSettings.h"
#include "Vantrel.Utils.Encryption.h"

namespace AppTest {

namespace {

using namespace Platform::Db::Testing;

// Remembers the user name alone. The other setters drop their value and the other getters answer
// with an empty text, so a hash or password set here can't be read back.
class TStandInUser : public Vantrel::Core::IUser {
public:
    std::string getUsuario() const override { return FUsuario; }
    std::string getSenha() const override { return {}; }
    std::string getNome() const override { return {}; }
    std::string getHash() const override { return {}; }
    void setUsuario(const std::string& Value) override { FUsuario = Value; }
    void setSenha(const std::string&) override {}
    void setNome(const std::string&) override {}
    void setHash(const std::string&) override {}
    std::string getEmail() const override { return {}; }
    std::string getFone() const override { return {}; }
    std::string getGrupos() const override { return {}; }
    std::string getSituacao() const override { return {}; }
    std::string getProximoAcesso() const override { return {}; }
    std::string getAlterarSenha() const override { return {}; }
    void setEmail(const std::string&) override {}
    void setFone(const std::string&) override {}
    void setGrupos(const std::string&) override {}
    void setSituacao(const std::string&) override {}
    void setProximoAcesso(const std::string&) override {}
    void setAlterarSenha(const std::string&) override {}

private:
    std::string FUsuario;
};

class TStandInUserLogin : public Vantrel::Core::IUserLogin {
public:
    std::string getUsuario() const override { return {}; }
    std::string getSenha() const override { return {}; }
    std::string getNome() const override { return {}; }
    std::string getHash() const override { return {}; }
    void setUsuario(const std::string&) override {}
    void setSenha(const std::string&) override {}
    void setNome(const std::string&) override {}
    void setHash(const std::string&) override {}
};

// An empty tree: lookups answer false and leave the caller's attributes untouched.
class TStandInPermissionTree : public Vantrel::Core::IPermissionTree {
public:
    void Add(const std::string&, const Vantrel::Core::RPermissionAttributes&) override {}
    bool TryGetValue(const std::string&, Vantrel::Core::RPermissionAttributes&) const override { return false; }
    bool ContainsKey(const std::string&) const override { return false; }
    int Count() const override { return 0; }
    bool Exists(const std::string&) const override { return false; }
    std::string Description(const std::string&) const override { return {}; }
    void GetAllPermissions(std::shared_ptr<std::vector<std::string>>& AList) const override {
        // Hands out a new empty list, so a caller can go through it without testing for null.
        AList = std::make_shared<std::vector<std::string>>();
    }
};

class TStandInUserManager : public Zuv::App::IUserManager {
public:
    void SetUsuarioLogado(const std::string& AUsuario) override {
        // A new object takes the place of the old one, so a pointer obtained before the change
        // keeps the former user name.
        FUser = std::make_shared<TStandInUser>();
        FUser->setUsuario(AUsuario);
    }
    std::shared_ptr<Vantrel::Core::IUser> UsuarioLogado() override { return FUser; }

private:
    // Starts with an unnamed user, so UsuarioLogado gives an object even before a user is set.
    std::shared_ptr<Vantrel::Core::IUser> FUser = std::make_shared<TStandInUser>();
};

class TStandInGroupManager : public Zuv::App::IGroupManager {};

// Lets every permission check pass and answers each digest with an empty text. The user manager is
// one object kept for the lifetime of the instance, while the permission tree is made anew on each
// request.
class TStandInAccessControl : public Zuv::App::IAccessControl {
public:
    void UserManager(std::shared_ptr<Zuv::App::IUserManager>& AUserManager) override { AUserManager = FUsers; }
    void DicionarioPermissoes(std::shared_ptr<Vantrel::Core::IPermissionTree>& ATree) override {
        ATree = std::make_shared<TStandInPermissionTree>();
    }
    // Goes through the same manager that UserManager hands out, so a user set there is seen here
    // at once.
    std::shared_ptr<Vantrel::Core::IUser> UsuarioLogado() override { return FUsers->UsuarioLogado(); }
    std::string CalcularHashUsuario(const std::string&, const std::string&, const std::string&, const std::string&,
                                    const std::string&, const std::string&, const std::string&,
                                    const std::string&) override {
        return {};
    }
    std::string CalcularHashGrupo(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string CalcularHashPermissao(int, const std::string&, const std::string&) override { return {}; }
    void VerificarPermissao(const std::string&) override {}

private:
    std::shared_ptr<Zuv::App::IUserManager> FUsers = std::make_shared<TStandInUserManager>();
};

// Guards GRows; each access to the list has to hold it, since rows may be logged from other
// threads.
std::mutex GRowsLock;
std::vector<RLogRow> GRows;

class TStandInLogManager : public Zuv::App::ILogManager {
public:
    // Both forms add the row before they return, so a test need not wait for it and can't tell
    // from the list which one was called.
    void LogSync(bool e, const std::string& t, const std::string& s, const std::string& h) override { Log(e, t, s, h); }
    void Log(bool e, const std::string& t, const std::string& s, const std::string& h) override {
        std::lock_guard lock(GRowsLock);
        GRows.push_back({e, t, s, h});
    }
};

}

}

// The macros stand outside the namespaces and name the classes through AppTest, which also reaches
// into its unnamed namespace within this source.
ZUV_DI_CLASS(AppTest::TStandInUser, "AppTest.TStandInUser")
ZUV_DI_CLASS(AppTest::TStandInUserLogin, "AppTest.TStandInUserLogin")
ZUV_DI_CLASS(AppTest::TStandInPermissionTree, "AppTest.TStandInPermissionTree")
ZUV_DI_CLASS(AppTest::TStandInUserManager, "AppTest.TStandInUserManager")
ZUV_DI_CLASS(AppTest::TStandInGroupManager, "AppTest.TStandInGroupManager")
ZUV_DI_CLASS(AppTest::TStandInAccessControl, "AppTest.TStandInAccessControl")
ZUV_DI_CLASS(AppTest::TStandInLogManager, "AppTest.TStandInLogManager")

namespace AppTest {

namespace {

ZUV_DI_REGISTRATION_FUNCTION(RegisterStandInClasses) {
    registry.Add<TStandInUser>().Implements<Vantrel::Core::IUser>();
    registry.Add<TStandInUserLogin>().Implements<Vantrel::Core::IUserLogin>();
    registry.Add<TStandInPermissionTree>().Implements<Vantrel::Core::IPermissionTree>();
    registry.Add<TStandInUserManager>().Implements<Zuv::App::IUserManager>();
    registry.Add<TStandInGroupManager>().Implements<Zuv::App::IGroupManager>();
    registry.Add<TStandInAccessControl>().Implements<Zuv::App::IAccessControl>();
    registry.Add<TStandInLogManager>().Implements<Zuv::App::ILogManager>();
}

struct RState {
    std::unique_ptr<TTempFolder> App;
    std::unique_ptr<TTempFolder> Data;
};
// The state is built on first use, so it doesn't depend on the order in which static objects are
// initialized.
RState& State() {
    static RState state;
    return state;
}

class TAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        auto& state = State();
        state.App = std::make_unique<TTempFolder>("zuv-app");
        const RServerSettings server = FirebirdServerSettings();
        state.Data = std::make_unique<TTempFolder>(std::filesystem::path(server.Database), "zuv-app-db");
        // The database file is created by the Firebird server, which may run under another account
        // and then needs write access to this folder.
        std::filesystem::permissions(state.Data->Path(), std::filesystem::perms::all);
        Zuv::App::TFuncoesPath::SetPastaAplicacao(state.App->Path().string());
        // The installation's secrets are the tests' own, made fresh for every run.
        Platform::Rtl::WriteFileBytes(AppFolder() + Zuv::App::TInstallationSettings::FileName,
                                      "[Instalacao]\r\nChavePrivada=" +
                                          Vantrel::Core::TEncryptionUtils::GerarSenha(16, false) +
                                          "\r\nSenhaSuporteBase=" +
                                          Vantrel::Core::TEncryptionUtils::GerarCodigoHexadecimal(12) +
                                          "\r\nSenhaPadraoBanco=" + server.Password + "\r\n",
                                      0600);
        // Must follow the writing of the file, so that the settings in use are the ones just
        // generated.
        Zuv::App::TInstallationSettings::Reload();
        // Saves the same server, folder and user that DatabaseParams uses, so both ways of
        // connecting lead to one database.
        Zuv::App::TArquivoINI ini;
        ini.HostName = server.Host;
        ini.Folder = DatabaseFolder();
        ini.Port = server.Port;
        ini.User = server.User;
        ini.Password = server.Password;
        ini.Salvar();
        // Comes last, as the path of the database needs the data folder made above.
        Platform::Db::CreateFirebirdDatabase(DatabaseParams());
    }
    void TearDown() override {
        try {
            Platform::Db::DropFirebirdDatabase(DatabaseParams());
        } catch (const std::exception&) {
            // Connections the process still holds keep it; the folder goes with the run.
        }
        // The folders are released only after the attempt to drop the database, whose file lies in
        // the first of them.
        State().Data.reset();
        State().App.reset();
    }
};

// Initializing this constant registers the environment before main runs the tests. GoogleTest owns
// the object and deletes it, so it must not be deleted here.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

}

const std::string& AppFolder() {
    // Computed once, at the first call, which must not come before SetUp has made the folder. The
    // final slash lets callers append a file name directly.
    static const std::string folder = State().App->Path().string() + "/";
    return folder;
}

const std::string& DatabaseFolder() {
    static const std::string folder = State().Data->Path().string() + "/";
    return folder;
}

std::string DatabasePath() { return DatabaseFolder() + "zuv.fdb"; }

// Creating, opening and dropping the database all take their parameters from here, so they reach
// the same file with the same user.
Platform::Db::TConnectionParams DatabaseParams() {
    const RServerSettings server = FirebirdServerSettings();
    Platform::Db::TConnectionParams params;
    params.SetValue("DriverID", "FB");
    params.SetValue("Server", server.Host);
    params.SetValue("Port", std::to_string(server.Port));
    params.SetValue("Database", DatabasePath());
    params.SetValue("User_Name", server.User);
    params.SetValue("Password", server.Password);
    params.SetValue("CharacterSet", "WIN1252");
    return params;
}

// Opens a separate connection on each call. One that is still held at the end of the run can keep
// TearDown from dropping the database.
std::shared_ptr<Platform::Db::IDBConnection> ConnectDatabase() {
    auto connection = Platform::Db::CreateConnection(DatabaseParams());
    connection->Connect();
    return connection;
}

std::vector<RLogRow> LoggedRows() {
    std::lock_guard lock(GRowsLock);
    // Returns a copy made under the lock, so the caller can go through it while more rows are
    // logged.
    return GRows;
}

// Rows pile up over the whole process, so a test that counts them has to clear those of earlier
// tests first.
void ClearLoggedRows() {
    std::lock_guard lock(GRowsLock);
    GRows.clear();
}

// The registration function is local to this source; this is the way in for the tests.
void RegisterStandIns() { RegisterStandInClasses(); }

}
