// HS256 tokens over OpenSSL's HMAC, and the token middleware.
#include "Vantrel.XData.Jwt.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include "Platform.Rtl.Text.h"
#include "Vantrel.Exceptions.h"

namespace Vantrel::XData {

namespace {

std::mutex SettingsLock;
std::shared_ptr<const IJwtSettings> Settings;

std::string HmacSha256(std::string_view AKey, std::string_view AData) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), AKey.data(), static_cast<int>(AKey.size()),
              reinterpret_cast<const unsigned char*>(AData.data()), AData.size(), digest, &length))
        throw Vantrel::Core::EVantrelCoreException("HMAC-SHA256 failed");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// Parses a JSON text and refuses an object that names a member twice: two readers of one token must never
// see two different values (one parser keeps the first, another the last).
bool ParseWithoutRepeatedMembers(const std::string& AText, nlohmann::ordered_json& AValue) {
    std::vector<std::set<std::string>> seen;
    bool repeated = false;
    AValue = nlohmann::ordered_json::parse(
        AText, [&](int ADepth, nlohmann::ordered_json::parse_event_t AEvent, nlohmann::ordered_json& AParsed) {
            using E = nlohmann::ordered_json::parse_event_t;
            const auto depth = static_cast<std::size_t>(ADepth);
            if (AEvent == E::object_start) {
                if (seen.size() <= depth)
                    seen.resize(depth + 1);
                seen[depth].clear();
            } else if (AEvent == E::key && depth >= 1 && depth - 1 < seen.size()) {
                if (!seen[depth - 1].insert(AParsed.get<std::string>()).second)
                    repeated = true;
            }
            return true;
        });
    return !repeated;
}

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Tokens longer than this are refused before any decoding.
constexpr std::size_t MaxTokenSize = 16 * 1024;

}

void TJwt::SetSettings(std::shared_ptr<const IJwtSettings> ASettings) {
    std::lock_guard guard(SettingsLock);
    Settings = std::move(ASettings);
}

std::string TJwt::SigningSecret() {
    std::shared_ptr<const IJwtSettings> settings;
    {
        std::lock_guard guard(SettingsLock);
        settings = Settings;
    }
    std::string secret = settings ? settings->SigningSecret() : std::string();
    if (secret.empty())
        throw Vantrel::Core::EVantrelCoreException("The token signing secret is not configured");
    return secret;
}

std::string TJwt::Base64UrlEncode(std::string_view ABytes) {
    std::string out;
    out.reserve((ABytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < ABytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(ABytes[i]) << 16) | (static_cast<unsigned char>(ABytes[i + 1]) << 8) |
                     static_cast<unsigned char>(ABytes[i + 2]);
        out += {Alphabet[v >> 18], Alphabet[(v >> 12) & 63], Alphabet[(v >> 6) & 63], Alphabet[v & 63]};
    }
    if (i + 1 == ABytes.size()) {
        unsigned v = static_cast<unsigned char>(ABytes[i]) << 16;
        out += {Alphabet[v >> 18], Alphabet[(v >> 12) & 63]};
    } else if (i + 2 == ABytes.size()) {
        unsigned v = (static_cast<unsigned char>(ABytes[i]) << 16) | (static_cast<unsigned char>(ABytes[i + 1]) << 8);
        out += {Alphabet[v >> 18], Alphabet[(v >> 12) & 63], Alphabet[(v >> 6) & 63]};
    }
    return out;
}

bool TJwt::Base64UrlDecode(std::string_view AText, std::string& ABytes) {
    ABytes.clear();
    if (AText.size() % 4 == 1)
        return false;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : AText) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '-') v = 62;
        else if (c == '_') v = 63;
        else return false;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            ABytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return true;
}

std::string TJwt::Sign(std::string_view APayloadJson, std::string_view AKey) {
    std::string input = Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64UrlEncode(APayloadJson);
    return input + "." + Base64UrlEncode(HmacSha256(AKey, input));
}

