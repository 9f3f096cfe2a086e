// The reject-anonymous middleware.
#include "Vantrel.Middleware.RejectAnonymousAccess.h"

namespace Vantrel::XData {

// Passes OPTIONS requests and requests with a user on to Next; any other is answered with 401 and
// Next is not called.
void TRejectAnonymousAccessMiddleware::ProcessRequest(THttpServerContext& Context,
                                                      const THttpServerProc& Next) {
    if (Context.Request().MethodType() == Platform::Http::THttpMethod::Options || Context.Request().User())
        return Next(Context);
    AnswerRequest(Context, 401, "Unauthorized ");
}

} // namespace Vantrel::XData
