// The backup wizard's path on the tests' database: the pages, the preference of the folder, the real backup
// into the chosen folder, and the general-log rows with the backup thread's number.
#include <filesystem>
#include "AccessTestSupport.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Files.h"
#include "UArquivoINI.h"
#include "ZipTestSupport.h"
#include "UFBackupRestore.Presenter.h"
#include "uGlobalConfig.h"

using namespace Zuv::App;
using P = TPaginaBackup;

namespace {
// Walks the wizard's presenter through its pages as a user would, with a real backup thread and
// the main loop behind it. Advancing from the last preparatory page starts the work; the loop then
// has to run until the success or the error page appears. The running flags in the global
// configuration, the stored folder preference and the log rows are shared state, so the tests
// clear the log just before the start and check the flags on both sides of the run.
class BackupWizardTest : public AppTest::TLoginFixture {};
} // namespace

TEST_F(BackupWizardTest, BacksUpIntoTheChosenFolder) {
    Users()->SetUsuarioLogado("#SUPORTE");
    Platform::Db::Testing::TTempFolder destino("zuv-wizard");
    std::filesystem::permissions(destino.Path(), std::filesystem::perms::all);
    AppTest::TMainLoop loop;
    TFBackupRestorePresenter wizard;
    wizard.IsBackup = true;
    EXPECT_EQ(wizard.Mostrar(), "Assistente de Backup");
    EXPECT_EQ(wizard.Pagina(), P::PaginaBackupBemVindo);
    EXPECT_FALSE(wizard.VoltarHabilitado());
    wizard.Avancar();
    ASSERT_EQ(wizard.Pagina(), P::PaginaBackupDestino);
    // Holds only while no folder has been stored for this user; the end of this test stores one.
    EXPECT_TRUE(wizard.PastaPadrao) << "no preference: the default folder";
    EXPECT_FALSE(wizard.ArvoreHabilitada());
    wizard.EscolherPastaPadrao(false);
    wizard.PastaEscolhida = destino.Path().string();
    wizard.Avancar();
    ASSERT_EQ(wizard.Pagina(), P::PaginaBackupResumo);
    // The folder was chosen without a final separator, and the summary, the preference and the log
    // all show it with one.
    const std::string pasta = destino.Path().string() + "/";
    EXPECT_NE(wizard.Resumo().find("Localização do Backup: " + pasta), std::string::npos) << wizard.Resumo();
    // The preference is already saved on reaching the summary, before any backup has been made.
    EXPECT_EQ(TArquivoINI_Preferencias("#SUPORTE").PathUltimoBackup, pasta);
    // Cleared right before the start, so the two rows counted below can only come from this run.
    AppTest::ClearLogRows();
    wizard.Avancar();
    EXPECT_EQ(wizard.Pagina(), P::PaginaBackupProcesso);
    EXPECT_FALSE(wizard.AvancarHabilitado());
    EXPECT_FALSE(wizard.VoltarHabilitado());
    EXPECT_TRUE(GlobalConfig().BackupThreadRunning());
    // From here to the loop, the wizard is checked while it still takes the backup as running;
    // after the loop the same questions must give the opposite answers.
    auto form = Form();
    EXPECT_FALSE(wizard.PodeFechar()) << "closing is refused while the backup runs";
    EXPECT_EQ(form->Shown().back().Message.rfind("Foi detectado um backup de dados em andamento.", 0), 0u);
    // Waits for either ending, since a failed backup never reaches the success page; the next line
    // then tells them apart and shows the error.
    loop.RunUntil([&] { return wizard.Pagina() == P::PaginaSucesso || wizard.Pagina() == P::PaginaErro; });
    ASSERT_EQ(wizard.Pagina(), P::PaginaSucesso) << wizard.ErroTexto();
    EXPECT_EQ(wizard.Titulo(), "Backup finalizado com sucesso!");
    EXPECT_TRUE(wizard.FinalizarHabilitado());
    EXPECT_FALSE(GlobalConfig().BackupThreadRunning());
    const auto rows = AppTest::LogRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Tipo + "/" + rows[0].Subtipo, "BACKUP/INICIO");
    EXPECT_EQ(rows[0].Historico.rfind("ThreadID: ", 0), 0u);
    EXPECT_NE(rows[0].Historico.find("; Backup Iniciado."), std::string::npos);
    EXPECT_EQ(rows[1].Tipo + "/" + rows[1].Subtipo, "BACKUP/OK");
    const auto saved = rows[1].Historico.find("Salvo em: " + pasta + "BACKUP_ZUV_");
    ASSERT_NE(saved, std::string::npos) << rows[1].Historico;
    // "Salvo em: " is 10 characters long, so the cut starts at the path. The path must be the last
    // thing in the text, as everything after it is taken.
    const std::string archive = rows[1].Historico.substr(saved + 10);
    EXPECT_TRUE(std::filesystem::exists(archive)) << archive;
    EXPECT_TRUE(TFBackupRestorePresenter::ArquivoQualificado(archive));
    EXPECT_TRUE(wizard.PodeFechar());
    // The next time the destination page offers the folder of the preference.
    TFBackupRestorePresenter next;
    // A second presenter shares nothing with the first but the stored preference, so the folder it
    // offers must have come from there.
    next.IsBackup = true;
    next.Mostrar();
    next.Avancar();
    EXPECT_FALSE(next.PastaPadrao);
    EXPECT_EQ(next.PastaEscolhida, pasta);
}

