// The middleware chain and the refusal answer.
#include "Vantrel.XData.Server.Middleware.h"

#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::XData {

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
    if (!AMiddleware)
        throw Platform::Rtl::EArgumentException("Middleware required");
    FItems.push_back(std::move(AMiddleware));
}

void THttpMiddlewareChain::Execute(THttpServerContext& AContext, const THttpServerProc& AFinal) const {
    Run(0, AContext, AFinal);
}

void THttpMiddlewareChain::Run(std::size_t AIndex, THttpServerContext& AContext, const THttpServerProc& AFinal) const {
    if (AIndex == FItems.size()) {
        if (AFinal)
            AFinal(AContext);
        return;
    }
    FItems[AIndex]->ProcessRequest(AContext, [this, AIndex, &AFinal](THttpServerContext& c) { Run(AIndex + 1, c, AFinal); });
}

TXDataMiddlewareModule::TXDataMiddlewareModule(std::string ABaseUrl) : THttpServerModule(std::move(ABaseUrl)) {}

void TXDataMiddlewareModule::AddMiddleware(std::shared_ptr<IHttpServerMiddleware> AMiddleware) {
    FMiddlewares.Add(std::move(AMiddleware));
}

void TXDataMiddlewareModule::ProcessRequest(THttpServerContext& AContext) {
    FMiddlewares.Execute(AContext, [this](THttpServerContext& c) { HandleRequest(c); });
}

}
