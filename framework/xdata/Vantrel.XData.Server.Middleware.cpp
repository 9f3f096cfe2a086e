// The middleware chain and the refusal answer.
#include "Vantrel.XData.Server.Middleware.h"

#include <algorithm>
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::XData {

// Passes a request through a list of middleware, each deciding whether the next step runs, and
// writes the plain-text refusal with which one can stop it. A module's normal and overdue requests
// go through the same chain and differ in the last step alone. That step is a function handed to
// Execute, so the chain keeps no state for a request and can serve several at once, provided its
// list no longer changes.
void AnswerRequest(THttpServerContext& AContext, int AStatusCode, const std::string& AMessage) {
    auto& response = AContext.Response();
    response.SetStatusCode(AStatusCode);
    if (AMessage.empty())
        return;
    response.SetContentType("text/plain");
    response.Write(AMessage);
    response.Close();
}

void THttpMiddlewareChain::Add(std::shared_ptr<IHttpServerMiddleware> AMiddleware) {
    // A null entry is refused here because Run and AnswersBeforeBody call through each pointer
    // without a check.
    if (!AMiddleware)
        throw Platform::Rtl::EArgumentException("Middleware required");
    FItems.push_back(std::move(AMiddleware));
}

void THttpMiddlewareChain::Execute(THttpServerContext& AContext, const THttpServerProc& AFinal) const {
    Run(0, AContext, AFinal);
}

void THttpMiddlewareChain::Run(std::size_t AIndex, THttpServerContext& AContext,
                               const THttpServerProc& AFinal) const {
    if (AIndex == FItems.size()) {
        if (AFinal)
            AFinal(AContext);
        return;
    }
    // The continuation holds one pointer to this step, small enough for the function object to keep without
    // an allocation of its own on every step of every request.
    struct RStep {
        const THttpMiddlewareChain* Chain;
        std::size_t Index;
        const THttpServerProc* Final;
    } step{this, AIndex + 1, &AFinal};
    // The continuation points into this stack frame, so a middleware must call Next before its
    // ProcessRequest returns and must not keep it for later.
    FItems[AIndex]->ProcessRequest(
        AContext, [s = &step](THttpServerContext& c) { s->Chain->Run(s->Index, c, *s->Final); });
}

TXDataMiddlewareModule::TXDataMiddlewareModule(std::string ABaseUrl)
    : THttpServerModule(std::move(ABaseUrl)) {}

void TXDataMiddlewareModule::AddMiddleware(std::shared_ptr<IHttpServerMiddleware> AMiddleware) {
    FMiddlewares.Add(std::move(AMiddleware));
}

void TXDataMiddlewareModule::ProcessRequest(THttpServerContext& AContext) {
    FMiddlewares.Execute(AContext, [this](THttpServerContext& c) {
        if (c.Request().HeadersOnly())
            return c.Request().WantBody();
        HandleRequest(c);
    });
}

void TXDataMiddlewareModule::ProcessOverdue(THttpServerContext& AContext) {
    FMiddlewares.Execute(AContext, [this](THttpServerContext& c) { HandleOverdue(c); });
}

void TXDataMiddlewareModule::HandleOverdue(THttpServerContext& AContext) {
    AnswerRequest(AContext, 503, "Service Unavailable");
}

bool TXDataMiddlewareModule::AnswersBeforeBody(const Platform::Http::THttpServerRequest& ARequest) const {
    // RefusesAnonymous makes no promise for OPTIONS, and a request with an Authorization header
    // may have a user, so both take the normal way.
    if (ARequest.MethodType() == Platform::Http::THttpMethod::Options ||
        ARequest.Headers().Exists("Authorization"))
        return false;
    const auto& items = FMiddlewares.Items();
    return std::any_of(items.begin(), items.end(), [](const auto& m) { return m->RefusesAnonymous(); });
}

} // namespace Vantrel::XData
