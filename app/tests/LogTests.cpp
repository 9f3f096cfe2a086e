// The general log: the rows the log manager writes, the log service's backup questions, and the
// synchronisation with the central log against a stub on a loopback port.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include "AccessTestSupport.h"
#include "DataService.Log.h"
#include "Platform.Rtl.DateTime.h"
#include "Entidades.Log.h"
#include "Log.Manager.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Di.Container.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "app/UFuncoes.h"
#include "Vantrel.XData.Client.Service.Log.h"
#include "uGlobalConfig.h"

using namespace Zuv::App;

namespace {

// The central log's service route, answering by its mode.
class TLogStub : public Platform::Http::THttpServerModule {
public:
    using THttpServerModule::THttpServerModule;
    // Atomic because the test changes it while the server may be answering a request. A refusal
    // still travels with status 200: only the value in the body tells it from a success.
    std::atomic<int> Mode{0}; // 0 stored, 1 refused (false), 2 server error
    // Returns a copy made under the lock, so the caller can inspect it while further requests
    // arrive.
    std::vector<std::string> Bodies() {
        std::lock_guard lock(FLock);
        return FBodies;
    }
    void ProcessRequest(Platform::Http::THttpServerContext& AContext) override {
        {
            std::lock_guard lock(FLock);
            // The body is recorded before the path is checked, so a request to a wrong path also
            // counts in Bodies.
            FBodies.push_back(AContext.Request().Content());
        }
        if (AContext.Request().UriPath().find("/LogService/XLog/Log") == std::string::npos) {
            AContext.Response().SetStatusCode(404);
            return;
        }
        AContext.Response().SetContentType("application/json");
        if (Mode == 2) {
            AContext.Response().SetStatusCode(500);
            // The tests look for this message in the row's history of attempts, which shows that
            // the error text of the answer is kept.
            AContext.Response().Write(
                "{\"error\": {\"code\": 500, \"message\": \"banco central fora do ar\"}}");
            return;
        }
        AContext.Response().SetStatusCode(200);
        AContext.Response().Write(Mode == 0 ? "{\"value\": true}" : "{\"value\": false}");
    }

private:
    std::mutex FLock;
    std::vector<std::string> FBodies;
};

class LogTest : public AppTest::TLoginFixture {
protected:
    // The server is listening before the factory is set, so a client made by the factory finds the
    // stub ready.
    void SetUp() override {
        AppTest::TLoginFixture::SetUp();
        FPort = Platform::Http::Testing::FreeLoopbackPort();
        FStub = std::make_shared<TLogStub>("http://127.0.0.1:" + std::to_string(FPort) + "/LogService");
        FServer.AddModule(FStub);
        FServer.Start();
        const std::string base = "http://127.0.0.1:" + std::to_string(FPort) + "/LogService";
        // The address is captured by value because the factory is called after this function has
        // returned.
        TThreadLog::SetServiceFactory([base] { return std::make_shared<THttpXLogService>(base); });
    }
    // The synchronisation is ended first, so that it is not still sending while the factory is
    // removed and the server stops.
    void TearDown() override {
        TThreadLog::FinalizarSincronizacao();
        TThreadLog::SetServiceFactory(nullptr);
        FServer.Stop();
        AppTest::TLoginFixture::TearDown();
    }
    // Read anew; the reading object stays until the next read, so that the row's lazy columns can load.
    std::shared_ptr<Zuv::Model::TLogGeralSync> Row(int AId) {
        FDao = GlobalConfig().GenericDAO<Zuv::Model::TLogGeralSync>(false);
        return FDao->Find(Platform::Rtl::TValue(AId));
    }
    // Kept as a member because the row returned by Row loads its lazy columns through it. The next
    // call of Row replaces it, so an earlier row should be read before that.
    std::shared_ptr<Vantrel::Persistence::IDAO<Zuv::Model::TLogGeralSync>> FDao;
    unsigned short FPort = 0;
    std::shared_ptr<TLogStub> FStub;
    Platform::Http::THttpServer FServer;
};

} // namespace

