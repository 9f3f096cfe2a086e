// The shell's class registrations for the class registry.
#include "Zuv.App.Registration.h"

#include "DataService.Log.h"
#include "DataService.Security.h"
#include "Log.Manager.h"
#include "Platform.Di.ClassRegistry.h"
#include "uAccessControl.h"
#include "uApplicationConfig.h"
#include "uPermissoes.h"
#include "uUserManager.h"
#include "uAuditDataLogger.h"
#include "uUIConfig.h"
#include "uXDataConfig.h"

// Names the class in full because this line stands outside namespace Zuv::App.
ZUV_DI_CLASS(Vantrel::Persistence::TAuditDataLogger, "uAuditDataLogger.TAuditDataLogger")

namespace Zuv::App {

// The macro supplies the function's header and the registry used in the body. Each entry ties a
// concrete class to the interfaces it can be requested by, so a new implementation needs its line
// here. IApplicationConfig and IXDataConfig, for example, are what the default constructor of
// TVantrelXDataClient resolves.
ZUV_DI_REGISTRATION_FUNCTION(RegisterAppClasses) {
    registry.Add<TApplicationConfig>().Implements<Vantrel::Core::IApplicationConfig>();
    registry.Add<TUIConfig>().Implements<Vantrel::Core::IUIConfig>();
    registry.Add<TXDataConfig>().Implements<Vantrel::Core::IXDataConfig>();
    registry.Add<Vantrel::Persistence::TAuditDataLogger>().Implements<Vantrel::Core::IAuditDataLogger>();
    registry.Add<TAccessControl>().Implements<IAccessControl>();
    registry.Add<TPermissionTree>().Implements<Vantrel::Core::IPermissionTree>();
    registry.Add<TUserManager>().Implements<IUserManager>();
    registry.Add<TGroupManager>().Implements<IGroupManager>();
    registry.Add<TLogManager>().Implements<ILogManager>();
    // Data services are listed under three interfaces: their own, and the generic IDataService and
    // IDAO of their entity. Code that knows only the entity type can thus ask for the same class
    // through either generic form.
    registry.Add<TUsuarioService>()
        .Implements<Zuv::Model::IUsuarioService, Vantrel::Persistence::IDataService<Zuv::Model::TUsuario>,
                    Vantrel::Persistence::IDAO<Zuv::Model::TUsuario>>();
    registry.Add<TGrupoService>()
        .Implements<Zuv::Model::IGrupoService, Vantrel::Persistence::IDataService<Zuv::Model::TGrupo>,
                    Vantrel::Persistence::IDAO<Zuv::Model::TGrupo>>();
    // Follows the same pattern, with TLogGeralSync as the entity in both generic interfaces.
    registry.Add<TLogService>()
        .Implements<Zuv::Model::ILogService, Vantrel::Persistence::IDataService<Zuv::Model::TLogGeralSync>,
                    Vantrel::Persistence::IDAO<Zuv::Model::TLogGeralSync>>();
}

} // namespace Zuv::App
