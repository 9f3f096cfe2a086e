// The desktop exceptions and the global handler's classification, boxes and log rows.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include "AppTestEnvironment.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Rtl.Files.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"
#include "uDMConnection.h"
#include "uInstalacaoLocal.h"
#include "uInstallationSettings.h"
#include "Platform.Rtl.Threads.h"
#include "UExcecoes.h"
#include "UExcecoesManager.h"
#include "uGlobalConfig.h"
#include "Platform.Db.Query.h"
#include "Vantrel.Core.ContainerManager.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Utils.Dialog.h"

using namespace Zuv::App;
using Vantrel::Core::THeadlessDialogForm;

namespace {

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppTest::PrepareShell();
        AppTest::ClearLogRows();
        FForm = std::make_shared<THeadlessDialogForm>();
        Vantrel::Core::TDialogUtils::SetDialogForm(FForm);
        TTratamentoExcecoes::SetTerminating(false);
    }
    void TearDown() override {
        Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
        TTratamentoExcecoes::SetCrashReportDialog(nullptr);
    }
    std::shared_ptr<THeadlessDialogForm> FForm;
};

template <class E> std::exception_ptr Raised(E e) {
    return std::make_exception_ptr(std::move(e));
}

class TRecordingCrashDialog : public ICrashReportDialog {
public:
    void ApplySettings(const RCrashReportSettings& s) override { Settings = s; }
    void ShowCrashReport(const std::string& AMessage, const std::string& AReport) override {
        Messages.push_back(AMessage);
        Reports.push_back(AReport);
    }
    RCrashReportSettings Settings;
    std::vector<std::string> Messages;
    std::vector<std::string> Reports;
};

} // namespace

TEST(Exceptions, LogAnswersAndMessages) {
    EPermissionDenied denied("CAD_DAM_INS", "Inserir DAM");
    EXPECT_EQ(
        std::string(denied.what()),
        "Você não tem permissão para executar essa ação!\rIdentificador: CAD_DAM_INS\rItem: Inserir DAM");
    EXPECT_EQ(denied.Tipo(), "PERMISSAO");
    EXPECT_EQ(denied.Subtipo(), "NEGADA");
    EXPECT_EQ(denied.LoggingLevel(), TLoggingLevel::logInfo);

    EInvalidUserOrPassword wrong("maria");
    EXPECT_EQ(std::string(wrong.what()), "Usuário: maria. Usuário/senha inválido!");
    EXPECT_EQ(wrong.Tipo(), "LOGIN");
    EXPECT_EQ(wrong.Subtipo(), "USUARIO/SENHA");
    EXPECT_EQ(EInvalidUserHash("x").LoggingLevel(), TLoggingLevel::logError);
    EXPECT_EQ(
        std::string(EInativeUser("ana").what()),
        "Usuário: ana. O usuário \"ana\" está inativo. Entre em contato com o administrador do sistema.");
    EXPECT_EQ(
        std::string(EMigrationInProgress().what()),
        "Há uma atualização da base de dados em andamento.\rNão é possível abrir o sistema. Tente novamente "
        "mais tarde.");
    EXPECT_EQ(std::string(NewEConnection("refused").what()),
              "Erro ao tentar estabelecer conexão com o banco de dados.\rrefused");
    EXPECT_EQ(std::string(ESenhaNaoAlterada("ana").what()),
              "Usuário: ana. Por motivos de segurança, a senha deste usuário precisa ser alterada antes do "
              "acesso, e ela não foi alterada. Entre novamente e altere a senha quando o sistema pedir.");
    EXPECT_EQ(ESenhaNaoAlterada("ana").Tipo(), "LOGIN");
    // Every desktop exception is a business error.
    EXPECT_NE(dynamic_cast<const Vantrel::Core::EBusinessException*>(&denied), nullptr);
    EXPECT_STREQ(EDatabaseConfigFileNotExists("x").ClassName(), "EDatabaseConfigFileNotExists");
}

