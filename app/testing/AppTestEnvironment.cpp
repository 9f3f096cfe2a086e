// The tests' program folder, settings, "config.ini" and server database, and the shell's container on them.
#include "AppTestEnvironment.h"

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <mutex>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "Entidades.Security.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Guid.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Threads.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"
#include "uApplicationController.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"
#include "uInstallationSettings.h"
#include "Vantrel.Utils.Encryption.h"
#include "Vantrel.XData.Json.h"

namespace AppTest {

namespace {

using namespace Platform::Db::Testing;

// Owns the two temporary folders. Both pointers are null until the environment's SetUp and again
// after its TearDown.
struct RState {
    std::unique_ptr<TTempFolder> App;
    std::unique_ptr<TTempFolder> Data;
};
// A function-local static is built at the first call, so it doesn't depend on the order in which
// globals are initialised.
RState& State() {
    static RState state;
    return state;
}

// A secrets key as the first run makes one: the Base64 text of 32 random bytes.
std::string NovaChaveSegredos() {
    // Sized before the call because RandomBytes writes into the string's own buffer.
    std::string bytes(32, '\0');
    Platform::Rtl::RandomBytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    return Vantrel::XData::Base64Encode(bytes);
}

// GoogleTest runs SetUp once before the first test and TearDown once after the last, so the tests
// of one executable share the folders and the database.
class TAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        auto& state = State();
        state.App = std::make_unique<TTempFolder>("zuv-app");
        const RServerSettings server = FirebirdServerSettings();
        // Made below the path the server settings name, apart from the program folder, since it is
        // the database server that creates and opens the file.
        state.Data = std::make_unique<TTempFolder>(std::filesystem::path(server.Database), "zuv-app-db");
        // The server process may run under another account, which needs write access to this
        // folder to create the database.
        std::filesystem::permissions(state.Data->Path(), std::filesystem::perms::all);
        Zuv::App::TFuncoesPath::SetPastaAplicacao(state.App->Path().string());
        // The installation's secrets are the tests' own, made fresh for every run.
        Platform::Rtl::WriteFileBytes(
            AppFolder() + Zuv::App::TInstallationSettings::FileName,
            "[Instalacao]\r\nChavePrivada=" + Vantrel::Core::TEncryptionUtils::GerarSenha(16, false) +
                "\r\nSenhaSuporteBase=" + Vantrel::Core::TEncryptionUtils::GerarCodigoHexadecimal(12) +
                "\r\nSenhaPadraoBanco=" + server.Password + "\r\nChaveSegredos=" + NovaChaveSegredos() +
                "\r\n",
            0600);
        // Must follow the write above, so that the settings in memory come from the new file.
        Zuv::App::TInstallationSettings::Reload();
        // Takes host, port, user and password from the same server settings as DatabaseParams, so
        // the shell and the tests' direct connections reach the same server.
        Zuv::App::TArquivoINI ini;
        ini.HostName = server.Host;
        ini.Folder = DatabaseFolder();
        ini.Port = server.Port;
        ini.User = server.User;
        ini.Password = server.Password;
        ini.Salvar();
        Platform::Db::CreateFirebirdDatabase(DatabaseParams());
    }
    // The database is dropped while its folder still exists; the folders are released afterwards,
    // even when the drop throws a std::exception.
    void TearDown() override {
        try {
            Platform::Db::DropFirebirdDatabase(DatabaseParams());
        } catch (const std::exception&) {
            // Connections the process still holds keep it; the folder goes with the run.
        }
        State().Data.reset();
        State().App.reset();
    }
};

// Registered during static initialisation, ahead of RUN_ALL_TESTS. GoogleTest takes ownership of
// the object and deletes it, so nothing here may.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

} // namespace

// The first call must come after the folder is made in SetUp, as State().App is null before that.
// The text is then cached and stays readable after the folder is released.
const std::string& AppFolder() {
    static const std::string folder = State().App->Path().string() + "/";
    return folder;
}

// Cached like AppFolder, with the same condition on the first call.
const std::string& DatabaseFolder() {
    static const std::string folder = State().Data->Path().string() + "/";
    return folder;
}

std::string DatabasePath() {
    return DatabaseFolder() + "zuv.fdb";
}

