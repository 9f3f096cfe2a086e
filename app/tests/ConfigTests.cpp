// "config.ini", the path rules, the local-database rule, the driver parameters and the installation settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include "AppTestEnvironment.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.IniFiles.h"
#include "UArquivoINI.h"
#include "UExcecoes.h"
#include "UFuncoesPath.h"
#include "uApplicationConfig.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uApplicationController.h"
#include "uInstallationSettings.h"
#include "Zuv.Registers.Segredos.h"
#include "Zof2.Id.Factory.h"
#include "Vantrel.Utils.Encryption.h"

using namespace Zuv::App;
using Platform::Db::Testing::TTempFolder;
using Vantrel::Core::TEncryptionUtils;

namespace {

// The scrambled form of a section, key or value, for reading and editing the file underneath
// TArquivoINI. The raw lookups below work only because Encode gives the same output for the same
// text; with a varying result, no key could be found by its scrambled name.
std::string Scrambled(const std::string& text) {
    return TEncryptionUtils::Encode(text);
}

} // namespace

TEST(ConfigIni, MissingFileIsCreatedWithTheDefaultsReadableByItsOwnerOnly) {
    TTempFolder folder("zuv-ini");
    const std::string path = (folder.Path() / "config.ini").string();
    // Constructing the object on a path with no file writes the file. Salvar is not called here,
    // so the permission and content checks below rest on the constructor alone.
    TArquivoINI ini(path);
    EXPECT_EQ(ini.HostName, "localhost");
    EXPECT_EQ(ini.Folder, AppTest::AppFolder() + "dados/");
    EXPECT_EQ(ini.User, "SYSDBA");
    // The default password is the installation's, never one of the program's.
    EXPECT_EQ(ini.Password, Platform::Db::Testing::FirebirdServerSettings().Password);
    EXPECT_EQ(ini.Port, 3055);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file-type bits that stat also puts in st_mode. What remains must be
    // exactly 0600: read and write for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Section, keys and values are all stored scrambled: no plain text in the file.
    const std::string text = Platform::Rtl::ReadFileBytes(path);
    // Searching the raw bytes catches a plain word wherever it stands, as section, key or value.
    for (const char* plain : {"Conexao", "HostName", "localhost", "SYSDBA", "3055"})
        EXPECT_EQ(text.find(plain), std::string::npos) << plain;
    // TMemIniFile does no unscrambling, so both the lookup names and the expected value are given
    // in scrambled form.
    Platform::Rtl::TMemIniFile raw(path);
    EXPECT_EQ(raw.ReadString(Scrambled("Conexao"), Scrambled("HostName"), ""), Scrambled("localhost"));
}

// Each block ends its object before the next one opens the same path, so the values read back come
// from the file and not from memory.
TEST(ConfigIni, ValuesRoundTripAndAMissingPortIsWrittenBack) {
    TTempFolder folder("zuv-ini");
    const std::string path = (folder.Path() / "config.ini").string();
    {
        TArquivoINI ini(path);
        ini.HostName = "servidor";
        ini.Folder = "D:\\bases\\";
        ini.Port = 3050;
        ini.User = "usuário";
        ini.Password = "senha secreta";
        // The second block checks through a new object that this call put the assigned fields in
        // the file.
        ini.Salvar();
    }
    {
        TArquivoINI ini(path);
        EXPECT_EQ(ini.HostName, "servidor");
        EXPECT_EQ(ini.Folder, "D:\\bases\\");
        EXPECT_EQ(ini.Port, 3050);
        EXPECT_EQ(ini.User, "usuário");
        EXPECT_EQ(ini.Password, "senha secreta");
    }
    {
        Platform::Rtl::TMemIniFile raw(path);
        // The key has to be named in its scrambled form, since that is how it is stored.
        raw.DeleteKey(Scrambled("Conexao"), Scrambled("Port"));
        // Until this call the deletion exists only in memory; without it the object below would
        // still read port 3050 from the file.
        raw.UpdateFile(0600);
    }
    TArquivoINI ini(path);
    // The file held 3050 before the key was deleted, so 3055 can only be the default. The host
    // name beside it must keep its saved value: one missing key does not reset the others.
    EXPECT_EQ(ini.Port, 3055);
    EXPECT_EQ(ini.HostName, "servidor");
    // Read again after the constructor ran. The port must now be in the file although Salvar was
    // not called, so loading also repairs a missing key.
    Platform::Rtl::TMemIniFile raw(path);
    EXPECT_EQ(TEncryptionUtils::Decode(raw.ReadString(Scrambled("Conexao"), Scrambled("Port"), "")), "3055");
}

