// The address of the suite's REST servers.
#pragma once
#include "Platform.Di.Types.h"
#include "Vantrel.Config.Interfaces.h"

namespace Zuv::App {

// The host of the REST servers is a setting of the installation ("ServidorXData"); production and test share it.
class TXDataConfig : public Vantrel::Core::IXDataConfig {
public:
    std::string ProdServer() const override;
    int ProdPort() const override { return 2001; }
    std::string TestServer() const override { return ProdServer(); }
    int TestPort() const override { return 2001; }
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TXDataConfig, "uXDataConfig.TXDataConfig")
