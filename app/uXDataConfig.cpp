#include "uXDataConfig.h"

#include "uInstallationSettings.h"

namespace Zuv::App {

std::string TXDataConfig::ProdServer() const { return TInstallationSettings::Instance()->ServidorXData(); }

} // namespace Zuv::App