// A login that cannot connect says why in the clerk's words after the Portuguese line: a database failure by
// its kind, never the driver's English text; another error (ours, in Portuguese) by its message.
TEST(Exceptions, AFailedConnectionAtTheLoginGivesItsCauseInPortuguese) {
    using Platform::Db::EDatabaseError;
    using K = Platform::Db::TDatabaseErrorKind;
    struct RCase {
        std::exception_ptr Erro;
        std::string Causa;
    };
    const std::vector<RCase> cases = {
        {std::make_exception_ptr(
             EDatabaseError("The database server did not answer within 10 s", 0, "", K::StatementTimeout)),
         "O servidor de banco de dados não respondeu "},
        {std::make_exception_ptr(EDatabaseError("Unable to complete network request to host \"127.0.0.1\"",
                                                335544721, "08006", K::ConnectionLost)),
         "Não foi possível conectar ao servidor de banco de dados: ele não está em funcionamento ou não foi "
         "encontrado."},
        {std::make_exception_ptr(EDatabaseError("I/O error during \"open\" operation for file", 335544344)),
         "Não foi possível abrir o banco de dados (erro 335544344)."},
        {std::make_exception_ptr(EDatabaseConfigFileNotExists("O arquivo do banco de dados não existe.")),
         "O arquivo do banco de dados não existe."},
    };
    for (const RCase& c : cases) {
        std::string texto;
        try {
            std::rethrow_exception(c.Erro);
        } catch (const std::exception& e) {
            texto = NewEConnection(e).what();
        }
        SCOPED_TRACE(texto);
        EXPECT_EQ(texto.rfind("Erro ao tentar estabelecer conexão com o banco de dados.\r" + c.Causa, 0), 0u);
        for (const char* cru : {"did not answer", "within", "Unable", "network", "I/O error", "operation"})
            EXPECT_EQ(texto.find(cru), std::string::npos);
    }
}

TEST(ExceptionHandler, Classification) {
    const std::string longMessage(150, 'x');
    struct RCase {
        std::exception_ptr Error;
        TExceptionAction Action;
        std::string LogTipo;
    };
    const RCase cases[] = {
        {Raised(Vantrel::Core::EBusinessException("regra")), TExceptionAction::ErrorBox, ""},
        {Raised(EPermissionDenied("A", "B")), TExceptionAction::ErrorBox, ""},
        {Raised(EInvalidUserOrPassword("u")), TExceptionAction::ErrorBox, ""},
        {Raised(EEditValidationError("valor inválido")), TExceptionAction::InformationBox, ""},
        {Raised(Vantrel::Core::ERestrictionInDeleteOperation("TB_X", Platform::Rtl::TValue(1), nullptr,
                                                             "em uso")),
         TExceptionAction::InformationBox, ""},
        {Raised(Platform::Db::EDatabaseError(longMessage)), TExceptionAction::CrashReport, "EDatabaseError"},
        {Raised(Platform::Rtl::EConvertError("conv")), TExceptionAction::CrashReport, "EConvertError"},
        {Raised(std::runtime_error("raw")), TExceptionAction::CrashReport, "std::runtime_error"},
        {Raised(Platform::Orm::EConcurrentUpdate("changed")), TExceptionAction::ErrorBox, ""},
    };
    // A save another station got ahead of is told in the clerk's words, not the mapper's.
    EXPECT_EQ(TTratamentoExcecoes::Classify(Raised(Platform::Orm::EConcurrentUpdate("changed"))).Message,
              TTratamentoExcecoes::MensagemRegistroAlterado);
    for (const auto& c : cases) {
        const RExceptionDecision d = TTratamentoExcecoes::Classify(c.Error);
        EXPECT_EQ(d.Action, c.Action) << c.LogTipo;
        EXPECT_EQ(d.LogTipo, c.LogTipo);
        if (c.Action == TExceptionAction::CrashReport) {
            EXPECT_LE(d.LogSubtipo.size(), 100u);
        }
    }
    EXPECT_EQ(TTratamentoExcecoes::Classify(Raised(Platform::Db::EDatabaseError(longMessage))).LogSubtipo,
              std::string(100, 'x'));
    TTratamentoExcecoes::SetTerminating(true);
    EXPECT_EQ(TTratamentoExcecoes::Classify(Raised(std::runtime_error("late"))).Action,
              TExceptionAction::Drop);
    TTratamentoExcecoes::SetTerminating(false);
}

