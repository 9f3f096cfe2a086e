// HTTP basic authentication: the user name and password of the Authorization header, checked by a callback
// that makes the request's user; a request without valid credentials is refused with 401.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "Vantrel.XData.Server.Middleware.h"

namespace Vantrel::XData {

// The user for the credentials, or null when they are not valid. It is handed the password itself, so it
// compares it (or its digest) and must not write it anywhere.
using TBasicAuthenticateProc = std::function<std::shared_ptr<Platform::Http::IUserIdentity>(
    const std::string& AUserName, const std::string& APassword)>;

inline constexpr const char* SInformeUsuarioSenha = "Informe o usuário e a senha.";
inline constexpr const char* SUsuarioSenhaInvalidos = "Usuário ou senha inválidos.";

// A request with "Authorization: Basic <base64 of user:password>" that the callback accepts goes on with the
// user it made; any other is answered 401 with a "WWW-Authenticate" challenge of the realm and is not handed
// on. OPTIONS requests (a browser's preflight carries no credentials) go on without a user, as the other
// refusing middleware let them. Nothing of the credentials is logged or answered back.
class TVantrelBasicAuthMiddleware : public THttpServerMiddleware {
public:
    explicit TVantrelBasicAuthMiddleware(TBasicAuthenticateProc AAuthenticate,
                                         std::string ARealm = "Servidor");
    void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) override;
    bool RefusesAnonymous() const override { return true; }
    const std::string& Realm() const { return FRealm; }

private:
    void Refuse(THttpServerContext& AContext, const char* AMessage) const;
    TBasicAuthenticateProc FAuthenticate;
    std::string FRealm;
};

} // namespace Vantrel::XData
