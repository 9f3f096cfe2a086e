// The contracts of the application's fixed configuration: application constants, edit-control colours and the
// address of the REST servers.
#pragma once
#include <string>
#include "Platform.Di.Types.h"
#include "Platform.Rtl.DateTime.h"

namespace Vantrel::Core {

// The application's constants. Every operation is pure and safe from any thread.
class IApplicationConfig {
public:
    virtual ~IApplicationConfig() = default;
    virtual bool InProduction() const = 0;
    virtual std::string SistemaNome() const = 0;
    virtual std::string SistemaDescricao() const = 0;
    virtual std::string SistemaVersao() const = 0;
    // The schema version the program expects.
    virtual int SistemaVersaoBanco() const = 0;
    virtual std::string SistemaVersionTable() const = 0;
    virtual std::string SistemaNomeExecutavel() const = 0;
    virtual std::string SistemaNomeExecutavelAtualizador() const = 0;
    virtual std::string SistemaBancoPrincipal() const = 0;
    virtual std::string SistemaBancoServicoVantrel() const = 0;
    virtual std::string SistemaBancoServicoDefault() const = 0;
    virtual std::string ArquivoIniConexao() const = 0;
    virtual std::string ArquivoIniDB() const = 0;
    virtual std::string ArquivoIniPreferencias() const = 0;
    // The key of the row digests: a setting of the installation, never a constant of the program.
    virtual std::string ChavePrivada() const = 0;
    virtual Platform::Rtl::TDateTime ReferenceDate() const = 0;
};

// Colours as Windows colour values (blue in the highest byte).
class IUIConfig {
public:
    virtual ~IUIConfig() = default;
    virtual unsigned CorDesabilitado() const = 0;
    virtual unsigned CorBordaDesabilitado() const = 0;
    virtual unsigned CorBordaHabilitado() const = 0;
    virtual unsigned CorPreenchimentoFocused() const = 0;
    virtual unsigned CorBordaFocused() const = 0;
    virtual unsigned CorPreenchimento() const = 0;
    virtual unsigned CorBorda() const = 0;
};

// Where the suite's REST servers are.
class IXDataConfig {
public:
    virtual ~IXDataConfig() = default;
    virtual std::string ProdServer() const = 0;
    virtual int ProdPort() const = 0;
    virtual std::string TestServer() const = 0;
    virtual int TestPort() const = 0;
};

} // namespace Vantrel::Core

ZUV_DI_INTERFACE(Vantrel::Core::IApplicationConfig, "Vantrel.Config.Interfaces.IApplicationConfig",
                 "{3F7A2C1D-8B4E-4E59-9C61-0D2B7A5E4F13}")
ZUV_DI_INTERFACE(Vantrel::Core::IUIConfig, "Vantrel.Config.Interfaces.IUIConfig",
                 "{C2D94E7B-1A3F-4B86-A5D0-6E8F1B2C9D47}")
ZUV_DI_INTERFACE(Vantrel::Core::IXDataConfig, "Vantrel.Config.Interfaces.IXDataConfig",
                 "{7E1B5D3A-4C2F-4A98-B7E6-2F9D0C8A1B64}")
