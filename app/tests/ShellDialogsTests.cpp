// The rules of the small windows headless: the period and competence of the listings' dialogs, the archives
// the restore offers, the secrets of a new installation and the update window's texts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include "Platform.Db.Testing.h"
#include "Platform.Db.Zip.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.IniFiles.h"
#include "UFAtualizacao.Presenter.h"
#include "UFBackupRestore.Presenter.h"
#include "UFEscolherPeriodo.Presenter.h"
#include "uInstalacaoLocal.h"
#include "uInstallationSettings.h"
#include "Vantrel.XData.Json.h"
#include "ZipTestSupport.h"

using namespace Zuv::App;
using Platform::Rtl::FormatDateTime;
using Platform::Rtl::TDateTime;

// Drives the logic behind several small windows through plain calls, with no window created: texts
// go in as strings, and answers come back as return values or through reference parameters. The
// period, competence and release-note tests work on literals alone. The archive and secrets tests
// write real files, each in a temporary folder of its own, so no test depends on another. Within
// the secrets test the order matters, because each step works on the file the step before it left.
TEST(ChoiceDialogs, PeriodNeedsBothDatesAndIsSwapped) {
    struct RCase {
        std::string Inicial, Final;
        bool Ok;
        std::string Aviso, Data1, Data2;
    };
    for (const auto& c :
         std::vector<RCase>{{"31/12/2024", "01/01/2024", true, "", "01/01/2024", "31/12/2024"},
                            {"01/01/2024", "31/12/2024", true, "", "01/01/2024", "31/12/2024"},
                            {"__/__/____", "31/12/2024", false, "Preencha os campos!", "", ""},
                            {"01/01/2024", "", false, "Preencha os campos!", "", ""},
                            {"31/02/2024", "01/03/2024", false, "Data Inválida!", "", ""}}) {
        // The edits are copied because Confirmar takes them by reference and may rewrite them. The
        // first row goes in as 31/12/2024 and 01/01/2024 and must come back the other way round.
        std::string inicial = c.Inicial, final_ = c.Final, aviso;
        TDateTime d1{0}, d2{0};
        EXPECT_EQ(TEscolhaPeriodo::Confirmar(inicial, final_, d1, d2, aviso), c.Ok)
            << c.Inicial << " " << c.Final;
        EXPECT_EQ(aviso, c.Aviso);
        // A refused period promises only its message, so the dates are compared for accepted rows
        // alone.
        if (c.Ok) {
            EXPECT_EQ(FormatDateTime("dd/mm/yyyy", d1), c.Data1);
            EXPECT_EQ(FormatDateTime("dd/mm/yyyy", d2), c.Data2);
            EXPECT_EQ(inicial, c.Data1) << "the edits show the swapped values";
            EXPECT_EQ(final_, c.Data2);
        }
    }
    // The taxpayer-status dialog also needs the status, but not the taxpayer.
    std::string inicial = "01/01/2024", final_ = "02/01/2024", aviso, vazio;
    TDateTime d1{0}, d2{0};
    // The status is an optional pointer. The calls above leave it out and can still succeed, while
    // a pointer to an empty text is refused with the same message as a missing date.
    EXPECT_FALSE(TEscolhaPeriodo::Confirmar(inicial, final_, d1, d2, aviso, &vazio));
    EXPECT_EQ(aviso, "Preencha os campos!");
    std::string status = "P";
    EXPECT_TRUE(TEscolhaPeriodo::Confirmar(inicial, final_, d1, d2, aviso, &status));
}

TEST(ChoiceDialogs, CompetenceIsAMonthOfAYear) {
    // In turn: month above 12, month zero, one-digit month, year zero, letters, five-digit year,
    // wrong separator and empty text.
    for (const char* refused :
         {"13/2024", "00/2024", "1/2024", "05/0000", "ab/2024", "05/20245", "05-2024", ""}) {
        TDateTime d1{0}, d2{0};
        EXPECT_FALSE(TEscolhaPeriodo::Competencia(refused, d1, d2)) << refused;
    }
    TDateTime d1{0}, d2{0};
    ASSERT_TRUE(TEscolhaPeriodo::Competencia("02/2024", d1, d2));
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", d1), "01/02/2024 00:00:00.000");
    // 2024 is a leap year, so February ends on the 29th. The end is the last millisecond of that
    // day, which keeps records stamped during the day inside the period.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", d2), "29/02/2024 23:59:59.999");
    EXPECT_EQ(TEscolhaPeriodo::CompetenciaAtual(Platform::Rtl::EncodeDate(2024, 7, 15)), "07/2024");
}

