// The access module's registration.
#include "Acesso.Registration.h"

#include "Acesso.DataService.h"
#include "Acesso.LoginService.h"
#include "Acesso.RestService.h"

namespace Suite::Acesso {

// The own-account registrar guards itself with a once flag, so repeating this call adds no second
// contract there.
void RegisterAcessoServices() {
    RegisterAcessoDataServices();
    RegisterLoginService();
    RegisterMinhaContaService();
}

} // namespace Suite::Acesso
