// The workstation's installation under damaged settings: a cut, garbled or exposed "instalacao.ini" and a cut
// or garbled "config.ini" stop the start with a message naming the file and what is wrong, leave every file
// as it was and make nothing; and a database that a first run left half-made is known by its version row.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <map>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.IniFiles.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"
#include "uInstalacaoLocal.h"
#include "uInstallationSettings.h"
#include "Vantrel.Utils.Encryption.h"

using namespace Zuv::App;
using Platform::Db::Testing::TTempFolder;
namespace fs = std::filesystem;

namespace {

// A data folder of its own for Preparar; the tests' program folder and settings come back afterwards.
class InstallationFault : public ::testing::Test {
protected:
    void SetUp() override {
        FAnterior = TFuncoesPath::PastaAplicacao();
        FPasta = FFolder.Path().string() + "/zuv/";
        fs::create_directories(FPasta);
    }
    void TearDown() override {
        TFuncoesPath::SetPastaAplicacao(FAnterior);
        TInstallationSettings::Reload();
    }

    std::string Instalacao() const { return FPasta + "instalacao.ini"; }
    std::string Configuracao() const { return FPasta + "config.ini"; }

    // A sound "instalacao.ini" as a first run writes it, and "config.ini" naming the folder's own database.
    void Instalar() {
        TInstalacaoLocal::GerarSegredos(Instalacao());
        TFuncoesPath::SetPastaAplicacao(FPasta);
        TInstallationSettings::Reload();
        TArquivoINI ini(Configuracao());
        ini.HostName = "127.0.0.1";
        ini.Folder = FPasta + "dados/";
        ini.Port = 3199;
        ini.User = "SYSDBA";
        ini.Password = "segredo";
        ini.Salvar();
    }

    // Preparar refuses with a message holding every piece; the files stay byte for byte and with their mode,
    // and neither a server nor a database is made.
    void EsperarRecusa(const std::vector<std::string>& APartes) {
        std::map<std::string, std::pair<std::string, unsigned>> before;
        for (const auto& file : {Instalacao(), Configuracao()}) {
            struct stat info {};
            if (::stat(file.c_str(), &info) == 0)
                before[file] = {Platform::Rtl::ReadFileBytes(file), info.st_mode & 0777};
        }
        TInstalacaoLocal instalacao(FPasta);
        try {
            instalacao.Preparar();
            ADD_FAILURE() << "Preparar accepted the damaged settings";
        } catch (const EInstalacaoLocal& e) {
            for (const auto& part : APartes)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << part << " in: " << e.what();
        }
        for (const auto& [file, content] : before) {
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
            EXPECT_EQ(Platform::Rtl::ReadFileBytes(file), content.first) << file << " was rewritten";
            EXPECT_EQ(info.st_mode & 0777, content.second) << file;
        }
        EXPECT_FALSE(fs::exists(FPasta + "firebird")) << "a server was made";
        EXPECT_FALSE(fs::exists(FPasta + "dados/zuv.fdb")) << "a database was made";
    }

    void Escrever(const std::string& AArquivo, const std::string& ATexto, unsigned AModo = 0600) {
        Platform::Rtl::WriteFileBytes(AArquivo, ATexto, AModo);
    }

    TTempFolder FFolder{"zuv-install-fault"};
    std::string FAnterior;
    std::string FPasta;
};

} // namespace

