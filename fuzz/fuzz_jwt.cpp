// Bearer tokens as clients send them: the compact form, base64url and the claims of the payload. The input is
// tried as a token, and as a payload signed with the key, so that the claims reader sees any JSON text.
// Verify answers false for anything it does not accept; it never raises.
#include "FuzzSupport.h"
#include "Vantrel.XData.Jwt.h"

using Vantrel::XData::TJwt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string key = "chave-de-teste-do-fuzz";
    const std::string text = ZuvFuzz::Text(data, size);
    std::vector<Platform::Http::TUserClaim> claims;
    (void)TJwt::Verify(text, key, claims);
    std::string bytes;
    (void)TJwt::Base64UrlDecode(text, bytes);

    claims.clear();
    const std::string token = TJwt::Sign(text, key);
    if (TJwt::Verify(token, key, claims)) {
        Platform::Http::TUserIdentity user(std::move(claims));
        (void)TJwt::Expired(user);
    }
    return 0;
}