TEST_F(HandlerTest, BusinessErrorsShowAnErrorBoxAndWriteNoRow) {
    TTratamentoExcecoes::OnException(Raised(Vantrel::Core::EBusinessException("Regra violada")));
    TTratamentoExcecoes::OnException(Raised(EPermissionDenied("K", "Item")));
    TTratamentoExcecoes::OnException(Raised(EEditValidationError("Valor")));
    const auto shown = FForm->Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Title, "Erro");
    EXPECT_EQ(shown[0].Message, "Regra violada");
    EXPECT_EQ(shown[1].Icon, Vantrel::Core::TDialogIcon::Error);
    EXPECT_EQ(shown[2].Title, "Informação");
    EXPECT_TRUE(AppTest::LogRows().empty());
}

TEST_F(HandlerTest, AnyOtherErrorWritesOneRowAndHandsTheReportOn) {
    auto dialog = std::make_shared<TRecordingCrashDialog>();
    TTratamentoExcecoes::SetCrashReportDialog(dialog);
    TTratamentoExcecoes::RegisterSettings();
    EXPECT_EQ(dialog->Settings.ContinueButton, "continuar");
    EXPECT_FALSE(dialog->Settings.SendButtonVisible);
    EXPECT_NE(dialog->Settings.ReportFile.find(".error.txt"), std::string::npos);

    const std::string message = "Falha de acesso: " + std::string(120, 'z');
    TTratamentoExcecoes::OnException(Raised(Platform::Db::EDatabaseError(message)));
    const auto rows = AppTest::LogRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].Erro);
    EXPECT_EQ(rows[0].Tipo, "EDatabaseError");
    EXPECT_EQ(rows[0].Subtipo, message.substr(0, 100));
    EXPECT_NE(rows[0].Historico.find(message), std::string::npos);
    ASSERT_EQ(dialog->Messages.size(), 1u);
    EXPECT_EQ(dialog->Messages[0], message);
    EXPECT_TRUE(FForm->Shown().empty());
}

TEST_F(HandlerTest, AWorkerNeverShowsABoxItself) {
    std::thread worker(
        [] { TTratamentoExcecoes::OnException(Raised(Vantrel::Core::EBusinessException("no worker"))); });
    worker.join();
    EXPECT_TRUE(FForm->Shown().empty());
    Platform::Rtl::TMainThreadDispatcher::ProcessPending();
    ASSERT_EQ(FForm->Shown().size(), 1u);
    EXPECT_EQ(FForm->Shown()[0].Message, "no worker");
}

