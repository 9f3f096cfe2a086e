// The application's constants.
#pragma once
#include "Platform.Di.Types.h"
#include "Vantrel.Config.Interfaces.h"

namespace Zuv::App {

// Answers the framework's questions about this application with fixed values: its names, versions,
// database and settings file names. The object holds no data, so instances are interchangeable;
// only the private key comes from outside the code.
class TApplicationConfig : public Vantrel::Core::IApplicationConfig {
public:
    static constexpr const char* SistemaVersionField = "CURRENT_VERSION";
    // The same table that SistemaVersionTable() names; a rename has to change both.
    static constexpr const char* SistemaUpdatingTable = "VERSION";
    static constexpr const char* SistemaUpdatingField = "IS_UPDATING";

    bool InProduction() const override { return true; }
    std::string SistemaNome() const override { return "ZUV12D"; }
    std::string SistemaDescricao() const override { return "Fenadral"; }
    std::string SistemaVersao() const override { return "1.46.5"; }
    // The schema number, counted apart from the program version above. The store tests build their
    // database at this same number.
    int SistemaVersaoBanco() const override { return 58; }
    std::string SistemaVersionTable() const override { return "VERSION"; }
    std::string SistemaNomeExecutavel() const override { return "ZUV12D"; }
    std::string SistemaNomeExecutavelAtualizador() const override { return "atualizador.exe"; }
    std::string SistemaBancoPrincipal() const override { return "zuv.fdb"; }
    std::string SistemaBancoServicoVantrel() const override { return "FirebirdServerVantrel252"; }
    std::string SistemaBancoServicoDefault() const override { return "FirebirdServerDefaultInstance"; }
    std::string ArquivoIniConexao() const override { return "config.ini"; }
    std::string ArquivoIniDB() const override { return "zuv12d.ini"; }
    std::string ArquivoIniPreferencias() const override { return "profile.ini"; }
    // From the installation's settings file; EInstallationSettings when it is missing or open to others.
    std::string ChavePrivada() const override;
    // 1 January 2008, read day first.
    Platform::Rtl::TDateTime ReferenceDate() const override;
};

} // namespace Zuv::App

// Placed outside the namespace, so the class is named in full; the text is the name it is
// registered under.
ZUV_DI_CLASS(Zuv::App::TApplicationConfig, "uApplicationConfig.TApplicationConfig")
