// The claims of the calling user's token: inside a background job the user of the request that started it,
// else the user of the REST request served on this thread.
#pragma once
#include <memory>
#include <string>
#include "Platform.Http.Context.h"

namespace Vantrel::XData {

class TUserClaimOperation {
public:
    TUserClaimOperation() = delete;
    // The user whose claims are read; null outside a request and a job, or for an anonymous request.
    static std::shared_ptr<Platform::Http::IUserIdentity> CurrentUser();

    // Missing user, claim or member read as empty text or false.
    static std::string GetUsuarioId();
    static std::string GetUsuarioNome();
    static bool IsSuporte();
    static std::string GetEmpresaLicenciadaId();
    static std::string GetEmpresaLicenciadaSlug();
    static bool IsAdministrador();

    // EXDataHttpUnauthorized "É necessário estar logado" without a user.
    static void RejectAnonymousAccess();
    // EXDataHttpUnauthorized "Expired Token" when "exp" lies before the current time (both in UTC).
    static void RejectExpiredJwt();

    // The member of an object claim as text (a string as is, any other JSON value as its JSON text) or as
    // Boolean (only JSON true counts); the helpers behind the operations above, for any user.
    static std::string MemberText(const Platform::Http::IUserIdentity* AUser, const std::string& AClaim,
                                  const std::string& AMember);
    static bool MemberBoolean(const Platform::Http::IUserIdentity* AUser, const std::string& AClaim,
                              const std::string& AMember);
};

} // namespace Vantrel::XData