TEST_F(HandlerTest, AFailingLogRowGoesIntoTheReportAndNeverOutOfTheHandler) {
    auto dialog = std::make_shared<TRecordingCrashDialog>();
    TTratamentoExcecoes::SetCrashReportDialog(dialog);
    // The general log refuses every row, as it does when the database is what failed. The trigger is made on
    // the log's own connection, whose kept statements then see it.
    auto connection = Zuv::App::GlobalDBConnection();
    connection->CreateQuery()->ExecSQL("create exception E_LOG_RECUSADO 'log recusado'");
    connection->CreateQuery()->ExecSQL("create trigger TR_LOG_RECUSADO for LOG_GERAL before insert as begin "
                                       "exception E_LOG_RECUSADO; end");
    EXPECT_NO_THROW(
        TTratamentoExcecoes::OnException(Raised(Platform::Db::EDatabaseError("conexão perdida"))));
    connection->CreateQuery()->ExecSQL("drop trigger TR_LOG_RECUSADO");
    connection->CreateQuery()->ExecSQL("drop exception E_LOG_RECUSADO");
    EXPECT_TRUE(AppTest::LogRows().empty());
    ASSERT_EQ(dialog->Messages.size(), 1u);
    EXPECT_EQ(dialog->Messages[0], "conexão perdida");
    EXPECT_NE(dialog->Reports[0].find("conexão perdida"), std::string::npos);
    EXPECT_NE(dialog->Reports[0].find("log geral          : não gravado"), std::string::npos)
        << dialog->Reports[0];
    EXPECT_NE(dialog->Reports[0].find("log recusado"), std::string::npos) << dialog->Reports[0];
    // The report a clerk may open is Portuguese, label by label.
    for (const char* label : {"data/hora          : ", "programa           : ", "versão             : ",
                              "linha de execução  : ", "classe do erro     : ", "mensagem do erro   : "})
        EXPECT_NE(dialog->Reports[0].find(label), std::string::npos) << label;
    for (const char* english : {"date/time", "executable", "version ", "thread ", "exception class",
                                "exception message", "(main)", "general log", "not written"})
        EXPECT_EQ(dialog->Reports[0].find(english), std::string::npos) << english;
}

// The workstation's own Firebird server, as the program sets it up, on a port of its own in a folder of its
// own that becomes the program's folder for the test; ended and the folder given back at the end.
class TServidorDoTeste {
public:
    // AInstalacaoExtra: lines added to "instalacao.ini" (settings of the installation under test).
    // APortaInicial: where the search for a free port starts; each test takes a range of its own, so that the
    // shards of this program, which run at once, seldom choose the same port (when they do, the second server
    // moves to the next free one).
    explicit TServidorDoTeste(int APortaInicial, const std::string& AInstalacaoExtra = {})
        : FFolder("zuv-own-server"), FPasta(FFolder.Path().string() + "/zuv/"),
          FAnterior(TFuncoesPath::PastaAplicacao()), FInstalacao(FPasta) {
        std::filesystem::create_directories(FPasta + "dados");
        TInstalacaoLocal::GerarSegredos(FPasta + "instalacao.ini");
        if (!AInstalacaoExtra.empty())
            Platform::Rtl::WriteFileBytes(
                FPasta + "instalacao.ini",
                Platform::Rtl::ReadFileBytes(FPasta + "instalacao.ini") + "\n" + AInstalacaoExtra, 0600);
        TFuncoesPath::SetPastaAplicacao(FPasta);
        TInstallationSettings::Reload();
        const std::string senha = TInstallationSettings::Instance()->SenhaPadraoBanco();
        FPorta = TInstalacaoLocal::PortaLivre(APortaInicial);
        FInstalacao.CriarServidor(FPorta, senha);
        // Another program's server may take the port before this one starts: this one then takes the next.
        FPorta = FInstalacao.IniciarServidorProprio(FPorta);
        TInstalacaoLocal::GravarConexaoLocal(FPasta, FPorta, senha);
        FParams = TdmConnection::DriverParams("127.0.0.1", FPorta, FPasta + "dados/zuv.fdb", "SYSDBA", senha);
        Platform::Db::CreateFirebirdDatabase(FParams);
    }
    ~TServidorDoTeste() {
        try {
            Sinal(SIGCONT);
            Sinal(SIGTERM, true);
        } catch (...) {
        }
        TFuncoesPath::SetPastaAplicacao(FAnterior);
        TInstallationSettings::Reload();
        TTratamentoExcecoes::SetAoPerderConexao(nullptr);
    }
    // Sends a signal to the server process; AEsperarFim waits until the process is gone, and kills one that
    // is still there after a minute (a server that took no action on a SIGTERM would outlive the test).
    void Sinal(int ASinal, bool AEsperarFim = false) {
        const int server =
            std::stoi(Platform::Rtl::ReadFileBytes(FInstalacao.PastaServidor() + "firebird.pid"));
        // The process's own descriptor, taken before the signal: it becomes readable as the process ends.
        const int processo = AEsperarFim ? static_cast<int>(::syscall(SYS_pidfd_open, server, 0)) : -1;
        ::kill(server, ASinal);
        if (processo < 0)
            return;
        pollfd fim{processo, POLLIN, 0};
        if (::poll(&fim, 1, 60000) == 0) {
            ::kill(server, SIGKILL);
            ::poll(&fim, 1, 60000);
        }
        ::close(processo);
    }
    TInstalacaoLocal& Instalacao() { return FInstalacao; }
    int Porta() const { return FPorta; }
    const Platform::Db::TConnectionParams& Params() const { return FParams; }

private:
    Platform::Db::Testing::TTempFolder FFolder;
    std::string FPasta;
    std::string FAnterior;
    TInstalacaoLocal FInstalacao;
    int FPorta = 0;
    Platform::Db::TConnectionParams FParams;
};