TEST_F(LogTest, RowsCarryTheEventTheVersionsTheDatabaseAndTheWorkstation) {
    Users()->SetUsuarioLogado("#MIGRATE");
    auto log = GlobalConfig().LogManager();
    log->Log(false, "BACKUP", "OK", "Backup Finalizado com Sucesso!");
    // With three arguments the last text is the history and the subtype stays empty, as the checks
    // on the row show.
    log->LogSync(true, "LOGIN", "falhou");
    // The highest id belongs to the row written last, the LOGIN one.
    const int id = Scalar("select max(id) from log_geral");
    auto row = Row(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Usuario(), "#MIGRATE");
    EXPECT_EQ(row->Tipo(), "LOGIN");
    EXPECT_EQ(row->Subtipo(), "");
    EXPECT_EQ(row->Historico(), "falhou");
    EXPECT_EQ(row->Erro(), "S");
    EXPECT_EQ(row->SyncAtivado(), "S");
    EXPECT_EQ(row->SyncRealizado(), "N");
    EXPECT_EQ(row->SyncQtdTentativas(), 0);
    EXPECT_TRUE(row->SyncDataHoraCliente().IsNull());
    EXPECT_EQ(row->VersaoSistema(), "1.46.5");
    EXPECT_EQ(row->VersaoBanco(), 58);
    const auto server = Platform::Db::Testing::FirebirdServerSettings();
    EXPECT_EQ(row->PathBanco(),
              server.Host + "/" + std::to_string(server.Port) + ":" + AppTest::DatabasePath());
    // The expected text is cut to 100 characters because a longer host name is stored shortened.
    EXPECT_EQ(row->EstacaoHostname(), TFuncoesEstacao::getHostname().substr(0, 100));
    EXPECT_EQ(row->EstacaoUsername(), TFuncoesEstacao::getSOUsername().substr(0, 100));
    EXPECT_FALSE(row->EstacaoSistemaOperacional().empty());
    EXPECT_EQ(row->EstacaoVariaveisAmbiente(), TFuncoesEstacao::getVariaveisAmbiente());
    // The server's time, not the station's.
    const double age = TFuncoes::getDataHoraCliente().Value() - row->DataHora().Value();
    EXPECT_GE(age, 0.0);
    EXPECT_LT(age, 60.0 / 86400);
    // The two flags are joined into one text: the first N says that a plain Log is not marked for
    // sending, the second that it is no error.
    EXPECT_EQ(Text("select sync_ativado || erro from log_geral where tipo = 'BACKUP'"), "NN");

    // Nothing is written on a thread whose connection is not connected.
    std::thread worker([] {
        // This disconnects the worker thread's own connection. The test's connection goes on
        // working, as the count after the join needs it.
        GlobalDBConnection()->Disconnect();
        EXPECT_NO_THROW(GlobalConfig().LogManager()->Log(true, "X", "Y", "Z"));
    });
    worker.join();
    // Still the two rows from above: the worker's entry was dropped silently, without an
    // exception.
    EXPECT_EQ(Scalar("select count(*) from log_geral"), 2);
}

TEST_F(LogTest, FailedSendsAreCountedWithTheirHistoryAndASuccessMarksTheRow) {
    GlobalConfig().LogManager()->LogSync(false, "LOGIN", "OK", "");
    const int id = Scalar("select max(id) from log_geral");
    // The service is called directly, without the background thread, so that the number of
    // attempts is exact.
    THttpXLogService service("http://127.0.0.1:" + std::to_string(FPort) + "/LogService");
    FStub->Mode = 2;
    // Row reads the record afresh for each attempt, so the count must have been stored by the
    // attempt before it.
    for (int i = 0; i < 3; ++i)
        TThreadLog::Sincronizar(Row(id), service);
    auto row = Row(id);
    EXPECT_EQ(row->SyncQtdTentativas(), 3);
    EXPECT_EQ(row->SyncRealizado(), "N");
    // The attempts are separated by a carriage return alone.
    const auto lines = Platform::Rtl::SplitString(row->SyncHistoricoTentativas(), "\r");
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].rfind(std::to_string(3 - i) + ". (", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find("banco central fora do ar"), std::string::npos) << lines[i];
    }
    // A refusal stores nothing: neither the count nor the time of the attempt.
    FStub->Mode = 1;
    TThreadLog::Sincronizar(Row(id), service);
    EXPECT_EQ(Row(id)->SyncQtdTentativas(), 3);
    FStub->Mode = 0;
    TThreadLog::Sincronizar(Row(id), service);
    row = Row(id);
    EXPECT_EQ(row->SyncRealizado(), "S");
    // Three failures and this success make four; the refusal in between left no trace in the
    // count.
    EXPECT_EQ(row->SyncQtdTentativas(), 4);
    // The record travels without the row's key, with the system's name.
    const std::string body = FStub->Bodies().back();
    EXPECT_EQ(body.rfind("{\"ALog\":{\"Id\":0,\"Sistema\":\"ZUV12D\"", 0), 0u) << body;
    EXPECT_NE(body.find("\"Tipo\":\"LOGIN\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"SyncQtdTentativas\":4"), std::string::npos) << body;
}

