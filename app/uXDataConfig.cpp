// The address of the suite's REST servers.
#include "uXDataConfig.h"

#include <cstdlib>
#include "uInstallationSettings.h"

namespace Zuv::App {

std::string TXDataConfig::ProdServer() const {
    return TInstallationSettings::Instance()->ServidorXData();
}

int TXDataConfig::ProdPort() const {
    const int port = std::atoi(TInstallationSettings::Instance()->PortaServidorXData().c_str());
    return port > 0 && port < 65536 ? port : 2001;
}

} // namespace Zuv::App
