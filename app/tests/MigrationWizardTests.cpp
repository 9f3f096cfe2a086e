// The database update wizard driven headless on the loopback server: its pages and buttons, a run that
// migrates, a run whose step fails and is undone by the restore, and the stale updating flag.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include "AppTestEnvironment.h"
#include "Migration.Configure.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "Platform.Rtl.Threads.h"
#include "UFMigration.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Migrations.Testing.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

using namespace Zuv::App;
namespace fs = std::filesystem;
namespace MT = Zuv::Migrations::Testing;

namespace {

// The data module's connection pointed at a server copy of a migrated template; put back afterwards.
class MigrationWizard : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path source = MT::TemplateFile(FromVersion());
        AppTest::PrepareShell();
        FFile = AppTest::DatabaseFolder() + "assistente-" + std::to_string(FromVersion()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".fdb";
        fs::remove(FFile);
        fs::copy_file(source, FFile);
        fs::permissions(FFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        auto& connection = *dmConnection().Connection();
        connection.Disconnect();
        FSaved = connection.Params();
        auto params = AppTest::DatabaseParams();
        params.SetValue("Database", FFile);
        connection.Params() = params;
        connection.Connect();
        // The general log is written on this connection: the copy gets the shell's log tables.
        TDatabaseUtils::VerificarEstrutura();
        MT::Exec(connection, "DELETE FROM LOG_GERAL");
    }
    void TearDown() override {
        auto& connection = *dmConnection().Connection();
        connection.Disconnect();
        connection.Params() = FSaved;
        connection.Connect();
        try {
            Platform::Db::DropFirebirdDatabase(Params());
        } catch (...) {
        }
        std::error_code ignored;
        fs::remove(FFile, ignored);
        fs::remove_all(TBackupThread::PastaBackup(), ignored);
    }
    virtual int FromVersion() const { return 29; }
    Platform::Db::TConnectionParams Params() const {
        auto params = AppTest::DatabaseParams();
        params.SetValue("Database", FFile);
        return params;
    }
    std::shared_ptr<Platform::Db::IDBConnection> Open() const {
        auto connection = Platform::Db::CreateConnection(Params());
        connection->Connect();
        return connection;
    }
    // Welcome -> ready -> (ticked) process, then the run until it ends.
    void Run(TFMigration& form, AppTest::TMainLoop& loop) {
        form.FormShow();
        form.Avancar();
        form.ckConfirmarClick(true);
        form.Avancar();
        ASSERT_EQ(form.Pagina(), TPaginaMigracao::PaginaProcesso);
        EXPECT_FALSE(form.CancelarHabilitado()); // a backup runs
        EXPECT_FALSE(form.Cancelar());
        loop.RunUntil([&] { return !form.Trabalhando(); });
        ASSERT_FALSE(form.Trabalhando());
    }

    // The general-log texts of the wizard, oldest first.
    std::vector<std::string> Historicos() const {
        std::vector<std::string> out;
        for (const auto& row :
             MT::Rows(*Open(), "SELECT HISTORICO FROM LOG_GERAL WHERE TIPO = 'MIGRATE' ORDER BY ID"))
            out.push_back(row[0].AsString());
        return out;
    }

    std::string FFile;
    Platform::Db::TConnectionParams FSaved;
};

} // namespace

TEST_F(MigrationWizard, PagesButtonsAndTheSummary) {
    TFMigration form;
    form.CurrentVersion = 29;
    form.TargetVersion = 58;
    int closed = 0;
    form.OnClose = [&] { ++closed; };
    form.FormShow();
    EXPECT_NE(form.Resumo().find("se encontra na versão 29 e será atualizada para a versão 58;"),
              std::string::npos);
    EXPECT_EQ(form.Resumo().find('@'), std::string::npos);
    EXPECT_EQ(form.Titulo(), "Assistente de Atualização do Banco de Dados");
    EXPECT_FALSE(form.VoltarHabilitado());
    EXPECT_TRUE(form.AvancarHabilitado());
    EXPECT_FALSE(form.IndicadorPendente());
    form.Avancar();
    EXPECT_EQ(form.Pagina(), TPaginaMigracao::PaginaTudoPronto);
    EXPECT_FALSE(form.AvancarHabilitado());
    form.ckConfirmarClick(true);
    EXPECT_TRUE(form.AvancarHabilitado());
    form.ckConfirmarClick(false);
    EXPECT_FALSE(form.AvancarHabilitado());
    form.Avancar();
    EXPECT_EQ(form.Pagina(), TPaginaMigracao::PaginaTudoPronto);
    form.Voltar();
    EXPECT_EQ(form.Pagina(), TPaginaMigracao::PaginaBemVindo);
    EXPECT_TRUE(form.Cancelar());
    EXPECT_EQ(closed, 1);
}

