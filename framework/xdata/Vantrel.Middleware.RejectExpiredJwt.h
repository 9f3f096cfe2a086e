// Refuses a user whose token's "exp" lies before the current time with 401 "Expired Token".
#pragma once
#include "Vantrel.XData.Server.Middleware.h"

namespace Vantrel::XData {

class TRejectExpiredJwtMiddleware : public THttpServerMiddleware {
public:
    void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) override;
};

} // namespace Vantrel::XData