// This process's TCP connections to APorta (their descriptors), as the kernel lists them.
std::vector<int> ConexoesParaAPorta(int APorta) {
    std::set<unsigned long> inodes;
    for (const char* tabela : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(tabela);
        std::string linha;
        std::getline(in, linha);
        while (std::getline(in, linha)) {
            // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
            std::istringstream campos(linha);
            std::string sl, local, remoto, estado, filas, relogio, reenvios, uid, prazo;
            unsigned long inode = 0;
            if (!(campos >> sl >> local >> remoto >> estado >> filas >> relogio >> reenvios >> uid >> prazo >>
                  inode))
                continue;
            const auto doisPontos = remoto.rfind(':');
            if (doisPontos != std::string::npos && inode != 0 &&
                std::strtol(remoto.c_str() + doisPontos + 1, nullptr, 16) == APorta)
                inodes.insert(inode);
        }
    }
    std::vector<int> descritores;
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator("/proc/self/fd", erro)) {
        const std::string alvo = std::filesystem::read_symlink(entrada.path(), erro).string();
        for (unsigned long inode : inodes)
            if (alvo == "socket:[" + std::to_string(inode) + "]")
                descritores.push_back(std::stoi(entrada.path().filename().string()));
    }
    return descritores;
}

// Waits until the server has closed one of the sessions (its end of the stream reached this side), at most
// ASegundos: the event that makes the next statement on them fail.
bool SessaoEncerradaPeloServidor(const std::vector<int>& ADescritores, int ASegundos) {
    std::vector<pollfd> sessoes;
    for (int fd : ADescritores)
        sessoes.push_back({fd, POLLIN | POLLRDHUP, 0});
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(ASegundos);
    while (std::chrono::steady_clock::now() < limite) {
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        const int prontos = ::poll(sessoes.data(), sessoes.size(), static_cast<int>(resta.count()) + 1);
        if (prontos > 0)
            return true;
        if (prontos < 0 && errno != EINTR)
            return false;
    }
    return false;
}

int ContarTabelas(Platform::Db::IDBConnection& AConnection) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText("SELECT COUNT(*) FROM RDB$RELATIONS");
    query->Open();
    return query->Fields()[0].AsInteger();
}