TEST(ConfigIni, APortThatIsNotAnIntegerIsAnError) {
    TTempFolder folder("zuv-ini");
    const std::string path = (folder.Path() / "config.ini").string();
    { TArquivoINI ini(path); }
    Platform::Rtl::TMemIniFile raw(path);
    // The bad value is scrambled like a valid one, so it unscrambles normally and fails where the
    // text "30a5" is turned into an integer.
    raw.WriteString(Scrambled("Conexao"), Scrambled("Port"), Scrambled("30a5"));
    raw.UpdateFile(0600);
    // The braces matter: with parentheses the statement would declare a new variable called path,
    // built by the default constructor, and the edited file would not be opened.
    EXPECT_THROW(TArquivoINI{path}, Platform::Rtl::EConvertError);
}

TEST(Paths, ConnectionUrlAndParentFolder) {
    struct RCase {
        const char* Folder;
        bool Sistema;
        const char* Expected;
    };
    // The separator added follows the folder's own style, and one already at the end is not
    // doubled. A folder starting with neither a slash nor a drive gains a leading slash: "srv/db"
    // gives "/srv/db/zuv.fdb". With Sistema true the last folder is dropped first, so
    // "D:\bases\zuv" gives "D:\bases\zuv.fdb".
    const RCase cases[] = {
        {"D:\\bases", false, "D:\\bases\\zuv.fdb"},  {"D:\\bases\\", false, "D:\\bases\\zuv.fdb"},
        {"/opt/db", false, "/opt/db/zuv.fdb"},       {"/opt/db/", false, "/opt/db/zuv.fdb"},
        {"srv/db", false, "/srv/db/zuv.fdb"},        {"D:\\bases\\zuv", true, "D:\\bases\\zuv.fdb"},
        {"/opt/db/dados/", true, "/opt/db/zuv.fdb"},
    };
    // The name is passed in capitals and expected in small letters, which matters where file names
    // are case-sensitive.
    for (const auto& c : cases)
        EXPECT_EQ(TFuncoesPath::ConnectionUrl(c.Folder, "ZUV.FDB", c.Sistema), c.Expected) << c.Folder;
    // A name without an extension gets ".fdb".
    EXPECT_EQ(TFuncoesPath::ConnectionUrl("/opt/db", "base", false), "/opt/db/base.fdb");

    // A separator at the end does not count as a level: "C:\a\b\" goes up to "C:\a\", just as
    // "C:\a\b\c" goes up to "C:\a\b\". The result keeps its closing separator but loses a leading
    // slash, so "/x/y/z" gives "x/y/", whereas ConnectionUrl with Sistema true still returns a
    // path starting with a slash.
    const std::pair<const char*, const char*> parents[] = {
        {"C:\\a\\b\\c", "C:\\a\\b\\"},
        {"C:\\a\\b\\", "C:\\a\\"},
        {"/x/y/z", "x/y/"},
        {"/x", ""},
        {"", ""},
        {"a\\ b", "a\\"},
    };
    for (const auto& [path, expected] : parents)
        EXPECT_EQ(TFuncoesPath::PastaAnterior(path), expected) << path;
}

TEST(Paths, TheDefaultDatabasePathIsTheProgramFolderDados) {
    TTempFolder folder("zuv-ini");
    // The configuration lies in a temporary folder while the expected path lies under the
    // program's, so the default does not depend on where "config.ini" is.
    TArquivoINI ini((folder.Path() / "config.ini").string());
    EXPECT_EQ(TFuncoesPath::ConnectionUrl(ini.Folder, "zuv.fdb", false),
              AppTest::AppFolder() + "dados/zuv.fdb");
}

