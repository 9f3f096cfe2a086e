// Lets through only support users and administrators of the token's tenant.
#pragma once
#include "Vantrel.XData.Server.Middleware.h"

namespace Vantrel::XData {

class TUsuarioSuporteOuAdministradorMiddleware : public THttpServerMiddleware {
public:
    void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) override;
};

} // namespace Vantrel::XData