// The workstation's own server killed under an open connection: the clerk reads that the connection was lost,
// in Portuguese; the handler starts the server again, and the same connection works at its next use.
TEST_F(HandlerTest, AKilledLocalServerIsToldInPortugueseStartedAgainAndReconnected) {
    TServidorDoTeste servidor(3400);
    auto connection = Platform::Db::CreateConnection(servidor.Params());
    connection->Connect();
    EXPECT_GT(ContarTabelas(*connection), 0);

    servidor.Sinal(SIGKILL, true);
    std::exception_ptr error;
    try {
        ContarTabelas(*connection);
    } catch (...) {
        error = std::current_exception();
    }
    ASSERT_TRUE(error);
    const RExceptionDecision decision = TTratamentoExcecoes::Classify(error);
    EXPECT_EQ(decision.Action, TExceptionAction::ErrorBox);
    EXPECT_EQ(decision.Message, TTratamentoExcecoes::MensagemConexaoPerdida);

    TTratamentoExcecoes::SetAoPerderConexao(
        [&] { return servidor.Instalacao().ReiniciarServidorSeParado(); });
    TTratamentoExcecoes::OnException(error);
    Platform::Rtl::TMainThreadDispatcher::ProcessPending();
    ASSERT_EQ(FForm->Shown().size(), 1u);
    EXPECT_EQ(FForm->Shown()[0].Message, std::string(TTratamentoExcecoes::MensagemConexaoPerdida) +
                                             TTratamentoExcecoes::MensagemServidorReiniciado);
    EXPECT_TRUE(TInstalacaoLocal::PortaResponde(servidor.Porta()));
    // The connection that lost its session connects again at its next use.
    EXPECT_GT(ContarTabelas(*connection), 0);
    // A server that answers is left alone.
    EXPECT_FALSE(servidor.Instalacao().ReiniciarServidorSeParado());
    connection->Disconnect();
}

// The workstation's own server told to end (SIGTERM) or killed under an open connection: the first lost
// connection already starts it again and says so, even while the ending server still holds its port, and the
// connection works at its next use.
TEST_F(HandlerTest, AnEndedLocalServerIsStartedAgainAtTheFirstLostConnection) {
    TServidorDoTeste servidor(3600);
    TTratamentoExcecoes::SetAoPerderConexao(
        [&] { return servidor.Instalacao().ReiniciarServidorSeParado(); });
    auto connection = Platform::Db::CreateConnection(servidor.Params());
    connection->Connect();
    for (const int sinal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sinal);
        EXPECT_GT(ContarTabelas(*connection), 0);
        const std::vector<int> sessoes = ConexoesParaAPorta(servidor.Porta());
        ASSERT_FALSE(sessoes.empty());
        servidor.Sinal(sinal);
        // The ending server closes the session some time after the signal: that close is waited for, and the
        // statement after it is the first to meet the ended server. Now and then (once in about a hundred
        // starts on a busy machine) Firebird takes no action on a SIGTERM: its handler is in place, nothing
        // is pending, the sessions stay open and later SIGTERMs are ignored too; that server is killed
        // instead.
        if (!SessaoEncerradaPeloServidor(sessoes, 30)) {
            ASSERT_EQ(sinal, SIGTERM) << "a killed server kept its session";
            servidor.Sinal(SIGKILL);
            ASSERT_TRUE(SessaoEncerradaPeloServidor(sessoes, 30)) << "the killed server kept its session";
        }
        std::exception_ptr error;
        try {
            ContarTabelas(*connection);
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error);
        const std::size_t antes = FForm->Shown().size();
        TTratamentoExcecoes::OnException(error);
        Platform::Rtl::TMainThreadDispatcher::ProcessPending();
        ASSERT_EQ(FForm->Shown().size(), antes + 1);
        EXPECT_EQ(FForm->Shown().back().Message, std::string(TTratamentoExcecoes::MensagemConexaoPerdida) +
                                                     TTratamentoExcecoes::MensagemServidorReiniciado);
        EXPECT_GT(ContarTabelas(*connection), 0);
    }
    connection->Disconnect();
}

