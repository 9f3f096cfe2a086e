// Lets through only users whose token names the module's tenant slug (exact, case-sensitive).
#pragma once
#include <string>
#include "Vantrel.XData.Server.Middleware.h"

namespace Vantrel::XData {

class TUsuarioCredenciadoNaEmpresaMiddleware : public THttpServerMiddleware {
public:
    explicit TUsuarioCredenciadoNaEmpresaMiddleware(std::string ASlug) : FSlug(std::move(ASlug)) {}
    void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) override;
    bool RefusesAnonymous() const override { return true; }

private:
    std::string FSlug;
};

} // namespace Vantrel::XData