TEST_F(LogTest, TheThreadSendsOnlyMarkedRowsAndStopsOnRequest) {
    TThreadLog::FinalizarSincronizacao(); // nothing runs: nothing happens
    auto log = GlobalConfig().LogManager();
    // This row is not marked for sending and must stay in the local table.
    log->Log(false, "LOCAL", "so aqui");
    log->LogSync(false, "LOGIN", "OK", "");
    TThreadLog::IniciarSincronizacao();
    EXPECT_TRUE(TThreadLog::Sincronizando());
    // The thread works on its own time, so the result is awaited for up to 200 times 50 ms, ten
    // seconds in all.
    for (int i = 0; i < 200 && Scalar("select count(*) from log_geral where sync_realizado = 'S'") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Text("select tipo from log_geral where sync_realizado = 'S'"), "LOGIN");
    TThreadLog::FinalizarSincronizacao();
    EXPECT_FALSE(TThreadLog::Sincronizando());
    // Read after the thread has ended, so no later send can change the number. Exactly one body
    // also shows that the row was not sent twice.
    const auto bodies = FStub->Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].find("LOCAL"), std::string::npos);
}

TEST_F(LogTest, TheLastSuccessfulBackupCountsWithinTwentyFourHours) {
    auto service = Platform::Di::GlobalContainer().Resolve<Zuv::Model::ILogService>();
    EXPECT_FALSE(service->PossuiBackupNasUltimas24horas());
    EXPECT_EQ(service->UltimoBackup(), nullptr);
    auto log = GlobalConfig().LogManager();
    // The error flag is false here as it is for the good backup below, so it is the subtype "OK"
    // that makes a backup count.
    log->Log(false, "BACKUP", "ERRO", "falhou");
    EXPECT_FALSE(service->PossuiBackupNasUltimas24horas());
    log->Log(false, "BACKUP", "OK", "");
    // A day has 1440 minutes, so 1439 lies just inside the limit and the 1441 used further down
    // just outside.
    AppTest::Execute("update log_geral set data_hora = dateadd(-1439 minute to current_timestamp) "
                     "where subtipo = 'OK'");
    EXPECT_TRUE(
        Platform::Di::GlobalContainer().Resolve<Zuv::Model::ILogService>()->PossuiBackupNasUltimas24horas());
    AppTest::Execute("update log_geral set data_hora = dateadd(-1441 minute to current_timestamp) "
                     "where subtipo = 'OK'");
    EXPECT_FALSE(
        Platform::Di::GlobalContainer().Resolve<Zuv::Model::ILogService>()->PossuiBackupNasUltimas24horas());
}

TEST_F(LogTest, ALongUserNameIsCutToItsColumnAndTheRowIsWritten) {
    const std::string longName = "USUARIO_COM_UM_NOME_MUITO_COMPRIDO"; // 34 characters; the column holds 20
    Users()->SetUsuarioLogado(longName);
    EXPECT_NO_THROW(GlobalConfig().LogManager()->Log(false, "LOGIN", "OK", ""));
    // The cut keeps the first 20 characters, "USUARIO_COM_UM_NOME_".
    EXPECT_EQ(Text("select usuario from log_geral where tipo = 'LOGIN'"), longName.substr(0, 20));
}

TEST(BackupAge, OnlyLessThanAWholeDayApartCounts) {
    using Platform::Rtl::EncodeDateTime;
    const auto now = EncodeDateTime(2024, 3, 5, 10, 11, 12, 345);
    struct RCase {
        Platform::Rtl::TDateTime Backup;
        bool Counts;
    };
    // The limit is exclusive on both sides of the present: a distance of exactly 24 hours does not
    // count, one millisecond less does.
    const RCase cases[] = {
        {now, true},
        {EncodeDateTime(2024, 3, 4, 10, 11, 12, 346), true},  // 23:59:59.999 before
        {EncodeDateTime(2024, 3, 4, 10, 11, 12, 345), false}, // exactly 24 hours before
        {EncodeDateTime(2024, 3, 4, 10, 11, 12, 344), false},
        {EncodeDateTime(2024, 3, 6, 10, 11, 12, 344), true}, // in the future, as the rule reads either way
        {EncodeDateTime(2024, 3, 6, 10, 11, 12, 345), false},
        {EncodeDateTime(2023, 3, 5, 10, 11, 12, 345), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLogService::MenosDeUmDia(c.Backup, now), c.Counts)
            << Platform::Rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", c.Backup);
    // Every whole day of a few years apart: the difference of two stored moments is never cut to one less
    // day.
    for (int day = 0; day < 3 * 366; ++day) {
        // A moment is stored as a fraction of a day in a double, so the difference of two moments
        // one day apart can come out slightly below 1. Cutting that to whole days would give 0 and
        // wrongly count the backup; the loop tries 1098 such pairs at the last millisecond of the
        // day.
        const auto later = Platform::Rtl::IncDay(EncodeDateTime(2024, 1, 1, 23, 59, 59, 999), day);
        EXPECT_FALSE(TLogService::MenosDeUmDia(Platform::Rtl::IncDay(later, -1), later)) << day;
    }
}
