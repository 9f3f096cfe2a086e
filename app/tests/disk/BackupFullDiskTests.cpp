// A backup into a folder whose disk fills up: run in a mount namespace of its own (see app/CMakeLists.txt),
// the backup folder is a small memory file system, and the database is copied by the embedded engine, so that
// every write of the backup meets the full disk. Nothing of the failed backup stays, the earlier archive is
// kept and the clerk is told in Portuguese.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <algorithm>
#include <filesystem>
#include <random>
#include "AppTestEnvironment.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Firebird.Services.h"
#include "Platform.Db.Zip.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Files.h"
#include "UBackupRestore.h"
#include "UFuncoesPath.h"

using namespace Zuv::App;
namespace fs = std::filesystem;
using Platform::Db::Testing::TTempFirebirdDatabase;

namespace {

struct RRun {
    std::vector<TBackupRestoreMessage> Kinds;
    std::vector<std::string> Texts;
    std::string Detail;
};

RRun Backup(const TTempFirebirdDatabase& ADatabase, const std::string& ADestination = {}) {
    AppTest::TMainLoop loop;
    RRun run;
    auto backup = TBackupThread::New();
    const auto& params = ADatabase.Params();
    backup->Database = params.Value("Database");
    backup->User = params.Value("User_Name");
    backup->Password = params.Value("Password");
    backup->BackupFilePath = ADestination;
    backup->setNotifyProc([&run](TBackupRestoreMessage AKind, const std::string& AText) {
        run.Kinds.push_back(AKind);
        run.Texts.push_back(AText);
    });
    backup->Start();
    loop.RunUntil([&] { return backup->Finished(); });
    run.Detail = backup->DetalheErro();
    return run;
}

std::vector<std::string> Files(const std::string& AFolder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(AFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        FPrograma = FFolder.Path().string() + "/";
        TFuncoesPath::SetPastaAplicacao(FPrograma);
        fs::create_directories(Pasta());
        // Rows that hardly compress, so that the archive is about as large as the copy it packs.
        auto connection = FDatabase.Connect();
        connection->CreateQuery()->ExecSQL(
            "CREATE TABLE DADOS (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(4000))");
        std::mt19937 random(77);
        auto insert = connection->CreateQuery();
        insert->SetSQLText("INSERT INTO DADOS VALUES (:ID, :V)");
        for (int id = 1; id <= 100; ++id) {
            std::string value;
            for (int i = 0; i < 3000; ++i)
                value += static_cast<char>('!' + random() % 90);
            insert->ParamByName("ID").SetValue(id);
            insert->ParamByName("V").SetValue(value);
            insert->ExecSQL();
        }
        connection->Disconnect();
        // The sizes of the database's copy and of its archive, made in a roomy folder.
        const std::string medida = FFolder.Path().string() + "/medida.fbk";
        Platform::Db::TFirebirdBackupService service;
        service.Database = params().Value("Database");
        service.User = params().Value("User_Name");
        service.Password = params().Value("Password");
        service.Backup(medida);
        FCopia = fs::file_size(medida);
        FArquivo = fs::file_size(Platform::Db::ZipFile(medida, medida + ".zip"));
        ASSERT_GT(FArquivo, 150000u);
    }
    const Platform::Db::TConnectionParams& params() const { return FDatabase.Params(); }
    void TearDown() override {
        if (FMontada)
            ::umount2(Pasta().c_str(), MNT_DETACH);
    }

    std::string Pasta() const { return FPrograma + "backup/"; }

    // The backup folder becomes a memory file system of ABytes, with an archive of an earlier day in it.
    bool Encher(std::size_t ABytes) {
        const std::string options = "size=" + std::to_string(ABytes) + ",mode=0700";
        if (::mount("tmpfs", Pasta().c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        FMontada = true;
        Platform::Rtl::WriteFileBytes(Pasta() + "BACKUP_ZUV_2020-01-01_10-00-00.fbk.zip",
                                      std::string(2000, 'z'), 0600);
        return true;
    }

    void EsperarFalhaLimpa(const RRun& ARun) {
        ASSERT_FALSE(ARun.Kinds.empty());
        EXPECT_EQ(ARun.Kinds.back(), TBackupRestoreMessage::brError);
        EXPECT_NE(ARun.Texts.back().find("Espaço em disco insuficiente na pasta \"" + Pasta() + "\""),
                  std::string::npos)
            << ARun.Texts.back();
        // The engine's own text stays for the general log.
        EXPECT_FALSE(ARun.Detail.empty());
        // Every text the clerk saw is the program's own.
        for (const auto& text : ARun.Texts)
            for (const char* english : {"gbak", "error", "Error", "write", "space left", "archive", "file"})
                EXPECT_EQ(text.find(english), std::string::npos) << text;
        EXPECT_EQ(Files(Pasta()), std::vector<std::string>{"BACKUP_ZUV_2020-01-01_10-00-00.fbk.zip"});
    }

    Platform::Db::Testing::TTempFolder FFolder{"zuv-full-disk"};
    TTempFirebirdDatabase FDatabase{TTempFirebirdDatabase::TKind::Embedded};
    std::string FPrograma;
    std::uintmax_t FCopia = 0;
    std::uintmax_t FArquivo = 0;
    bool FMontada = false;
};

} // namespace

TEST_F(FullDisk, AFailedPackingLeavesNothingAndKeepsTheEarlierArchive) {
    // Room for the earlier archive and the database's copy, not for the new archive beside them.
    if (!Encher(8192 + FCopia + FArquivo / 2))
        GTEST_SKIP() << "no memory file system can be mounted here";
    const RRun run = Backup(FDatabase);
    EXPECT_NE(std::find(run.Texts.begin(), run.Texts.end(), "Compactando Arquivo para Armazenamento..."),
              run.Texts.end())
        << "the copy did not fit";
    EsperarFalhaLimpa(run);
    // The next try meets the same room, not less.
    EsperarFalhaLimpa(Backup(FDatabase));
}

TEST_F(FullDisk, AFailedCopyOfTheDatabaseLeavesNothing) {
    if (!Encher(8192 + FCopia / 2))
        GTEST_SKIP() << "no memory file system can be mounted here";
    const RRun run = Backup(FDatabase);
    EXPECT_EQ(std::find(run.Texts.begin(), run.Texts.end(), "Compactando Arquivo para Armazenamento..."),
              run.Texts.end());
    EsperarFalhaLimpa(run);
}

TEST(BackupMessages, TheClerkReadsWhatFailedInPortuguese) {
    struct RCase {
        int Etapa;
        const char* Detalhe;
        const char* Esperado;
    };
    const RCase cases[] = {
        {1, "Cannot write archive \"/b/x.zip\": Write error: No space left on device",
         "Espaço em disco insuficiente na pasta \"/b/\""},
        {0,
         "I/O error during \"write\" operation for file \"/b/x.fbk\"\nError while trying to write to "
         "file\nNo space "
         "left on device",
         "Espaço em disco insuficiente na pasta \"/b/\""},
        {2, "filesystem error: cannot copy file: Permission denied [/b/x.zip] [/d/x.zip]",
         "Sem permissão para gravar na pasta \"/b/\""},
        {0, "free disk space exhausted\nExiting before completion due to errors",
         "Espaço em disco insuficiente na pasta \"/b/\""},
        {0, "unavailable database", "Não foi possível copiar o banco de dados para o backup"},
        {1, "Cannot read \"/b/x.fbk\": Read error", "Não foi possível compactar o backup"},
        {2, "filesystem error: cannot copy file: Input/output error",
         "Não foi possível copiar o backup para a pasta"},
    };
    for (const auto& c : cases)
        EXPECT_NE(TBackupThread::MensagemFalha(c.Etapa, "/b/", c.Detalhe).find(c.Esperado), std::string::npos)
            << c.Detalhe;
}
