// Refuses requests without a user with 401 "Unauthorized "; OPTIONS requests pass.
#pragma once
#include "Vantrel.XData.Server.Middleware.h"

namespace Vantrel::XData {

class TRejectAnonymousAccessMiddleware : public THttpServerMiddleware {
public:
    void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) override;
    bool RefusesAnonymous() const override { return true; }
};

} // namespace Vantrel::XData
