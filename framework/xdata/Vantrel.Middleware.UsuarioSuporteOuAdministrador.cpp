// The support-or-administrator middleware.
#include "Vantrel.Middleware.UsuarioSuporteOuAdministrador.h"

#include "Vantrel.XData.Server.UserClaimOperation.h"

namespace Vantrel::XData {

// Checks in order: OPTIONS passes, no user gives 401, and a missing claim gives 403 with its own
// message. Only then are the two role flags read, and one of them is enough.
void TUsuarioSuporteOuAdministradorMiddleware::ProcessRequest(THttpServerContext& Context,
                                                              const THttpServerProc& Next) {
    if (Context.Request().MethodType() == Platform::Http::THttpMethod::Options)
        return Next(Context);
    const auto& user = Context.Request().User();
    if (!user)
        return AnswerRequest(Context, 401, "Unauthorized ");
    if (!user->ClaimExists("usuario"))
        return AnswerRequest(Context, 403, "Usuário não presente no token");
    // This comes before the role test, so a support user whose token has no "empresa" claim is
    // refused as well.
    if (!user->ClaimExists("empresa"))
        return AnswerRequest(Context, 403, "Usuário sem informações de credenciamento");
    if (TUserClaimOperation::MemberBoolean(user.get(), "usuario", "suporte") ||
        TUserClaimOperation::MemberBoolean(user.get(), "empresa", "administrador"))
        return Next(Context);
    AnswerRequest(Context, 403, "Permissão negada");
}

} // namespace Vantrel::XData