TEST_F(InstallationFault, ADamagedOrIncompleteInstalacaoIniIsNeverRewritten) {
    Instalar();
    const std::string sound = Platform::Rtl::ReadFileBytes(Instalacao());
    const auto cut = [&](const char* AKey, std::size_t AKeep) {
        const std::size_t at = sound.find(AKey);
        return sound.substr(0, at + std::string(AKey).size() + 1 + AKeep);
    };
    struct RCase {
        const char* Name;
        std::string Text;
        unsigned Mode;
        std::vector<std::string> Parts;
    };
    std::string garbage;
    for (int i = 0; i < 600; ++i)
        if (const char c = static_cast<char>((i * 73 + 11) % 251 + 1); c != '=')
            garbage += c;
    const std::vector<RCase> cases = {
        {"cut inside the secrets key",
         cut("ChaveSegredos", 10),
         0600,
         {"instalacao.ini", "danificado", "ChaveSegredos", "não o altera"}},
        {"cut inside the database password",
         cut("SenhaPadraoBanco", 5),
         0600,
         {"instalacao.ini", "incompleto", "falta o valor \"ChaveSegredos\""}},
        {"cut inside the digest key", cut("ChavePrivada", 7), 0600, {"instalacao.ini", "ChavePrivada"}},
        {"garbage", garbage, 0600, {"instalacao.ini", "danificado", "a linha"}},
        {"empty", "", 0600, {"instalacao.ini", "o arquivo está vazio"}},
        {"no section",
         "ChavePrivada=ABCDEFGH12345678\r\n",
         0600,
         {"instalacao.ini", "falta a seção [Instalacao]"}},
        {"readable by others", sound, 0644, {"instalacao.ini", "acessível a outros", "chmod 600"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Escrever(Instalacao(), c.Text, c.Mode);
        EsperarRecusa(c.Parts);
    }
    // Without the file, an installation (its connection settings) gets no fresh secrets either.
    fs::remove(Instalacao());
    EsperarRecusa({"instalacao.ini", "não foi encontrado", "não cria segredos novos"});
    EXPECT_FALSE(fs::exists(Instalacao()));
}

TEST_F(InstallationFault, ADamagedConfigIniIsReportedByNameAndNeverOverwritten) {
    Instalar();
    const std::string sound = Platform::Rtl::ReadFileBytes(Configuracao());
    const std::string section = Vantrel::Core::TEncryptionUtils::Encode("Conexao");
    const auto without = [&](const char* AKey) {
        Escrever(Configuracao(), sound);
        Platform::Rtl::TMemIniFile fresh(Configuracao());
        fresh.DeleteKey(section, Vantrel::Core::TEncryptionUtils::Encode(AKey));
        return fresh.GetText();
    };
    const auto with = [&](const char* AKey, const std::string& AScrambled) {
        Escrever(Configuracao(), sound);
        Platform::Rtl::TMemIniFile fresh(Configuracao());
        fresh.WriteString(section, Vantrel::Core::TEncryptionUtils::Encode(AKey), AScrambled);
        return fresh.GetText();
    };
    std::string garbage;
    for (int i = 0; i < 400; ++i)
        if (const char c = static_cast<char>((i * 37 + 5) % 250 + 2); c != '=')
            garbage += c;
    struct RCase {
        const char* Name;
        std::string Text;
        std::string Part;
    };
    const std::vector<RCase> cases = {
        {"cut in half", sound.substr(0, sound.size() / 2), "falta o valor"},
        {"garbage", garbage, "a linha"},
        {"empty", "", "o arquivo está vazio"},
        {"no port", without("Port"), "falta o valor \"Port\""},
        {"no folder", without("Folder"), "falta o valor \"Folder\""},
        {"a port that is no number", with("Port", Vantrel::Core::TEncryptionUtils::Encode("30a5")),
         "a porta \"30a5\" não é um número de porta"},
        {"a value that is not scrambled", with("HostName", "zz-não-hexadecimal"),
         "\"HostName\" não pode ser lido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Escrever(Configuracao(), c.Text);
        EsperarRecusa({"config.ini", "danificado", c.Part, "não o altera"});
    }
    // The sound file passes the same check.
    Escrever(Configuracao(), sound);
    EXPECT_EQ(TArquivoINI::Problema(Configuracao()), "");
}

TEST(InstallationDatabase, AHalfMadeDatabaseIsKnownByItsVersionRow) {
    Platform::Db::Testing::TTempFirebirdDatabase database(
        Platform::Db::Testing::TTempFirebirdDatabase::TKind::Server);
    const auto& params = database.Params();
    // The first statements of the base script ran, the version table is not there yet.
    auto connection = database.Connect();
    connection->CreateQuery()->ExecSQL("CREATE TABLE TB_PRIMEIRA (ID INTEGER)");
    EXPECT_TRUE(TInstalacaoLocal::BancoIncompleto(params));
    connection->CreateQuery()->ExecSQL("CREATE TABLE VERSION (CURRENT_VERSION INTEGER, IS_UPDATING INTEGER)");
    EXPECT_TRUE(TInstalacaoLocal::BancoIncompleto(params));
    // Killed at the first step: version 0, updating.
    connection->CreateQuery()->ExecSQL("INSERT INTO VERSION (CURRENT_VERSION, IS_UPDATING) VALUES (0, 1)");
    EXPECT_TRUE(TInstalacaoLocal::BancoIncompleto(params));
    // A database past the first step is an installation; an update it was in is the update wizard's matter.
    connection->CreateQuery()->ExecSQL("UPDATE VERSION SET CURRENT_VERSION = 31");
    EXPECT_FALSE(TInstalacaoLocal::BancoIncompleto(params));
    connection->CreateQuery()->ExecSQL("UPDATE VERSION SET CURRENT_VERSION = 58, IS_UPDATING = 0");
    EXPECT_FALSE(TInstalacaoLocal::BancoIncompleto(params));
    connection->Disconnect();
}
