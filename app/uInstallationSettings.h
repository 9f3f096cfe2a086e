// The installation's settings that must not live in the program: the private key of the row digests, the base
// of the support password, the database server's administrator password offered as default, the REST server
// host.
#pragma once
#include <memory>
#include <string>
#include "VantrelApiSettings.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Encryption.h"

namespace Zuv::App {

using TRtlException = Platform::Rtl::Exception;
ZUV_DECLARE_EXCEPTION(EInstallationSettings, TRtlException)

// "instalacao.ini" in the program's folder, section "Instalacao". The file must belong to the user running
// the program and grant nothing to group or others (mode 0600 or 0400); otherwise it is refused, because
// anyone who can read it can forge the row digests. Values are read once, on first use, and never logged.
class TInstallationSettings : public Vantrel::Core::IEncryptionSettings {
public:
    static constexpr const char* FileName = "instalacao.ini";
    static constexpr const char* Section = "Instalacao";

    // The process's settings over the file in the program's folder (read on first use of a value).
    static std::shared_ptr<TInstallationSettings> Instance();
    // Forgets what was read, so that the next value is read from the file again (tests change the folder).
    static void Reload();

    explicit TInstallationSettings(std::string AFilePath);

    // EInstallationSettings when the file is missing, readable by others or lacks the value.
    std::string ChavePrivada() const override;
    std::string SenhaSuporteBase() const override;
    // The vendor's web address printed at the foot of the lists; empty when unset.
    std::string EnderecoWebFornecedor() const;
    // The database administrator's password that the connection settings offer as default; empty when the
    // installation sets none (the program ships no password of its own).
    std::string SenhaPadraoBanco() const;
    // The suite's REST server host; empty when unset.
    std::string ServidorXData() const;
    std::string PortaServidorXData() const;
    // The public hosts the internet monitor probes and the update site ("https://host[:port]"); empty when
    // unset (the program's own defaults apply).
    std::string MonitorHostPrimario() const;
    std::string MonitorHostReserva() const;
    std::string SiteAtualizacao() const;
    // The key that protects the secrets the database keeps (the NFS-e client secret): the Base64 text of 32
    // random bytes, the same on every station sharing a database. EInstallationSettings when unset.
    std::string ChaveSegredos() const;
    // The Pix service's base address (ending in "/pix/") and its bearer token; empty when unset.
    std::string PixBaseUrl() const;
    std::string PixToken() const;
    // What the NFS-e web API client takes from the installation: the API's base address ("NfseApiUrl"), its
    // authorisation server's ("NfseAuthUrl"), and the product code and program version it names itself with
    // ("CodigoProduto", "VersaoPrograma"); empty when unset (the client then refuses to send, naming the
    // key).
    Zuv::Nfse::Api::TVantrelApiSettings NfseApi() const;
    // How long, in whole seconds, the program waits for the database server's answer to one call before it
    // gives up and tells the clerk ("TempoLimiteBanco", 1 to 3600; TempoLimiteBancoPadrao when unset).
    static constexpr int TempoLimiteBancoPadrao = 60;
    int TempoLimiteBanco() const;
    // The value of a "TempoLimiteBanco" text, or 0 when it is no whole number of seconds from 1 to 3600.
    static int LerTempoLimiteBanco(const std::string& AValor);

    const std::string& FilePath() const { return FFilePath; }

private:
    std::string Value(const std::string& AKey, bool ARequired) const;

    std::string FFilePath;
};

} // namespace Zuv::App