// The workstation's own server stopped (SIGSTOP) while a save runs: the save ends at the installation's time
// limit instead of holding the window, the clerk reads in Portuguese that the server did not answer within
// that many seconds, nothing of the save is written, and once the server runs again the same connection
// works.
TEST_F(HandlerTest, AStoppedServerEndsTheSaveAtTheTimeLimitInPortugueseAndTheConnectionWorksAfterIt) {
    TServidorDoTeste servidor(3450, "TempoLimiteBanco=2\n");
    EXPECT_EQ(TInstallationSettings::Instance()->TempoLimiteBanco(), 2);
    EXPECT_EQ(servidor.Params().Value("StatementTimeout"), "2");
    auto connection = Platform::Db::CreateConnection(servidor.Params());
    connection->Connect();
    connection->CreateQuery()->ExecSQL(
        "CREATE TABLE CONTRIBUINTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))");
    // The server also stops answering the program's own restart check: it is not restarted, only waited for.
    TTratamentoExcecoes::SetAoPerderConexao(
        [&] { return servidor.Instalacao().ReiniciarServidorSeParado(); });

    servidor.Sinal(SIGSTOP);
    const auto started = std::chrono::steady_clock::now();
    std::exception_ptr error;
    try {
        auto tx = connection->BeginTransaction();
        auto insert = connection->CreateQuery();
        insert->SetSQLText("INSERT INTO CONTRIBUINTE (ID, NOME) VALUES (1, 'Maria')");
        insert->ExecSQL();
        tx->Commit();
    } catch (...) {
        error = std::current_exception();
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(error);
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 2.0 + 1.0 + 5.0);
    TTratamentoExcecoes::OnException(error);
    Platform::Rtl::TMainThreadDispatcher::ProcessPending();
    ASSERT_EQ(FForm->Shown().size(), 1u);
    EXPECT_EQ(FForm->Shown()[0].Message, TTratamentoExcecoes::MensagemTempoEsgotado(2));
    EXPECT_NE(FForm->Shown()[0].Message.find("não respondeu em 2 s"), std::string::npos);

    servidor.Sinal(SIGCONT);
    EXPECT_GT(ContarTabelas(*connection), 0);
    auto count = connection->CreateQuery();
    count->SetSQLText("SELECT COUNT(*) FROM CONTRIBUINTE");
    count->Open();
    EXPECT_EQ(count->Fields()[0].AsInteger(), 0);
    connection->Disconnect();
}