TEST_F(BackupWizardTest, AFailedSafetyBackupNeverStartsTheRestore) {
    Users()->SetUsuarioLogado("#SUPORTE");
    Platform::Db::Testing::TTempFolder origem("zuv-restore");
    std::filesystem::permissions(origem.Path(), std::filesystem::perms::all);
    const std::string pasta = origem.Path().string() + "/";
    // The entry is named like the archive without ".zip", which makes it qualify. Its content is
    // no database, which does not matter because the restore must not get that far.
    AppTest::WriteZip(pasta + "BACKUP_ZUV_2024-01-01_10-00-00.fbk.zip",
                      {{"BACKUP_ZUV_2024-01-01_10-00-00.fbk", "x"}});
    // The safety backup's copy into this folder finds its name taken for every second of the next minute, so
    // it fails (a copy never overwrites).
    const auto agora = Platform::Rtl::Now();
    // Makes 65 files, from 5 seconds before to 59 after. They have valid names but are not zip
    // archives, so the wizard's list leaves them out.
    for (int s = -5; s < 60; ++s)
        Platform::Rtl::WriteFileBytes(
            pasta + TBackupThread::NomeArquivoBackup(Platform::Rtl::IncMilliSecond(agora, s * 1000LL)) +
                ".zip",
            "ocupado");
    AppTest::TMainLoop loop;
    TFBackupRestorePresenter wizard;
    wizard.IsBackup = false;
    EXPECT_EQ(wizard.Mostrar(), "Assistente de Restauração de Backup");
    wizard.Avancar();
    ASSERT_EQ(wizard.Pagina(), P::PaginaRestoreLocal);
    wizard.EscolherPastaPadrao(false);
    wizard.PastaEscolhida = origem.Path().string();
    wizard.Avancar();
    ASSERT_EQ(wizard.Pagina(), P::PaginaRestoreSelecionarBackup);
    ASSERT_EQ(wizard.Backups().size(), 1u) << "only the archive that qualifies is offered";
    wizard.Avancar();
    ASSERT_EQ(wizard.Pagina(), P::PaginaRestoreTudoPronto);
    EXPECT_FALSE(wizard.AvancarHabilitado()) << "the terms must be accepted first";
    // Advancing without accepting the terms must do nothing, even when called directly and not
    // through the disabled button.
    wizard.Avancar();
    EXPECT_EQ(wizard.Pagina(), P::PaginaRestoreTudoPronto);
    wizard.Concordo = true;
    AppTest::ClearLogRows();
    // Another station, working as the safety backup starts.
    auto outraEstacao = AppTest::ConnectDatabase();
    wizard.Avancar();
    // The restore already counts as running during its safety backup.
    EXPECT_TRUE(GlobalConfig().RestoreThreadRunning());
    loop.RunUntil([&] { return wizard.Pagina() == P::PaginaSucesso || wizard.Pagina() == P::PaginaErro; });
    ASSERT_EQ(wizard.Pagina(), P::PaginaErro);
    EXPECT_FALSE(wizard.RestoreSucess());
    EXPECT_FALSE(wizard.ErroTexto().empty());
    EXPECT_FALSE(GlobalConfig().RestoreThreadRunning());
    EXPECT_FALSE(GlobalConfig().BackupThreadRunning());
    EXPECT_TRUE(GlobalDBConnection()->Connected())
        << "the connection is open again after a restore-path error";
    // Its session was ended as the safety backup started, before anything could be overwritten.
    EXPECT_THROW(
        {
            auto consulta = outraEstacao->CreateQuery();
            consulta->SetSQLText("select count(*) from rdb$relations");
            consulta->Open();
        },
        Platform::Db::EDatabaseError);
    std::vector<std::string> rows;
    for (const auto& row : AppTest::LogRows())
        rows.push_back(row.Tipo + "/" + row.Subtipo);
    // The exact list shows that no row about the restore itself was written between the safety
    // backup and the error.
    EXPECT_EQ(rows, (std::vector<std::string>{"RESTORE/BACKUP", "RESTORE/ERRO"}));
    EXPECT_NE(AppTest::LogRows().back().Historico.find("Erro ao fazer o backup: "), std::string::npos);
    EXPECT_EQ(wizard.Titulo(), "Erro ao efetuar a restauração de dados!");
    EXPECT_TRUE(wizard.PodeFechar());
}
