// Sets "access-control-allow-origin" to "*" on every response that does not carry it.
#pragma once
#include "Vantrel.XData.Server.Middleware.h"

namespace Vantrel::XData {

class TCorsMiddleware : public THttpServerMiddleware {
public:
    void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) override;
};

} // namespace Vantrel::XData
