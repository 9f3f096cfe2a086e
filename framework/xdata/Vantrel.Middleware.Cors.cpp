// The CORS middleware: the header is decided when the response headers are about to be sent.
#include "Vantrel.Middleware.Cors.h"

namespace Vantrel::XData {

void TCorsMiddleware::ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) {
    Context.Response().OnHeaders([](Platform::Http::THttpServerResponse& AResponse) {
        if (!AResponse.Headers().Exists("access-control-allow-origin"))
            AResponse.Headers().SetValue("access-control-allow-origin", "*");
    });
    Next(Context);
}

} // namespace Vantrel::XData
