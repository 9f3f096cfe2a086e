// The backup wizard's path on the tests' database: the pages, the preference of the folder, the real backup into
// the chosen folder, and the general-log rows with the backup thread's number.
#include <filesystem>
#include "AccessTestSupport.h"
#include "Platform.Db.Testing.h"
#include "UArquivoINI.h"
#include "UFBackupRestore.Presenter.h"
#include "uGlobalConfig.h"

using namespace Zuv::App;
using P = TPaginaBackup;

namespace {
class BackupWizardTest : public AppTest::TLoginFixture {};
}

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
    EXPECT_TRUE(wizard.PastaPadrao) << "no preference: the default folder";
    EXPECT_FALSE(wizard.ArvoreHabilitada());
    wizard.EscolherPastaPadrao(false);
    wizard.PastaEscolhida = destino.Path().string();
    wizard.Avancar();
    ASSERT_EQ(wizard.Pagina(), P::PaginaBackupResumo);
    const std::string pasta = destino.Path().string() + "/";
    EXPECT_NE(wizard.Resumo().find("Localização do Backup: " + pasta), std::string::npos) << wizard.Resumo();
    EXPECT_EQ(TArquivoINI_Preferencias("#SUPORTE").PathUltimoBackup, pasta);
    AppTest::ClearLogRows();
    wizard.Avancar();
    EXPECT_EQ(wizard.Pagina(), P::PaginaBackupProcesso);
    EXPECT_FALSE(wizard.AvancarHabilitado());
    EXPECT_FALSE(wizard.VoltarHabilitado());
    EXPECT_TRUE(GlobalConfig().BackupThreadRunning());
    auto form = Form();
    EXPECT_FALSE(wizard.PodeFechar()) << "closing is refused while the backup runs";
    EXPECT_EQ(form->Shown().back().Message.rfind("Foi detectado um backup de dados em andamento.", 0), 0u);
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
    const std::string archive = rows[1].Historico.substr(saved + 10);
    EXPECT_TRUE(std::filesystem::exists(archive)) << archive;
    EXPECT_TRUE(TFBackupRestorePresenter::ArquivoQualificado(archive));
    EXPECT_TRUE(wizard.PodeFechar());
    // The next time the destination page offers the folder of the preference.
    TFBackupRestorePresenter next;
    next.IsBackup = true;
    next.Mostrar();
    next.Avancar();
    EXPECT_FALSE(next.PastaPadrao);
    EXPECT_EQ(next.PastaEscolhida, pasta);
}
