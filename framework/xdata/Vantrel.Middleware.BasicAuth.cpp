// The basic-authentication middleware.
#include "Vantrel.Middleware.BasicAuth.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.XData.Json.h"

namespace Vantrel::XData {

namespace BasicAuth {

// The base64 text after the scheme "Basic" (any letter case) and the blanks that follow it; false for another
// scheme.
bool CredentialsText(std::string_view AHeader, std::string_view& AText) {
    constexpr std::string_view scheme = "basic";
    if (AHeader.size() <= scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(AHeader[i])) != scheme[i])
            return false;
    std::size_t start = scheme.size();
    if (AHeader[start] != ' ')
        return false;
    while (start < AHeader.size() && AHeader[start] == ' ')
        ++start;
    std::size_t end = AHeader.size();
    while (end > start && AHeader[end - 1] == ' ')
        --end;
    AText = AHeader.substr(start, end - start);
    return !AText.empty();
}

} // namespace BasicAuth

TVantrelBasicAuthMiddleware::TVantrelBasicAuthMiddleware(TBasicAuthenticateProc AAuthenticate,
                                                         std::string ARealm)
    : FAuthenticate(std::move(AAuthenticate)), FRealm(std::move(ARealm)) {
    if (!FAuthenticate)
        throw Platform::Rtl::EArgumentException("Basic authentication needs a callback");
    // The realm travels inside a quoted string of the challenge.
    for (char c : FRealm)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            throw Platform::Rtl::EArgumentException(
                "Realm of basic authentication with a quote or a control");
}

void TVantrelBasicAuthMiddleware::ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) {
    auto& request = Context.Request();
    if (request.MethodType() == Platform::Http::THttpMethod::Options)
        return Next(Context);
    const std::string* header = request.Headers().Find("Authorization");
    std::string_view text;
    if (!header || !BasicAuth::CredentialsText(*header, text))
        return Refuse(Context, SInformeUsuarioSenha);
    std::string credentials;
    // user-id ":" password; the user name holds no colon, the password may.
    const auto colon = Base64Decode(text, credentials) ? credentials.find(':') : std::string::npos;
    if (colon == std::string::npos || colon == 0)
        return Refuse(Context, SUsuarioSenhaInvalidos);
    auto user = FAuthenticate(credentials.substr(0, colon), credentials.substr(colon + 1));
    // The decoded password is not left in memory longer than the check needs.
    std::fill(credentials.begin(), credentials.end(), '\0');
    if (!user)
        return Refuse(Context, SUsuarioSenhaInvalidos);
    request.SetUser(std::move(user));
    Next(Context);
}

void TVantrelBasicAuthMiddleware::Refuse(THttpServerContext& AContext, const char* AMessage) const {
    AContext.Response().Headers().SetValue("WWW-Authenticate",
                                           "Basic realm=\"" + FRealm + "\", charset=\"UTF-8\"");
    AnswerRequest(AContext, 401, AMessage);
}

} // namespace Vantrel::XData
