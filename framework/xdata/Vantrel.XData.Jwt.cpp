// HS256 tokens over OpenSSL's HMAC, and the token middleware.
#include "Vantrel.XData.Jwt.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include "Platform.Rtl.Text.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.XData.Json.h"
#include "Zof2.Base64.h"

namespace Vantrel::XData {

namespace {

std::mutex SettingsLock;
std::shared_ptr<const IJwtSettings> Settings;

// HMAC-SHA256 over a digest context kept per thread: the one-shot HMAC() of OpenSSL 3 looks the algorithm up
// and builds three contexts for every call, several times the cost of hashing a token.
std::string HmacSha256(std::string_view AKey, std::string_view AData) {
    constexpr std::size_t Block = 64;
    static EVP_MD* const Sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    struct TContext {
        EVP_MD_CTX* Ctx = EVP_MD_CTX_new();
        ~TContext() { EVP_MD_CTX_free(Ctx); }
    };
    thread_local TContext context;
    EVP_MD_CTX* ctx = context.Ctx;
    unsigned char key[Block] = {}, pad[Block], inner[EVP_MAX_MD_SIZE], digest[EVP_MAX_MD_SIZE];
    unsigned int innerLength = 0, length = 0;
    auto hash = [&](const void* AFirst, std::size_t AFirstSize, const void* ASecond, std::size_t ASecondSize,
                    unsigned char* AOut, unsigned int& AOutLength) {
        return Sha256 && ctx && EVP_DigestInit_ex(ctx, Sha256, nullptr) == 1 &&
               EVP_DigestUpdate(ctx, AFirst, AFirstSize) == 1 &&
               EVP_DigestUpdate(ctx, ASecond, ASecondSize) == 1 &&
               EVP_DigestFinal_ex(ctx, AOut, &AOutLength) == 1;
    };
    bool ok = true;
    if (AKey.size() > Block) {
        unsigned int keyLength = 0;
        ok = hash(AKey.data(), AKey.size(), "", 0, key, keyLength);
    } else {
        std::copy(AKey.begin(), AKey.end(), key);
    }
    for (std::size_t i = 0; i < Block; ++i)
        pad[i] = key[i] ^ 0x36;
    ok = ok && hash(pad, Block, AData.data(), AData.size(), inner, innerLength);
    for (std::size_t i = 0; i < Block; ++i)
        pad[i] = key[i] ^ 0x5c;
    ok = ok && hash(pad, Block, inner, innerLength, digest, length);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    if (!ok)
        throw Vantrel::Core::EVantrelCoreException("HMAC-SHA256 failed");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// The strict reader of a token's header and payload. It accepts exactly the JSON texts the JSON library
// accepts (UTF-8 strings, escapes and surrogate pairs checked) and refuses an object that names a member
// twice, at any depth: two readers of one token must never see two different values (one parser keeps the
// first, another the last). The members of the top-level object keep their place in the text, and whether the
// text is already what the JSON library writes for the value, so that a claim's JSON is taken from the token
// as it is and only an unusual value (blanks, escapes, fractions) is written anew. Every request reads a
// token, and building a tree of values for it cost more allocations than the rest of the request.
class TTokenJson {
public:
    struct RMember {
        std::string Name;
        std::string_view Value;
        bool Canonical = true;
    };

    // False for anything but one JSON value with nothing after it but blanks.
    bool Read(std::string_view AText) {
        FText = AText;
        FPos = 0;
        FMembers.clear();
        FNames.clear();
        FOpen.clear();
        FInMember = false;
        // The JSON library reads past a UTF-8 byte-order mark at the start, so this reader does too.
        if (FText.substr(0, 3) == "\xEF\xBB\xBF")
            FPos = 3;
        Blank();
        if (FPos >= FText.size())
            return false;
        FTopObject = FText[FPos] == '{';
        for (;;) {
            Blank();
            if (FPos >= FText.size())
                return false;
            if (InTopObject())
                BeginMember();
            const char c = FText[FPos];
            if (c == '{' || c == '[') {
                ++FPos;
                FOpen.push_back({c, FNames.size()});
                Blank();
                if (FPos < FText.size() && FText[FPos] == (c == '{' ? '}' : ']')) {
                    ++FPos;
                    Close();
                } else {
                    if (c == '{' && !Key())
                        return false;
                    continue;
                }
            } else if (!Scalar()) {
                return false;
            }
            // After a value: close what ends here, then the next element or member.
            for (;;) {
                if (InTopObject())
                    EndMember();
                Blank();
                // The JSON library takes a NUL byte where a token would start for the end of the text.
                if (FOpen.empty())
                    return FPos == FText.size() || FText[FPos] == '\0';
                if (FPos >= FText.size())
                    return false;
                const char next = FText[FPos];
                const char kind = FOpen.back().Kind;
                if (next == ',') {
                    ++FPos;
                    if (kind == '{') {
                        Blank();
                        if (!Key())
                            return false;
                    }
                    break;
                }
                if (next != (kind == '{' ? '}' : ']'))
                    return false;
                ++FPos;
                Close();
            }
        }
    }

    bool IsObject() const { return FTopObject; }
    const std::vector<RMember>& Members() const { return FMembers; }
    const RMember* Find(std::string_view AName) const {
        for (const auto& m : FMembers)
            if (m.Name == AName)
                return &m;
        return nullptr;
    }

    // The text of a string value, escapes decoded; false for a value that is no string.
    static bool StringValue(std::string_view AValue, std::string& AText) {
        TTokenJson reader;
        reader.FText = AValue;
        bool canonical = true;
        return !AValue.empty() && AValue.front() == '"' && reader.String(&AText, canonical) &&
               reader.FPos == AValue.size();
    }

    // Whether the text is one JSON number and nothing else.
    static bool IsNumber(std::string_view AText) {
        TTokenJson reader;
        reader.FText = AText;
        bool canonical = true;
        return !AText.empty() && (AText.front() == '-' || (AText.front() >= '0' && AText.front() <= '9')) &&
               reader.Number(canonical) && reader.FPos == AText.size();
    }

private:
    struct ROpen {
        char Kind;
        std::size_t Names; // where the object's own names start in FNames
    };

    bool InTopObject() const { return FTopObject && FOpen.size() == 1; }
    void BeginMember() {
        if (!FInMember && !FMembers.empty()) {
            FMembers.back().Value = FText.substr(FPos, 0);
            FInMember = true;
        }
    }
    void EndMember() {
        if (FInMember) {
            auto& value = FMembers.back().Value;
            const std::size_t begin = static_cast<std::size_t>(value.data() - FText.data());
            value = FText.substr(begin, FPos - begin);
            FInMember = false;
        }
    }
    void NotCanonical() {
        if (FInMember)
            FMembers.back().Canonical = false;
    }
    void Close() {
        FNames.resize(FOpen.back().Names);
        FOpen.pop_back();
    }
    void Blank() {
        const std::size_t start = FPos;
        while (FPos < FText.size() &&
               (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\n' || FText[FPos] == '\r'))
            ++FPos;
        if (FPos != start && FOpen.size() >= 2)
            NotCanonical();
    }
    // A member name of the innermost object, then ":"; a name the object already has is refused.
    bool Key() {
        if (FPos >= FText.size() || FText[FPos] != '"')
            return false;
        std::string name;
        bool canonical = true;
        if (!String(&name, canonical))
            return false;
        if (!canonical)
            NotCanonical();
        for (std::size_t i = FOpen.back().Names; i < FNames.size(); ++i)
            if (FNames[i] == name)
                return false;
        if (InTopObject())
            FMembers.push_back({name, {}, true});
        FNames.push_back(std::move(name));
        Blank();
        if (FPos >= FText.size() || FText[FPos] != ':')
            return false;
        ++FPos;
        return true;
    }
    bool Scalar() {
        const char c = FText[FPos];
        if (c == '"') {
            bool canonical = true;
            if (!String(nullptr, canonical))
                return false;
            if (!canonical)
                NotCanonical();
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            bool canonical = true;
            if (!Number(canonical))
                return false;
            if (!canonical)
                NotCanonical();
            return true;
        }
        for (std::string_view literal :
             {std::string_view("true"), std::string_view("false"), std::string_view("null")})
            if (FText.substr(FPos, literal.size()) == literal) {
                FPos += literal.size();
                return true;
            }
        return false;
    }
    // A number is written back the same only as a short integer other than -0.
    bool Number(bool& ACanonical) {
        const std::size_t start = FPos;
        if (ScanJsonNumber(FText, FPos) != TJsonNumberScan::Number)
            return false;
        const std::string_view number = FText.substr(start, FPos - start);
        const std::size_t digits = number.size() - (number.front() == '-' ? 1 : 0);
        if (number.find_first_of(".eE") != std::string_view::npos || number == "-0" || digits > 18)
            ACanonical = false;
        // The JSON library refuses a number beyond the range of a double (and takes one below it for zero).
        double value = 0;
        if (!ACanonical && std::from_chars(number.data(), number.data() + number.size(), value).ec ==
                               std::errc::result_out_of_range) {
            try {
                const auto parsed = nlohmann::json::parse(number);
                return parsed.is_number();
            } catch (const nlohmann::json::exception&) {
                return false;
            }
        }
        return true;
    }
    bool Unicode(unsigned& ACode) {
        if (FPos + 4 > FText.size())
            return false;
        const char* first = FText.data() + FPos;
        const auto [end, ec] = std::from_chars(first, first + 4, ACode, 16);
        FPos += 4;
        return ec == std::errc() && end == first + 4;
    }
    // A string at the position; its text goes to ADecoded when given. Escapes other than the short ones the
    // JSON library writes itself make it non-canonical. Escapes are ASCII, so the text between the quotes is
    // UTF-8 exactly when its other characters are.
    bool String(std::string* ADecoded, bool& ACanonical) {
        const std::size_t start = ++FPos;
        for (;;) {
            if (FPos >= FText.size())
                return false;
            const auto c = static_cast<unsigned char>(FText[FPos]);
            if (c == '"') {
                ++FPos;
                return IsValidUtf8(FText.substr(start, FPos - 1 - start));
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (++FPos >= FText.size())
                    return false;
                const char e = FText[FPos++];
                char plain = 0;
                switch (e) {
                case '"':
                    plain = '"';
                    break;
                case '\\':
                    plain = '\\';
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case '/':
                    plain = '/';
                    ACanonical = false;
                    break;
                case 'u': {
                    ACanonical = false;
                    unsigned code = 0;
                    if (!Unicode(code))
                        return false;
                    if (code >= 0xDC00 && code <= 0xDFFF)
                        return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        unsigned low = 0;
                        if (FText.substr(FPos, 2) != "\\u")
                            return false;
                        FPos += 2;
                        if (!Unicode(low) || low < 0xDC00 || low > 0xDFFF)
                            return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (ADecoded)
                        Platform::Rtl::AppendUtf8(*ADecoded, code);
                    continue;
                }
                default:
                    return false;
                }
                if (ADecoded)
                    *ADecoded += plain;
                continue;
            }
            if (ADecoded)
                *ADecoded += static_cast<char>(c);
            ++FPos;
        }
    }

    std::string_view FText;
    std::size_t FPos = 0;
    bool FTopObject = false;
    bool FInMember = false;
    std::vector<RMember> FMembers;
    std::vector<std::string> FNames;
    std::vector<ROpen> FOpen;
};

// A claim's JSON as the JSON library writes its value.
std::string ClaimJson(const TTokenJson::RMember& AMember) {
    if (AMember.Canonical)
        return std::string(AMember.Value);
    return nlohmann::ordered_json::parse(AMember.Value).dump();
}

// The value of a JSON number text; one beyond the range of a double is what the JSON library makes of it.
double NumberValue(std::string_view AText) {
    double value = 0;
    const auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
    if (ec != std::errc() || end != AText.data() + AText.size())
        return nlohmann::json::parse(AText).get<double>();
    return value;
}

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Tokens longer than this are refused before any decoding.
constexpr std::size_t MaxTokenSize = 16 * 1024;

} // namespace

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
    return Zof::TBase64::Encode(ABytes, Zof::TBase64Alphabet::Url, false);
}

bool TJwt::Base64UrlDecode(std::string_view AText, std::string& ABytes) {
    return Zof::TBase64::TryDecode(AText, ABytes,
                                   {Zof::TBase64Alphabet::Url, Zof::TBase64Padding::Absent, false});
}

std::string TJwt::Sign(std::string_view APayloadJson, std::string_view AKey) {
    std::string input =
        Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64UrlEncode(APayloadJson);
    return input + "." + Base64UrlEncode(HmacSha256(AKey, input));
}

bool TJwt::Verify(std::string_view AToken, std::string_view AKey,
                  std::vector<Platform::Http::TUserClaim>& AClaims) {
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
    // The signature first: a token the server did not sign is refused before its texts are read at all.
    const std::string expected = HmacSha256(AKey, AToken.substr(0, second));
    if (signature.size() != expected.size() ||
        CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
        return false;
    try {
        TTokenJson json;
        if (!json.Read(headerText) || !json.IsObject())
            return false;
        const auto* alg = json.Find("alg");
        std::string algorithm;
        if (!alg || !TTokenJson::StringValue(alg->Value, algorithm) || algorithm != "HS256")
            return false;
        if (!json.Read(payloadText) || !json.IsObject())
            return false;
        // The time claims are numbers when present: a text or null "exp" would otherwise never expire.
        for (const char* claim : {"exp", "nbf", "iat"})
            if (const auto* member = json.Find(claim); member && !TTokenJson::IsNumber(member->Value))
                return false;
        // Not valid before "nbf".
        if (const auto* nbf = json.Find("nbf");
            nbf && static_cast<double>(NowMilliseconds()) < std::floor(NumberValue(nbf->Value) * 1000.0))
            return false;
        AClaims.reserve(json.Members().size());
        for (const auto& member : json.Members())
            AClaims.push_back({member.Name, ClaimJson(member)});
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
    if (TTokenJson::IsNumber(exp->Json)) {
        seconds = NumberValue(exp->Json);
    } else {
        try {
            auto value = nlohmann::json::parse(exp->Json);
            // An expiry that is no time cannot be honoured: such a token counts as expired.
            if (!value.is_number())
                return true;
            seconds = value.get<double>();
        } catch (const nlohmann::json::exception&) {
            return true;
        }
    }
    // Both sides in UTC: "exp" is Unix time, and the clock is read as Unix time too.
    return static_cast<double>(NowMilliseconds()) > std::floor(seconds * 1000.0);
}

TJwtMiddleware::TJwtMiddleware(std::string ASecret, bool AForbidAnonymousAccess, bool AAllowExpiredToken)
    : FSecret(std::move(ASecret)), FForbidAnonymousAccess(AForbidAnonymousAccess),
      FAllowExpiredToken(AAllowExpiredToken) {
    if (FSecret.empty())
        throw Vantrel::Core::EVantrelCoreException("The token signing secret is not configured");
}

std::shared_ptr<TJwtMiddleware> TJwtMiddleware::FromSettings(bool AForbidAnonymousAccess,
                                                             bool AAllowExpiredToken) {
    return std::make_shared<TJwtMiddleware>(TJwt::SigningSecret(), AForbidAnonymousAccess,
                                            AAllowExpiredToken);
}

namespace {

// The text without the blanks (control characters and spaces) around it, as Trim cuts them.
std::string_view Trimmed(std::string_view AText) {
    while (!AText.empty() && static_cast<unsigned char>(AText.front()) <= ' ')
        AText.remove_prefix(1);
    while (!AText.empty() && static_cast<unsigned char>(AText.back()) <= ' ')
        AText.remove_suffix(1);
    return AText;
}

} // namespace

void TJwtMiddleware::ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) {
    const std::string* header = Context.Request().Headers().Find("Authorization");
    const std::string_view authorization = header ? Trimmed(*header) : std::string_view();
    if (authorization.size() < 7 || !Platform::Rtl::StartsText("Bearer ", authorization)) {
        if (FForbidAnonymousAccess)
            return AnswerRequest(Context, 401, "Unauthorized ");
        return Next(Context);
    }
    std::vector<Platform::Http::TUserClaim> claims;
    if (!TJwt::Verify(Trimmed(authorization.substr(7)), FSecret, claims))
        return AnswerRequest(Context, 401, "Invalid Token");
    auto user = std::make_shared<Platform::Http::TUserIdentity>(std::move(claims));
    if (!FAllowExpiredToken && TJwt::Expired(*user))
        return AnswerRequest(Context, 401, "Expired Token");
    Context.Request().SetUser(std::move(user));
    Next(Context);
}

} // namespace Vantrel::XData