TEST(BackupWizard, ArchivesThatARestoreOffers) {
    Platform::Db::Testing::TTempFolder folder("zuv-archives");
    const std::string dir = folder.Path().string() + "/";
    // Returns the path it wrote, so a row of the table can create its archive and name it in one
    // expression. Every entry has the same content, so only names tell the cases apart.
    auto archive = [&](const std::string& AName, const std::vector<std::string>& AEntries) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& entry : AEntries)
            entries.emplace_back(entry, "backup");
        AppTest::WriteZip(dir + AName, entries);
        return dir + AName;
    };
    struct RCase {
        std::string Arquivo;
        bool Qualifica;
    };
    // The entry's name decides, whatever its letter case: minusculas.zip qualifies through its
    // entry, while copia.fbk lacks the prefix and .gbk is the wrong extension. The archive's own
    // extension counts too, since nao-zip.txt is a real zip with a good entry and is still
    // refused.
    const std::vector<RCase> cases = {
        {archive("BACKUP_ZUV_2024-01-01_10-00-00.fbk.zip", {"BACKUP_ZUV_2024-01-01_10-00-00.fbk"}), true},
        {archive("minusculas.zip", {"backup_zuv_2024-01-01.FBK"}), true},
        {archive("copia.zip", {"copia.fbk"}), false},
        {archive("sem-extensao.zip", {"BACKUP_ZUV_2024-01-01_10-00-00.gbk"}), false},
        {archive("nao-zip.txt", {"BACKUP_ZUV_2024-01-01_10-00-00.fbk"}), false},
    };
    // The name ends in .zip but the content is plain text, so the refusal has to come from reading
    // the file, and as false rather than an exception.
    Platform::Rtl::WriteFileBytes(dir + "texto.zip", "isto não é um zip");
    for (const auto& c : cases)
        EXPECT_EQ(TFBackupRestorePresenter::ArquivoQualificado(c.Arquivo), c.Qualifica) << c.Arquivo;
    EXPECT_FALSE(TFBackupRestorePresenter::ArquivoQualificado(dir + "texto.zip"));
    // An archive with a second entry does not qualify.
    EXPECT_FALSE(TFBackupRestorePresenter::ArquivoQualificado(
        archive("dois.zip", {"BACKUP_ZUV_2024-01-01_10-00-00.fbk", "leiame.txt"})));
    // Only the folder itself is searched, newest first.
    Platform::Rtl::ForceDirectories(dir + "sub/");
    // This copy would qualify by its content and name; only its place in the subfolder keeps it
    // out of the list.
    std::filesystem::copy_file(cases[0].Arquivo, dir + "sub/BACKUP_ZUV_2023-01-01_10-00-00.fbk.zip");
    const auto listed = TFBackupRestorePresenter::ListarBackups(dir);
    std::vector<std::string> names;
    for (const auto& item : listed)
        names.push_back(item.nome);
    // Files written moments apart may carry equal times, so the names are sorted and only the set
    // is compared. The refused archives lie in the same folder and must be absent.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BACKUP_ZUV_2024-01-01_10-00-00.fbk.zip", "minusculas.zip"}));
}

TEST(Installation, SecretsAreGeneratedOnceOwnerOnly) {
    Platform::Db::Testing::TTempFolder folder("zuv-secrets");
    const std::string file = folder.Path().string() + "/instalacao.ini";
    TInstalacaoLocal::GerarSegredos(file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    TInstallationSettings settings(file);
    EXPECT_EQ(settings.ChavePrivada().size(), 16u);
    EXPECT_FALSE(settings.SenhaSuporteBase().empty());
    EXPECT_GE(settings.SenhaPadraoBanco().size(), 16u);
    Platform::Rtl::TMemIniFile ini(file);
    std::string key;
    // The key is stored as Base64 text; the 32 bytes are counted after decoding.
    ASSERT_TRUE(Vantrel::XData::Base64Decode(ini.ReadString("Instalacao", "ChaveSegredos", ""), key));
    EXPECT_EQ(key.size(), 32u);
    // A second run keeps every value; a missing one is added.
    const std::string before = Platform::Rtl::ReadFileBytes(file);
    TInstalacaoLocal::GerarSegredos(file);
    // Comparing the whole file also catches a rewrite that keeps the values but changes their
    // layout.
    EXPECT_EQ(Platform::Rtl::ReadFileBytes(file), before);
    ini.DeleteKey("Instalacao", "ChaveSegredos");
    // The deletion exists only in memory until this write. The mode passed is wider than 0600, so
    // the last permission check covers the run that adds a missing secret.
    ini.UpdateFile(0644);
    TInstalacaoLocal::GerarSegredos(file);
    Platform::Rtl::TMemIniFile again(file);
    EXPECT_EQ(again.ReadString("Instalacao", "ChavePrivada", ""), settings.ChavePrivada());
    EXPECT_NE(again.ReadString("Instalacao", "ChaveSegredos", ""),
              ini.ReadString("Instalacao", "ChaveSegredos", "x"));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Whether 3055 is taken depends on the machine, so any nonzero port is accepted.
    EXPECT_NE(TInstalacaoLocal::PortaLivre(3055), 0);
}

TEST(UpdateWindow, ReleaseNotesNewestFirst) {
    const std::vector<RVersion> versions = {{"1.48.0", "10/01/2025", "Nova tela|Correções", ""},
                                            {"1.47.0", "01/12/2024", "Ajustes", ""}};
    EXPECT_EQ(TFAtualizacaoTextos::LinhaVersao(versions, "1.46.5"),
              "O ZUV 1.48.0 está agora disponível (você tem a versão 1.46.5).");
    // The bar separates notes: "Nova tela|Correções" becomes two indented lines, the first ending
    // in a semicolon and the last in a full stop. No line break follows the last version.
    EXPECT_EQ(TFAtualizacaoTextos::NotasDeLancamento(versions),
              "Versão 1.48.0 lançada em 10/01/2025:\n   Nova tela;\n   Correções.\n"
              "Versão 1.47.0 lançada em 01/12/2024:\n   Ajustes.");
    EXPECT_EQ(TFAtualizacaoTextos::PaginaDoResultado(true, false), TPaginaAtualizacao::nova_versao);
    EXPECT_EQ(TFAtualizacaoTextos::PaginaDoResultado(false, false), TPaginaAtualizacao::concluido);
    // The error flag outranks the newer-version flag when both are set.
    EXPECT_EQ(TFAtualizacaoTextos::PaginaDoResultado(true, true), TPaginaAtualizacao::erro);
}
