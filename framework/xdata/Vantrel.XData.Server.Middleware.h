// The middleware contract, the chain that runs middleware in the order added, and a module that serves
// through one.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Http.Server.h"

namespace Vantrel::XData {

using Platform::Http::THttpServerContext;
using THttpServerProc = std::function<void(THttpServerContext&)>;

// A middleware answers the request itself or hands it on by calling Next. Middleware objects are shared by
// every request served at once, so they keep no per-request state of their own.
class IHttpServerMiddleware {
public:
    virtual ~IHttpServerMiddleware() = default;
    virtual void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) = 0;
    // Whether it refuses every request without a user (but OPTIONS), whatever the body holds.
    virtual bool RefusesAnonymous() const { return false; }
};

class THttpServerMiddleware : public IHttpServerMiddleware {};

// How a middleware refuses: the status and, when there is a message, "text/plain" with the message as the
// whole UTF-8 body; the response is closed and the request goes no further.
void AnswerRequest(THttpServerContext& AContext, int AStatusCode, const std::string& AMessage = {});

class THttpMiddlewareChain {
public:
    void Add(std::shared_ptr<IHttpServerMiddleware> AMiddleware);
    const std::vector<std::shared_ptr<IHttpServerMiddleware>>& Items() const { return FItems; }
    // Runs the middleware in the order added; the last one's Next is AFinal.
    void Execute(THttpServerContext& AContext, const THttpServerProc& AFinal) const;

private:
    void Run(std::size_t AIndex, THttpServerContext& AContext, const THttpServerProc& AFinal) const;
    std::vector<std::shared_ptr<IHttpServerMiddleware>> FItems;
};

// A listener module whose requests pass its middleware chain before its own handling. Middleware are added
// while the module is set up, before its server starts.
class TXDataMiddlewareModule : public Platform::Http::THttpServerModule {
public:
    explicit TXDataMiddlewareModule(std::string ABaseUrl);
    void AddMiddleware(std::shared_ptr<IHttpServerMiddleware> AMiddleware);
    const THttpMiddlewareChain& Middlewares() const { return FMiddlewares; }
    void ProcessRequest(THttpServerContext& AContext) final;
    // A request without a token to a module whose chain refuses anonymous callers: the chain runs on its
    // headers first, so that its 401 goes out before a body is read. The module's own handling is never
    // reached on the headers alone: there the request asks for its body instead.
    bool AnswersBeforeBody(const Platform::Http::THttpServerRequest& ARequest) const override;
    // A request that waited too long for its handler group's turn passes the chain as any other (it is
    // logged, and its caller checked) and then gets HandleOverdue instead of the module's own handling.
    void ProcessOverdue(THttpServerContext& AContext) final;

protected:
    // The module's own handling, reached when every middleware handed the request on.
    virtual void HandleRequest(THttpServerContext& AContext) = 0;
    // The answer to a request that waited too long for its turn: 503 by default.
    virtual void HandleOverdue(THttpServerContext& AContext);

private:
    THttpMiddlewareChain FMiddlewares;
};

} // namespace Vantrel::XData