// Creating, dropping and connecting all use these parameters, so a change here applies to the
// three alike.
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

// Each call opens a separate connection, so what a test reads doesn't go through the shell's own
// connection.
std::shared_ptr<Platform::Db::IDBConnection> ConnectDatabase() {
    auto connection = Platform::Db::CreateConnection(DatabaseParams());
    connection->Connect();
    return connection;
}

std::vector<RLogRow> LogRows() {
    auto connection = ConnectDatabase();
    auto query = connection->CreateQuery();
    query->SetSQLText("select erro, tipo, subtipo, historico from log_geral order by id");
    query->Open();
    std::vector<RLogRow> rows;
    // The values follow the field order of RLogRow. ERRO counts as true only for "S"; other
    // values, an empty one included, give false.
    for (; !query->Eof(); query->Next())
        rows.push_back({query->FieldByName("ERRO").AsString() == "S", query->FieldByName("TIPO").AsString(),
                        query->FieldByName("SUBTIPO").AsString(),
                        query->FieldByName("HISTORICO").AsString()});
    return rows;
}

void Execute(const std::string& ASql) {
    auto connection = ConnectDatabase();
    auto query = connection->CreateQuery();
    query->SetSQLText(ASql);
    query->ExecSQL();
}

void ClearLogRows() {
    Execute("delete from log_geral");
}

// An exception inside the block leaves the once_flag unset, so the next call runs the whole block
// again. After a success only the final Connect is repeated.
void PrepareShell() {
    static std::once_flag once;
    std::call_once(once, [] {
        Zuv::App::RegisterApplicationController();
        Zuv::App::RegisterProgramClasses();
        Vantrel::Core::TEncryptionUtils::SetSettings(Zuv::App::TInstallationSettings::Instance());
        Zuv::App::TApplicationController controller;
        controller.RegisterTypes();
        controller.RegisterDataServices();
        // The connection is opened before the global configuration is made and the structure is
        // checked.
        Zuv::App::GlobalDBConnection()->Connect();
        Zuv::App::GlobalConfig();
        Zuv::App::TDatabaseUtils::VerificarEstrutura();
        // The security tables as the mapping describes them.
        Platform::Orm::TMappingSetup setup;
        // A mapping of its own with just these three classes, so the update below works from them
        // and not from the default mapping.
        setup.AddClass<Zuv::Model::TUsuario>();
        setup.AddClass<Zuv::Model::TGrupo>();
        setup.AddClass<Zuv::Model::TPermissao>();
        Platform::Orm::TDatabaseManager(ConnectDatabase(),
                                        std::make_shared<Platform::Orm::TMappingExplorer>(setup))
            .UpdateDatabase();
    });
    // An earlier test may have closed it.
    Zuv::App::GlobalDBConnection()->Connect();
}

// The installed function captures this object, so posting threads use its queue and lock; that is
// why the class can't be copied and must outlive its use as dispatcher. Posting only queues the
// work, and RunUntil runs it.
TMainLoop::TMainLoop() {
    Platform::Rtl::TMainThreadDispatcher::Install([this](std::function<void()> work) {
        std::lock_guard lock(FLock);
        FWork.push_back(std::move(work));
        FReady.notify_all();
    });
}

// Removes the function that points to this object before its members are destroyed.
TMainLoop::~TMainLoop() {
    Platform::Rtl::TMainThreadDispatcher::Uninstall();
}

// done() is asked only when the queue is empty, so posted work runs first even if the condition
// already holds. Reaching the deadline returns normally, so the caller must check the condition
// itself. The deadline is tested between items; it doesn't interrupt one that is running.
void TMainLoop::RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < deadline) {
        std::function<void()> work;
        {
            std::unique_lock lock(FLock);
            // The 20 ms limit lets done() be asked again when the condition changes without work
            // being posted. The predicate covers spurious wake-ups and work queued before the
            // wait.
            FReady.wait_for(lock, std::chrono::milliseconds(20), [&] { return !FWork.empty(); });
            if (FWork.empty()) {
                if (done())
                    return;
                continue;
            }
            work = std::move(FWork.front());
            FWork.pop_front();
        }
        // Runs after the block has released the lock, so the work can post more work without
        // deadlocking. An exception it throws leaves RunUntil.
        work();
    }
}

} // namespace AppTest