// Two installations on one port, as two first runs started at once choose it (each finds it free, and the
// first server to start takes it): the second's start finds the port answering, but not by the server it
// started. That server is ended, and the installation's own moves to the next free port, which its
// configuration and its connection settings then name; it never talks to the other's server, which would
// refuse its password in English. The other installation's server goes on undisturbed.
TEST_F(HandlerTest, AnotherInstallationsServerOnThePortIsNeverUsedTheOwnTakesTheNextPort) {
    TServidorDoTeste outra(3500);
    Platform::Db::Testing::TTempFolder folder("zuv-second-install");
    const std::string pasta = folder.Path().string() + "/zuv/";
    std::filesystem::create_directories(pasta + "dados");
    TInstalacaoLocal::GerarSegredos(pasta + "instalacao.ini");
    TFuncoesPath::SetPastaAplicacao(pasta);
    TInstallationSettings::Reload();
    const std::string senha = TInstallationSettings::Instance()->SenhaPadraoBanco();
    TInstalacaoLocal instalacao(pasta);
    struct TFim {
        TInstalacaoLocal& Instalacao;
        ~TFim() {
            try {
                const int pid =
                    std::stoi(Platform::Rtl::ReadFileBytes(Instalacao.PastaServidor() + "firebird.pid"));
                ::kill(pid, SIGTERM);
                for (int i = 0; i < 600 && ::kill(pid, 0) == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            } catch (...) {
            }
        }
    } fim{instalacao};
    // The installation's database, made on a server of its own, which then stops.
    int primeira = TInstalacaoLocal::PortaLivre(3520);
    instalacao.CriarServidor(primeira, senha);
    primeira = instalacao.IniciarServidorProprio(primeira);
    TInstalacaoLocal::GravarConexaoLocal(pasta, primeira, senha);
    EXPECT_TRUE(instalacao.ServidorProprioEscuta(primeira));
    auto params =
        TdmConnection::DriverParams("127.0.0.1", primeira, pasta + "dados/zuv.fdb", "SYSDBA", senha);
    Platform::Db::CreateFirebirdDatabase(params);
    {
        auto connection = Platform::Db::CreateConnection(params);
        connection->Connect();
        connection->CreateQuery()->ExecSQL("CREATE TABLE VERSION (CURRENT_VERSION INTEGER)");
        connection->CreateQuery()->ExecSQL("INSERT INTO VERSION (CURRENT_VERSION) VALUES (58)");
        connection->Disconnect();
    }
    const int pid = std::stoi(Platform::Rtl::ReadFileBytes(instalacao.PastaServidor() + "firebird.pid"));
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 600 && ::kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Its server made again on the port the other installation's server holds, as the first run made it.
    instalacao.CriarServidor(outra.Porta(), senha);
    {
        TArquivoINI ini;
        ini.Port = outra.Porta();
        ini.Salvar();
    }
    EXPECT_FALSE(instalacao.ServidorProprioEscuta(outra.Porta()));
    EXPECT_THROW(instalacao.IniciarServidor(outra.Porta()), EPortaOcupada);
    instalacao.Preparar();
    const int porta = TArquivoINI().Port;
    EXPECT_NE(porta, outra.Porta());
    EXPECT_TRUE(instalacao.ServidorProprioEscuta(porta));
    EXPECT_FALSE(instalacao.ServidorProprioEscuta(outra.Porta()));
    EXPECT_NE(Platform::Rtl::ReadFileBytes(instalacao.PastaServidor() + "conf/firebird.conf")
                  .find("RemoteServicePort = " + std::to_string(porta)),
              std::string::npos);
    // Each installation reaches its own database on its own server with its own password.
    params.SetValue("Port", std::to_string(porta));
    auto propria = Platform::Db::CreateConnection(params);
    propria->Connect();
    auto versao = propria->CreateQuery();
    versao->SetSQLText("SELECT CURRENT_VERSION FROM VERSION");
    versao->Open();
    EXPECT_EQ(versao->Fields()[0].AsInteger(), 58);
    propria->Disconnect();
    EXPECT_TRUE(outra.Instalacao().ServidorProprioEscuta(outra.Porta()));
    auto daOutra = Platform::Db::CreateConnection(outra.Params());
    daOutra->Connect();
    EXPECT_GT(ContarTabelas(*daOutra), 0);
    daOutra->Disconnect();
    // A second start finds its own server listening and changes nothing.
    instalacao.Preparar();
    EXPECT_EQ(TArquivoINI().Port, porta);
}

// A time limit that is no whole number of seconds is named, and the installation file is refused as damaged.
TEST(InstallationTimeLimit, AnUnreadableLimitIsNamedAndRefused) {
    for (const char* valor : {"0", "abc", "3601", "2.5", "-4"})
        EXPECT_EQ(TInstallationSettings::LerTempoLimiteBanco(valor), 0) << valor;
    EXPECT_EQ(TInstallationSettings::LerTempoLimiteBanco(" 45 "), 45);
    Platform::Db::Testing::TTempFolder folder("zuv-time-limit");
    const std::string arquivo = folder.Path().string() + "/instalacao.ini";
    TInstalacaoLocal::GerarSegredos(arquivo);
    EXPECT_EQ(TInstalacaoLocal::ProblemaInstalacao(arquivo, true, true), "");
    EXPECT_EQ(TInstallationSettings(arquivo).TempoLimiteBanco(),
              TInstallationSettings::TempoLimiteBancoPadrao);
    Platform::Rtl::WriteFileBytes(
        arquivo, Platform::Rtl::ReadFileBytes(arquivo) + "\nTempoLimiteBanco=depressa\n", 0600);
    EXPECT_NE(TInstalacaoLocal::ProblemaInstalacao(arquivo, true, true).find("TempoLimiteBanco"),
              std::string::npos);
    try {
        TInstallationSettings(arquivo).TempoLimiteBanco();
        ADD_FAILURE() << "the damaged limit was read";
    } catch (const EInstallationSettings& e) {
        EXPECT_NE(std::string(e.what()).find("TempoLimiteBanco"), std::string::npos);
    }
}
