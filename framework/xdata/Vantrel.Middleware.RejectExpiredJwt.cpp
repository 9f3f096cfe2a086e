// The expired-token middleware; the expiry is compared in UTC, so a change of local time zone or daylight
// saving cannot lengthen or shorten a token's life.
#include "Vantrel.Middleware.RejectExpiredJwt.h"

#include "Vantrel.XData.Jwt.h"

namespace Vantrel::XData {

void TRejectExpiredJwtMiddleware::ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) {
    const auto& user = Context.Request().User();
    if (user && TJwt::Expired(*user))
        return AnswerRequest(Context, 401, "Expired Token");
    Next(Context);
}

} // namespace Vantrel::XData
