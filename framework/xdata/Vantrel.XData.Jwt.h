// JSON Web Tokens signed with HMAC-SHA256, and the middleware that turns a valid bearer token into the user.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Http.Context.h"
#include "Vantrel.XData.Server.Middleware.h"

namespace Vantrel::XData {

// Where the server's token signing secret comes from; the host installs it at start. The token issuer and
// every module's token middleware read the same setting.
class IJwtSettings {
public:
    virtual ~IJwtSettings() = default;
    virtual std::string SigningSecret() const = 0;
};

class TJwt {
public:
    TJwt() = delete;
    static void SetSettings(std::shared_ptr<const IJwtSettings> ASettings);
    // The installed secret; EVantrelCoreException when none is installed or it is empty.
    static std::string SigningSecret();

    // The compact form of a token with the header {"alg":"HS256","typ":"JWT"} and the given JSON object as
    // payload, signed with the key bytes.
    static std::string Sign(std::string_view APayloadJson, std::string_view AKey);
    // Checks the form, the algorithm (HS256 only) and the signature; the payload members become the claims,
    // in the token's order. Returns false for anything else than a well-formed token signed with the key, for
    // a header or payload naming a member twice, for "exp", "nbf" or "iat" that are not numbers, and before
    // "nbf".
    static bool Verify(std::string_view AToken, std::string_view AKey,
                       std::vector<Platform::Http::TUserClaim>& AClaims);
    // Whether a claims list holds "exp" and the current UTC time, milliseconds included, is later than it; an
    // "exp" that is not a number counts as expired.
    static bool Expired(const Platform::Http::IUserIdentity& AUser);

    static std::string Base64UrlEncode(std::string_view ABytes);
    // False when the text is not unpadded base64url.
    static bool Base64UrlDecode(std::string_view AText, std::string& ABytes);
};

// The token middleware: a request without a bearer token goes on with no user when anonymous access is
// allowed (else 401 "Unauthorized "); a token that does not verify gets 401 "Invalid Token"; an expired one
// 401 "Expired Token" unless expired tokens are allowed; a valid one becomes the request's user.
class TJwtMiddleware : public THttpServerMiddleware {
public:
    TJwtMiddleware(std::string ASecret, bool AForbidAnonymousAccess = false, bool AAllowExpiredToken = false);
    // With the secret of the installed settings.
    static std::shared_ptr<TJwtMiddleware> FromSettings(bool AForbidAnonymousAccess = false,
                                                        bool AAllowExpiredToken = false);
    void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) override;

private:
    std::string FSecret;
    bool FForbidAnonymousAccess;
    bool FAllowExpiredToken;
};

} // namespace Vantrel::XData