TEST_F(MigrationWizard, AFailedStepIsUndoneByTheRestoreAndTheErrorPageNamesItsClass) {
    // Version 30 adds a column and then fills it: an update refused by a trigger fails the step half-way.
    MT::Exec(*Open(), "CREATE EXCEPTION E_FALHA_TESTE 'falha forçada'");
    MT::Exec(*Open(), "CREATE TRIGGER TB_PARAMETROS_FALHA FOR TB_PARAMETROS BEFORE UPDATE AS BEGIN EXCEPTION "
                      "E_FALHA_TESTE; END");
    AppTest::TMainLoop loop;
    TFMigration form;
    form.CurrentVersion = 29;
    form.TargetVersion = 30;
    ASSERT_NO_FATAL_FAILURE(Run(form, loop));

    ASSERT_EQ(form.Pagina(), TPaginaMigracao::PaginaErro);
    ASSERT_EQ(form.MemoErro().size(), 1u);
    EXPECT_EQ(form.MemoErro()[0], form.TextoErro());
    EXPECT_NE(form.TextoErro().find(": "), std::string::npos);
    EXPECT_EQ(form.TextoErro()[0], 'E') << form.TextoErro();
    const auto& log = form.MemoLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "MIGRATE: Migração abortada!"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "RESTORE: Banco de dados restaurado!"), log.end());

    // The restored database is the one before the run: version 29, no flag, nothing of step 30.
    auto restored = Open();
    EXPECT_EQ(MT::RecordedVersion(*restored), 29);
    EXPECT_FALSE(MT::UpdatingFlag(*restored));
    EXPECT_FALSE(MT::ColumnExists(*restored, "TB_PARAMETROS", "PREENCHER_DATA_NA_OP"));

    form.lb_ver_logClick();
    form.lb_ver_logClick();
    EXPECT_EQ(form.MemoVerLog().size(), 2 * log.size());
    int closed = 0;
    form.OnClose = [&] { ++closed; };
    form.Finalizar();
    EXPECT_EQ(closed, 1);
}

class MigrationWizardLastStep : public MigrationWizard {
protected:
    int FromVersion() const override { return 57; }
};

TEST_F(MigrationWizardLastStep, ASuccessfulRunMigratesLogsInOrderAndRestartsTheProgram) {
    AppTest::TMainLoop loop;
    TFMigration form;
    form.CurrentVersion = 57;
    form.TargetVersion = 58;
    int restarts = 0, closed = 0;
    form.OnRestart = [&] { ++restarts; };
    form.OnClose = [&] { ++closed; };
    ASSERT_NO_FATAL_FAILURE(Run(form, loop));
    ASSERT_EQ(form.Pagina(), TPaginaMigracao::PaginaSucesso) << form.TextoErro();
    EXPECT_EQ(form.Titulo(), "Base de Dados Atualizada!");
    EXPECT_EQ(MT::RecordedVersion(*Open()), 58);

    const auto rows = Historicos();
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows.front(), "Backup Iniciado.");
    EXPECT_EQ(rows[1].rfind("Backup Finalizado com sucesso. Salvo em: ", 0), 0u);
    EXPECT_EQ(rows[2], "Migração Iniciada. Versão 57 para 58.");
    EXPECT_EQ(rows[3].rfind("Log: Alterando tamanho da coluna ", 0), 0u);
    EXPECT_EQ(rows.back(), "Migração Finalizada com sucesso.");

    form.Finalizar();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(MigrationWizardLastStep, AStaleUpdatingFlagIsClearedOnlyHereAndLeavesALogRow) {
    {
        Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
        Vantrel::Migration::TExecute execute(
            Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, dmConnection().Connection()));
        execute.updateIsUpdating(true);
    }
    TFMigration form;
    form.CurrentVersion = 57;
    form.TargetVersion = 58;
    form.FormShow();
    ASSERT_TRUE(form.IndicadorPendente());
    EXPECT_FALSE(form.AvancarHabilitado());
    {
        // Another station attached: not offered.
        auto other = Open();
        form.FormShow();
        EXPECT_FALSE(form.PodeLimparIndicador());
        form.LimparIndicador();
        EXPECT_TRUE(MT::UpdatingFlag(*Open()));
    }
    form.FormShow();
    ASSERT_TRUE(form.PodeLimparIndicador()) << form.AvisoIndicador();
    form.LimparIndicador();
    EXPECT_FALSE(form.IndicadorPendente());
    EXPECT_TRUE(form.AvancarHabilitado());
    EXPECT_FALSE(MT::UpdatingFlag(*Open()));
    const auto rows = Historicos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("removido"), std::string::npos);
}

TEST_F(MigrationWizard, AWorkerThatCannotBeMadeLeavesTheProcessPageWithTheErrorAndStartsNothing) {
    struct RCase {
        const char* Param;
        const char* Value;
        const char* Message;
    };
    auto& params = dmConnection().Connection()->Params();
    const auto saved = params;
    for (const auto& k :
         {RCase{"Server", "", "O parâmetro \"Server\" da conexão está vazio."},
          RCase{"Server", "  /3050", "O parâmetro \"Server\" da conexão está vazio."},
          RCase{"Port", "porta", "O parâmetro \"Port\" da conexão não é um número: \"porta\"."}}) {
        SCOPED_TRACE(std::string(k.Param) + "=" + k.Value);
        params = saved;
        params.SetValue(k.Param, k.Value);
        TFMigration form;
        form.CurrentVersion = 29;
        form.TargetVersion = 30;
        form.FormShow();
        form.Avancar();
        form.ckConfirmarClick(true);
        try {
            form.Avancar();
            ADD_FAILURE() << "the worker was made";
        } catch (const Vantrel::Core::EBusinessException& e) {
            EXPECT_EQ(std::string(e.what()), k.Message);
        }
        EXPECT_EQ(form.Pagina(), TPaginaMigracao::PaginaProcesso);
        EXPECT_FALSE(form.Trabalhando());
        EXPECT_TRUE(form.MemoLog().empty());
        EXPECT_TRUE(form.CancelarHabilitado());
        int closed = 0;
        form.OnClose = [&] { ++closed; };
        EXPECT_TRUE(form.Cancelar());
        EXPECT_EQ(closed, 1);
    }
    params = saved;
    EXPECT_EQ(MT::RecordedVersion(*Open()), 29);
}
