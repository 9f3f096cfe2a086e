// The accredited-in-tenant middleware.
#include "Vantrel.Middleware.UsuarioCredenciadoNaEmpresa.h"

#include "Vantrel.XData.Server.UserClaimOperation.h"

namespace Vantrel::XData {

// Lets OPTIONS requests through unchecked, answers 401 when there is no user, and 403 when the
// "empresa" claim is missing or its slug differs from FSlug.
void TUsuarioCredenciadoNaEmpresaMiddleware::ProcessRequest(THttpServerContext& Context,
                                                            const THttpServerProc& Next) {
    if (Context.Request().MethodType() == Platform::Http::THttpMethod::Options)
        return Next(Context);
    const auto& user = Context.Request().User();
    if (!user)
        return AnswerRequest(Context, 401, "Unauthorized ");
    if (!user->ClaimExists("empresa"))
        return AnswerRequest(Context, 403, "Usuário não credenciado na empresa");
    std::string slug = TUserClaimOperation::MemberText(user.get(), "empresa", "slug");
    // An empty slug is refused even if FSlug is empty too, so two missing values never count as a
    // match.
    if (!slug.empty() && slug == FSlug)
        return Next(Context);
    AnswerRequest(Context, 403, "Usuário não credenciado na empresa");
}

} // namespace Vantrel::XData
