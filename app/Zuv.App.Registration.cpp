#include "Zuv.App.Registration.h"

#include "Platform.Di.ClassRegistry.h"
#include "uApplicationConfig.h"
#include "uAuditDataLogger.h"
#include "uUIConfig.h"
#include "uXDataConfig.h"

ZUV_DI_CLASS(Vantrel::Persistence::TAuditDataLogger, "uAuditDataLogger.TAuditDataLogger")

namespace Zuv::App {

ZUV_DI_REGISTRATION_FUNCTION(RegisterAppClasses) {
    registry.Add<TApplicationConfig>().Implements<Vantrel::Core::IApplicationConfig>();
    registry.Add<TUIConfig>().Implements<Vantrel::Core::IUIConfig>();
    registry.Add<TXDataConfig>().Implements<Vantrel::Core::IXDataConfig>();
    registry.Add<Vantrel::Persistence::TAuditDataLogger>().Implements<Vantrel::Core::IAuditDataLogger>();
}

} // namespace Zuv::App
