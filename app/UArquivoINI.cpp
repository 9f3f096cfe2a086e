// The connection settings file "config.ini" (scrambled) and the per-user preferences file "profile.ini".
#include "UArquivoINI.h"

#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.IniFiles.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoesPath.h"
#include "uInstallationSettings.h"
#include "Vantrel.Utils.Encryption.h"

namespace Zuv::App {

using Vantrel::Core::TEncryptionUtils;

namespace {

// Loads, checks and saves two INI files. In the connection file the names are scrambled as well as
// the values, so each access encodes section and key before asking the INI object. TArquivoINI
// fills its public fields at construction, and later edits to them reach the disk only through
// Salvar. Problema examines a file without building that class, whose constructor would create a
// missing one. The preferences class follows the same load and save pattern in plain text, with
// the user's name as the section.
constexpr unsigned OwnerOnly = 0600;

} // namespace

std::string ProblemaFormatoIni(const std::string& AConteudo) {
    std::size_t start = 0;
    for (int number = 1; start <= AConteudo.size(); ++number) {
        std::size_t end = AConteudo.find('\n', start);
        if (end == std::string::npos)
            end = AConteudo.size();
        const std::string line = Platform::Rtl::Trim(AConteudo.substr(start, end - start));
        start = end + 1;
        if (line.find('\0') != std::string::npos)
            return "a linha " + std::to_string(number) + " contém caracteres inválidos";
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // The length test refuses "[]", which then has no "=" either and is reported.
        if (line.front() == '[' && line.back() == ']' && line.size() > 2)
            continue;
        const auto eq = line.find('=');
        // "=5" is refused for its missing key, while "Port=" passes here; empty values are judged
        // in Problema.
        if (eq == std::string::npos || eq == 0)
            return "a linha " + std::to_string(number) + " não é uma seção nem um valor";
    }
    return {};
}

std::string TArquivoINI::Problema(const std::string& AFilePath) {
    std::string text;
    try {
        text = Platform::Rtl::ReadFileBytes(AFilePath);
    } catch (const std::exception&) {
        return "o arquivo não pode ser lido";
    }
    if (Platform::Rtl::Trim(text).empty())
        return "o arquivo está vazio";
    // The raw text is checked before the INI object reads the file, so a damaged line is reported
    // by its number and not as a missing section or value.
    if (std::string problem = ProblemaFormatoIni(text); !problem.empty())
        return problem;
    Platform::Rtl::TMemIniFile ini(AFilePath);
    // Names are looked up in scrambled form, which works only while Encode gives the same result
    // for the same name. Changing the scrambling makes existing files appear to lack their
    // section.
    const std::string section = TEncryptionUtils::Encode(Secao);
    if (!ini.SectionExists(section))
        return "falta a seção da conexão";
    for (const char* key : {"HostName", "Folder", "User", "Password", "Port"}) {
        const std::string scrambled = TEncryptionUtils::Encode(key);
        if (!ini.ValueExists(section, scrambled))
            return std::string("falta o valor \"") + key + "\"";
        std::string value;
        try {
            value = TEncryptionUtils::Decode(ini.ReadString(section, scrambled, ""));
        } catch (const std::exception&) {
            // The message names the plain key, as the scrambled one would tell the user nothing.
            return std::string("o valor \"") + key + "\" não pode ser lido";
        }
        const std::string name = key;
        // An empty password is accepted, since the installation's default may be none; the other
        // four values must have text.
        if (name != "Password" && Platform::Rtl::Trim(value).empty())
            return "o valor \"" + name + "\" está vazio";
        long long port = 0;
        // The number is parsed only for the port key. "1" and "65535" are the outermost values
        // accepted; "0", "65536" and "abc" are refused.
        if (name == "Port" && (!Platform::Rtl::TryStrToInt(value, port) || port < 1 || port > 65535))
            return "a porta \"" + value + "\" não é um número de porta";
    }
    return {};
}

std::string TArquivoINI::DefaultFilePath() {
    return TFuncoesPath::PastaAplicacao() + "config.ini";
}

TArquivoINI::TArquivoINI() : TArquivoINI(DefaultFilePath()) {}

// The INI object must exist before Load, which takes even the file's path from it.
TArquivoINI::TArquivoINI(const std::string& AFilePath)
    : FArquivo(std::make_unique<Platform::Rtl::TMemIniFile>(AFilePath)) {
    Load();
}

TArquivoINI::~TArquivoINI() = default;

const std::string& TArquivoINI::FilePath() const {
    return FArquivo->FileName();
}

std::string TArquivoINI::ReadScrambled(const std::string& AKey) const {
    return TEncryptionUtils::Decode(
        FArquivo->ReadString(TEncryptionUtils::Encode(Secao), TEncryptionUtils::Encode(AKey), ""));
}

void TArquivoINI::WriteScrambled(const std::string& AKey, const std::string& AValue) {
    FArquivo->WriteString(TEncryptionUtils::Encode(Secao), TEncryptionUtils::Encode(AKey),
                          TEncryptionUtils::Encode(AValue));
}

void TArquivoINI::Load() {
    // The defaults are written to disk and then read back below, so a new file and an existing one
    // fill the fields by the same path.
    if (!Platform::Rtl::FileExists(FilePath())) {
        // No administrator password ships with the program: the default is the installation's, or none.
        WriteScrambled("HostName", "localhost");
        WriteScrambled("Folder", TFuncoesPath::PastaAplicacao() + "dados/");
        WriteScrambled("User", "SYSDBA");
        WriteScrambled("Password", TInstallationSettings::Instance()->SenhaPadraoBanco());
        WriteScrambled("Port", std::to_string(PortaPadrao));
        FArquivo->UpdateFile(OwnerOnly);
    }
    HostName = ReadScrambled("HostName");
    Folder = ReadScrambled("Folder");
    User = ReadScrambled("User");
    Password = ReadScrambled("Password");
    // Only the port has this fallback: a file without it gets 3055, in the field and on disk, and
    // its other values are kept.
    if (FArquivo->ValueExists(TEncryptionUtils::Encode(Secao), TEncryptionUtils::Encode("Port"))) {
        Port = static_cast<int>(Platform::Rtl::StrToInt(ReadScrambled("Port")));
    } else {
        Port = PortaPadrao;
        WriteScrambled("Port", std::to_string(PortaPadrao));
        FArquivo->UpdateFile(OwnerOnly);
    }
}

void TArquivoINI::Salvar() {
    WriteScrambled("HostName", HostName);
    WriteScrambled("Folder", Folder);
    WriteScrambled("Port", std::to_string(Port));
    WriteScrambled("User", User);
    WriteScrambled("Password", Password);
    // The writes above change the INI object in memory; this call puts them on disk, again with
    // the owner-only mode.
    FArquivo->UpdateFile(OwnerOnly);
}

TArquivoINI_Preferencias::TArquivoINI_Preferencias(const std::string& AUsuario)
    : FArquivo(std::make_unique<Platform::Rtl::TMemIniFile>(TFuncoesPath::PastaAplicacao() + "profile.ini")),
      FUsuario(AUsuario) {
    // Only a missing file is created here. In an existing file without a section for this user,
    // the read below falls back to an empty path and nothing is written.
    if (!Platform::Rtl::FileExists(FArquivo->FileName())) {
        FArquivo->WriteString(FUsuario, "PathUltimoBackup", "");
        FArquivo->UpdateFile();
    }
    PathUltimoBackup = FArquivo->ReadString(FUsuario, "PathUltimoBackup", "");
}

TArquivoINI_Preferencias::~TArquivoINI_Preferencias() = default;

void TArquivoINI_Preferencias::Salvar() {
    FArquivo->WriteString(FUsuario, "PathUltimoBackup", PathUltimoBackup);
    FArquivo->UpdateFile();
}

} // namespace Zuv::App