bool TJwt::Verify(std::string_view AToken, std::string_view AKey, std::vector<Platform::Http::TUserClaim>& AClaims) {
    AClaims.clear();
    if (AToken.empty() || AToken.size() > MaxTokenSize)
        return false;
    auto first = AToken.find('.');
    auto second = first == std::string_view::npos ? first : AToken.find('.', first + 1);
    if (second == std::string_view::npos || AToken.find('.', second + 1) != std::string_view::npos)
        return false;
    std::string headerText, payloadText, signature;
    if (!Base64UrlDecode(AToken.substr(0, first), headerText) ||
        !Base64UrlDecode(AToken.substr(first + 1, second - first - 1), payloadText) ||
        !Base64UrlDecode(AToken.substr(second + 1), signature))
        return false;
    try {
        nlohmann::ordered_json header;
        if (!ParseWithoutRepeatedMembers(headerText, header) || !header.is_object() || !header.contains("alg") ||
            header["alg"] != "HS256")
            return false;
        std::string expected = HmacSha256(AKey, AToken.substr(0, second));
        if (signature.size() != expected.size() || CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
            return false;
        nlohmann::ordered_json payload;
        if (!ParseWithoutRepeatedMembers(payloadText, payload) || !payload.is_object())
            return false;
        // The time claims are numbers when present: a text or null "exp" would otherwise never expire.
        for (const char* claim : {"exp", "nbf", "iat"})
            if (payload.contains(claim) && !payload[claim].is_number())
                return false;
        // Not valid before "nbf".
        if (payload.contains("nbf") &&
            static_cast<double>(NowMilliseconds()) < std::floor(payload["nbf"].get<double>() * 1000.0))
            return false;
        for (auto it = payload.begin(); it != payload.end(); ++it)
            AClaims.push_back({it.key(), it.value().dump()});
        return true;
    } catch (const nlohmann::json::exception&) {
        AClaims.clear();
        return false;
    }
}

bool TJwt::Expired(const Platform::Http::IUserIdentity& AUser) {
    const auto* exp = AUser.FindClaim("exp");
    if (!exp)
        return false;
    double seconds = 0;
    try {
        auto value = nlohmann::json::parse(exp->Json);
        // An expiry that is no time cannot be honoured: such a token counts as expired.
        if (!value.is_number())
            return true;
        seconds = value.get<double>();
    } catch (const nlohmann::json::exception&) {
        return true;
    }
    // Both sides in UTC: "exp" is Unix time, and the clock is read as Unix time too.
    return static_cast<double>(NowMilliseconds()) > std::floor(seconds * 1000.0);
}

TJwtMiddleware::TJwtMiddleware(std::string ASecret, bool AForbidAnonymousAccess, bool AAllowExpiredToken)
    : FSecret(std::move(ASecret)), FForbidAnonymousAccess(AForbidAnonymousAccess), FAllowExpiredToken(AAllowExpiredToken) {
    if (FSecret.empty())
        throw Vantrel::Core::EVantrelCoreException("The token signing secret is not configured");
}

std::shared_ptr<TJwtMiddleware> TJwtMiddleware::FromSettings(bool AForbidAnonymousAccess, bool AAllowExpiredToken) {
    return std::make_shared<TJwtMiddleware>(TJwt::SigningSecret(), AForbidAnonymousAccess, AAllowExpiredToken);
}

void TJwtMiddleware::ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) {
    std::string authorization = Platform::Rtl::Trim(Context.Request().Headers().Get("Authorization"));
    if (authorization.size() < 7 || !Platform::Rtl::StartsText("Bearer ", authorization)) {
        if (FForbidAnonymousAccess)
            return AnswerRequest(Context, 401, "Unauthorized ");
        return Next(Context);
    }
    std::vector<Platform::Http::TUserClaim> claims;
    if (!TJwt::Verify(Platform::Rtl::Trim(authorization.substr(7)), FSecret, claims))
        return AnswerRequest(Context, 401, "Invalid Token");
    auto user = std::make_shared<Platform::Http::TUserIdentity>(std::move(claims));
    if (!FAllowExpiredToken && TJwt::Expired(*user))
        return AnswerRequest(Context, 401, "Expired Token");
    Context.Request().SetUser(std::move(user));
    Next(Context);
}

}
