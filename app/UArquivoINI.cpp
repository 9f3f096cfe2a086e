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

constexpr unsigned OwnerOnly = 0600;

} // namespace

std::string TArquivoINI::DefaultFilePath() { return TFuncoesPath::PastaAplicacao() + "config.ini"; }

TArquivoINI::TArquivoINI() : TArquivoINI(DefaultFilePath()) {}

TArquivoINI::TArquivoINI(const std::string& AFilePath)
    : FArquivo(std::make_unique<Platform::Rtl::TMemIniFile>(AFilePath)) {
    Load();
}

TArquivoINI::~TArquivoINI() = default;

const std::string& TArquivoINI::FilePath() const { return FArquivo->FileName(); }

std::string TArquivoINI::ReadScrambled(const std::string& AKey) const {
    return TEncryptionUtils::Decode(
        FArquivo->ReadString(TEncryptionUtils::Encode(Secao), TEncryptionUtils::Encode(AKey), ""));
}

void TArquivoINI::WriteScrambled(const std::string& AKey, const std::string& AValue) {
    FArquivo->WriteString(TEncryptionUtils::Encode(Secao), TEncryptionUtils::Encode(AKey),
                          TEncryptionUtils::Encode(AValue));
}

void TArquivoINI::Load() {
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
    FArquivo->UpdateFile(OwnerOnly);
}

TArquivoINI_Preferencias::TArquivoINI_Preferencias(const std::string& AUsuario)
    : FArquivo(std::make_unique<Platform::Rtl::TMemIniFile>(TFuncoesPath::PastaAplicacao() + "profile.ini")),
      FUsuario(AUsuario) {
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