TEST(LocalDatabase, OnlyTheExactLocalNamesCount) {
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true},  {"127.0.0.1", true}, {"LOCALHOST", false}, {"Localhost", false},
        {"127.0.0.2", false}, {"", false},         {" localhost", false}};
    for (const auto& [host, local] : cases)
        EXPECT_EQ(TDatabaseUtils::BancoLocal(host), local) << host;
    EXPECT_EQ(TDatabaseUtils::CaminhoBancoLocal("/dados"), "/dados/zuv.fdb");
    EXPECT_EQ(TDatabaseUtils::CaminhoBancoLocal("C:\\dados"), "C:\\dados\\zuv.fdb");
    // The environment's configuration is local and its database file exists.
    EXPECT_TRUE(TDatabaseUtils::BancoLocal());
    EXPECT_NO_THROW(TDatabaseUtils::VerificarSeBancoLocalExiste());
}

TEST(LocalDatabase, AMissingLocalFileIsReportedWithItsPath) {
    // Without a path the object works on the program's own "config.ini", which other tests read
    // too. The folder is therefore kept and put back at the end; left changed, later checks would
    // look for a database that does not exist.
    TArquivoINI ini;
    const std::string saved = ini.Folder;
    ini.Folder = AppTest::AppFolder() + "nao-existe";
    // The check below takes no arguments and finds the folder through the saved configuration, so
    // changing the field alone would not reach it.
    ini.Salvar();
    try {
        TDatabaseUtils::VerificarSeBancoLocalExiste();
        // ADD_FAILURE lets the test go on to the restoring lines at the end; FAIL would return
        // here and leave the wrong folder saved.
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseConfigFileNotExists& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "Arquivo de banco de dados não localizado!\rEntre em contato com o suporte técnico da Vantrel "
            "Informática.\rDescrição do erro: Arquivo \"" +
                AppTest::AppFolder() + "nao-existe/zuv.fdb\" não localizado.");
    }
    ini.Folder = saved;
    ini.Salvar();
}

