// The known-client value: "<payload>.<signature>", both in unpadded base64url, the payload "<account>|<client
// id>|<expiry as Unix time>", the signature HMAC-SHA256 of the payload.
#include "Acesso.ClienteConhecido.h"

#include <charconv>
#include <chrono>
#include <openssl/hmac.h>
#include "Acesso.Senha.h"
#include "Vantrel.XData.Jwt.h"

namespace Suite::Acesso {

namespace {

// Longer than any value the server gives (an account id of up to 36 characters): refused before decoding.
constexpr std::size_t SMaxValorCliente = 256;

std::string Hmac(std::string_view AKey, std::string_view AData) {
    unsigned char mac[32];
    unsigned int size = 0;
    HMAC(EVP_sha256(), AKey.data(), static_cast<int>(AKey.size()),
         reinterpret_cast<const unsigned char*>(AData.data()), AData.size(), mac, &size);
    return std::string(reinterpret_cast<const char*>(mac), size);
}

// The signing key: its own purpose's, made from the token secret, so that a value and a token never stand for
// one another.
std::string ChaveCliente() {
    return Hmac(Vantrel::XData::TJwt::SigningSecret(), "zuv: cliente conhecido");
}

long long AgoraUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::string TClienteConhecido::Emitir(const std::string& AConta) {
    const std::string payload = AConta + "|" + TSenhaUtils::NovoSegredo() + "|" +
                                std::to_string(AgoraUnix() + static_cast<long long>(SValidadeDias) * 86400);
    return Vantrel::XData::TJwt::Base64UrlEncode(payload) + "." +
           Vantrel::XData::TJwt::Base64UrlEncode(Hmac(ChaveCliente(), payload));
}

std::optional<std::string> TClienteConhecido::Ler(std::string_view AValor, const std::string& AConta) {
    if (AValor.empty() || AValor.size() > SMaxValorCliente || AConta.empty())
        return std::nullopt;
    const auto dot = AValor.find('.');
    std::string payload, signature;
    if (dot == std::string_view::npos ||
        !Vantrel::XData::TJwt::Base64UrlDecode(AValor.substr(0, dot), payload) ||
        !Vantrel::XData::TJwt::Base64UrlDecode(AValor.substr(dot + 1), signature) ||
        !TSenhaUtils::IguaisTempoConstante(signature, Hmac(ChaveCliente(), payload)))
        return std::nullopt;
    const auto first = payload.find('|');
    const auto second = first == std::string::npos ? first : payload.find('|', first + 1);
    if (second == std::string::npos || payload.substr(0, first) != AConta)
        return std::nullopt;
    long long expira = 0;
    const char* end = payload.data() + payload.size();
    auto [at, ec] = std::from_chars(payload.data() + second + 1, end, expira);
    if (ec != std::errc() || at != end || expira < AgoraUnix())
        return std::nullopt;
    return payload.substr(first + 1, second - first - 1);
}

} // namespace Suite::Acesso
