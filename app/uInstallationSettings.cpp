// The installation's settings kept out of the program: the digests' key, passwords' bases, the REST host.
#include "uInstallationSettings.h"

#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.IniFiles.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoesPath.h"

namespace Zuv::App {

namespace {

// Guards only the pointer below, which Instance and Reload both touch. The object behind it holds
// nothing but a path that its own methods leave unchanged, so its getters run without the lock.
std::mutex GInstanceLock;
std::shared_ptr<TInstallationSettings> GInstance;

} // namespace

std::shared_ptr<TInstallationSettings> TInstallationSettings::Instance() {
    std::lock_guard lock(GInstanceLock);
    // The path is fixed when the object is made: after the program's folder changes, callers keep
    // getting the old path until Reload drops the instance.
    if (!GInstance)
        GInstance = std::make_shared<TInstallationSettings>(TFuncoesPath::PastaAplicacao() + FileName);
    return GInstance;
}

// A caller still holding the old shared_ptr can go on using it, with its old path; just the next
// Instance call builds a new one.
void TInstallationSettings::Reload() {
    std::lock_guard lock(GInstanceLock);
    GInstance.reset();
}

TInstallationSettings::TInstallationSettings(std::string AFilePath) : FFilePath(std::move(AFilePath)) {}

// Checks the file and parses it afresh on each call, keeping nothing between calls.
std::string TInstallationSettings::Value(const std::string& AKey, bool ARequired) const {
    struct stat info {};
    // Whatever makes stat fail counts as a missing file, so an optional value then comes back
    // empty.
    if (::stat(FFilePath.c_str(), &info) != 0) {
        if (!ARequired)
            return {};
        throw EInstallationSettings("Arquivo de configuração da instalação \"" + FFilePath +
                                    "\" não encontrado.");
    }
    // This applies to optional values too: a file with wrong rights throws even when the key could
    // be absent. Mode 0600 & 077 gives 0 and passes; 0640 leaves 040 and is refused.
    if (!S_ISREG(info.st_mode) || (info.st_mode & 077) != 0 || info.st_uid != ::geteuid())
        throw EInstallationSettings(
            "O arquivo de configuração da instalação \"" + FFilePath +
            "\" deve pertencer ao usuário do sistema e não pode ser acessível a outros "
            "usuários (permissão 0600).");
    Platform::Rtl::TMemIniFile ini(FFilePath);
    // A value made of blanks trims to empty and so counts as unset.
    std::string value = Platform::Rtl::Trim(ini.ReadString(Section, AKey, ""));
    if (value.empty() && ARequired)
        throw EInstallationSettings("O valor \"" + AKey +
                                    "\" não está definido no arquivo de configuração da "
                                    "instalação \"" +
                                    FFilePath + "\".");
    return value;
}

std::string TInstallationSettings::ChavePrivada() const {
    return Value("ChavePrivada", true);
}
std::string TInstallationSettings::SenhaSuporteBase() const {
    return Value("SenhaSuporteBase", true);
}
std::string TInstallationSettings::SenhaPadraoBanco() const {
    return Value("SenhaPadraoBanco", false);
}
std::string TInstallationSettings::ServidorXData() const {
    return Value("ServidorXData", false);
}
// The port stays text here; its form is not checked.
std::string TInstallationSettings::PortaServidorXData() const {
    return Value("PortaServidorXData", false);
}
std::string TInstallationSettings::MonitorHostPrimario() const {
    return Value("MonitorHostPrimario", false);
}
std::string TInstallationSettings::MonitorHostReserva() const {
    return Value("MonitorHostReserva", false);
}
std::string TInstallationSettings::SiteAtualizacao() const {
    return Value("SiteAtualizacao", false);
}
std::string TInstallationSettings::ChaveSegredos() const {
    return Value("ChaveSegredos", true);
}
std::string TInstallationSettings::PixBaseUrl() const {
    return Value("PixBaseUrl", false);
}
std::string TInstallationSettings::PixToken() const {
    return Value("PixToken", false);
}

Zuv::Nfse::Api::TVantrelApiSettings TInstallationSettings::NfseApi() const {
    // The values are matched by position, so their order must follow that of TVantrelApiSettings.
    return {Value("NfseApiUrl", false), Value("NfseAuthUrl", false), Value("CodigoProduto", false),
            Value("VersaoPrograma", false)};
}

int TInstallationSettings::LerTempoLimiteBanco(const std::string& AValor) {
    long long segundos = 0;
    // The range is tested on the long long, before the cast to int can cut it. " 90 " gives 90;
    // "0", "3601" and "abc" give 0.
    if (!Platform::Rtl::TryStrToInt(Platform::Rtl::Trim(AValor), segundos) || segundos < 1 || segundos > 3600)
        return 0;
    return static_cast<int>(segundos);
}

int TInstallationSettings::TempoLimiteBanco() const {
    const std::string value = Value("TempoLimiteBanco", false);
    if (value.empty())
        return TempoLimiteBancoPadrao;
    const int segundos = LerTempoLimiteBanco(value);
    // Zero can mark a bad text because valid values start at 1. Such a text throws instead of
    // falling back to the 60 seconds of an unset one.
    if (segundos == 0)
        throw EInstallationSettings(
            "O valor \"TempoLimiteBanco\" do arquivo de configuração da instalação \"" + FFilePath +
            "\" deve ser um número inteiro de segundos entre 1 e 3600.");
    return segundos;
}

std::string TInstallationSettings::EnderecoWebFornecedor() const {
    return Value("EnderecoWebFornecedor", false);
}

} // namespace Zuv::App