TEST(DriverParams, TheSettingsBecomeTheFirebirdDriverParameters) {
    // The port goes in as the integer 3056 and comes out as text, like the other parameters.
    const auto params = TdmConnection::DriverParams("srv", 3056, "/d/zuv.fdb", "SYSDBA", "pw");
    const std::pair<const char*, const char*> expected[] = {
        {"DriverID", "FB"},         {"Server", "srv"},           {"Port", "3056"},
        {"Database", "/d/zuv.fdb"}, {"User_Name", "SYSDBA"},     {"Password", "pw"},
        {"Protocol", "TCPIP"},      {"CharacterSet", "WIN1252"}, {"ExtendedMetadata", "False"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(params.Value(name), value) << name;
    // The data module takes them from "config.ini" with the folder rule for the path.
    const auto& module = dmConnection().Connection()->Params();
    EXPECT_EQ(module.Value("Database"), AppTest::DatabasePath());
    EXPECT_EQ(module.Value("Port"), std::to_string(Platform::Db::Testing::FirebirdServerSettings().Port));
    EXPECT_EQ(module.Value("Protocol"), "TCPIP");
}

TEST(InstallationSettings, AFileOthersCanReadIsRefused) {
    TTempFolder folder("zuv-inst");
    const std::string path = (folder.Path() / TInstallationSettings::FileName).string();
    Platform::Rtl::WriteFileBytes(path, "[Instalacao]\r\nChavePrivada=ABCDEFGH12345678\r\n", 0644);
    // Opening a file with mode 0644 does not throw; the refusal comes when a value is asked for.
    TInstallationSettings open(path);
    EXPECT_THROW(open.ChavePrivada(), EInstallationSettings);
    ::chmod(path.c_str(), 0600);
    // A new object is made after the mode change, so the result does not depend on what the
    // earlier one may have kept.
    EXPECT_EQ(TInstallationSettings(path).ChavePrivada(), "ABCDEFGH12345678");
    // The file now has acceptable permissions but lacks this entry, so a required setting that is
    // absent raises the same exception type as a readable-by-others file. The missing file below
    // does so too.
    EXPECT_THROW(TInstallationSettings(path).SenhaSuporteBase(), EInstallationSettings);
    EXPECT_EQ(TInstallationSettings(path).SenhaPadraoBanco(), "");
    EXPECT_THROW(TInstallationSettings((folder.Path() / "none.ini").string()).ChavePrivada(),
                 EInstallationSettings);
}

TEST(InstallationSettings, TheNfseApiSettingsComeFromTheFileOnceTheProgramIsRegistered) {
    TTempFolder folder("zuv-inst");
    const std::string path = (folder.Path() / TInstallationSettings::FileName).string();
    Platform::Rtl::WriteFileBytes(path,
                                  "[Instalacao]\r\nNfseApiUrl=https://api.exemplo/v1/\r\n"
                                  "NfseAuthUrl=https://auth.exemplo\r\nCodigoProduto=ZUV12D\r\n"
                                  "VersaoPrograma=1.46.5\r\n",
                                  0600);
    const auto nfse = TInstallationSettings(path).NfseApi();
    // The address comes back as written, closing slash included.
    EXPECT_EQ(nfse.ApiBaseUrl, "https://api.exemplo/v1/");
    EXPECT_EQ(nfse.AuthBaseUrl, "https://auth.exemplo");
    // The product code and the program version from the file are joined as "code (version)".
    EXPECT_EQ(Zuv::Nfse::Api::VersaoAplicativo(nfse), "ZUV12D (1.46.5)");
    // The registration installs the installation's file as the client's settings; the test environment's file
    // names no API, so the client refuses, naming the key.
    RegisterProgramClasses();
    try {
        // Called without arguments, the client takes its settings from the source that the
        // registration installed, not from the temporary file above.
        Zuv::Nfse::Api::VantrelApiSettings();
        ADD_FAILURE() << "settings without an API address";
    } catch (const Zuv::Nfse::Api::ENfseApiSettings& e) {
        EXPECT_NE(std::string(e.what()).find("\"NfseApiUrl\""), std::string::npos) << e.what();
    }
}

TEST(InstallationSettings, TheSecretsKeyProtectsStoredSecretsOnceTheProgramIsRegistered) {
    TTempFolder folder("zuv-inst");
    const std::string path = (folder.Path() / TInstallationSettings::FileName).string();
    Platform::Rtl::WriteFileBytes(
        path, "[Instalacao]\r\nChaveSegredos=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\r\n", 0600);
    EXPECT_EQ(TInstallationSettings(path).ChaveSegredos(), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    // The same path is rewritten without the key, so the next object must report it missing
    // instead of answering with the value read before.
    Platform::Rtl::WriteFileBytes(path, "[Instalacao]\r\nChavePrivada=ABCDEFGH12345678\r\n", 0600);
    EXPECT_THROW(TInstallationSettings(path).ChaveSegredos(), EInstallationSettings);
    // The registration hands the installation's key (the test environment's file) to the secrets' protection.
    RegisterProgramClasses();
    const std::string protegido = Zuv::Registers::TProtecaoSegredo::Protect("segredo", "COLUNA", 80);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix that marks a protected value.
    EXPECT_EQ(protegido.rfind("enc:v1:", 0), 0u);
    // Reveal is given the same column name as Protect and must return the original text.
    EXPECT_EQ(Zuv::Registers::TProtecaoSegredo::Reveal(protegido, "COLUNA"), "segredo");
}

// An invoice's first transmission to the NFS-e web API names it by a new random identifier: the program's
// registration gives the identifiers their random source.
TEST(ProgramRegistration, NewIdentifiersHaveTheirRandomSource) {
    // The tests that need the registration each call it, so they can run alone or in any order; it
    // must therefore bear being called more than once in a process.
    RegisterProgramClasses();
    const std::string a = Zof::NewCompactId(), b = Zof::NewCompactId();
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b);
}

TEST(ApplicationConfig, FixedValues) {
    TApplicationConfig config;
    EXPECT_EQ(config.SistemaNome(), "ZUV12D");
    EXPECT_EQ(config.SistemaVersao(), "1.46.5");
    EXPECT_EQ(config.SistemaVersaoBanco(), 58);
    EXPECT_EQ(config.ReferenceDate(), Platform::Rtl::EncodeDate(2008, 1, 1));
    // Only the length is checked: 16 characters, as in the installation file written by the test
    // above.
    EXPECT_EQ(config.ChavePrivada().size(), 16u);
    // Brazilian number and date text whatever the process's locale.
    EXPECT_EQ(Platform::Rtl::FormatFloat("#,##0.0", 1234.5), "1.234,5");
    // The day comes first: "05/03/2024" is 5 March, not 3 May. In the format above, the pattern's
    // comma and point stand for the grouping and decimal marks, which the output swaps to
    // "1.234,5".
    EXPECT_EQ(Platform::Rtl::StrToDate("05/03/2024"), Platform::Rtl::EncodeDate(2024, 3, 5));
}
