// The application's constants.
#include "uApplicationConfig.h"

#include "Platform.Rtl.DateTime.h"
#include "uInstallationSettings.h"

namespace Zuv::App {

// Supplies the two values not written inline in the header: the key, asked of the shared
// installation settings on each call, and a date parsed from text.
std::string TApplicationConfig::ChavePrivada() const {
    return TInstallationSettings::Instance()->ChavePrivada();
}

Platform::Rtl::TDateTime TApplicationConfig::ReferenceDate() const {
    return Platform::Rtl::StrToDate("01/01/2008");
}

} // namespace Zuv::App
