// The address of the suite's REST servers.
#pragma once
#include "Platform.Di.Types.h"
#include "Vantrel.Config.Interfaces.h"

namespace Zuv::App {

// The host and port of the REST servers are settings of the installation ("ServidorXData",
// "PortaServidorXData", 2001 when unset); production and test share them.
class TXDataConfig : public Vantrel::Core::IXDataConfig {
public:
    std::string ProdServer() const override;
    int ProdPort() const override;
    std::string TestServer() const override { return ProdServer(); }
    int TestPort() const override { return ProdPort(); }
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TXDataConfig, "uXDataConfig.TXDataConfig")
