// AES-256-GCM over OpenSSL's EVP interface.
#include "Config.Cifra.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <openssl/evp.h>
#include <openssl/crypto.h>
#include "Platform.Rtl.Guid.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.XData.Json.h"

namespace Suite::Acesso {

namespace {

// Seals a text into printable form and opens it again, using one process-wide 256-bit key that
// SetChave loads from hexadecimal. Selar and Abrir each take a copy of the key under the lock and
// then work without it, so a key change affects only later calls. With no key set, both throw
// ECifraConfig. The context is authenticated but not stored in the result, so Abrir needs the same
// context and key that Selar had.
constexpr const char* SPrefixo = "gcm1:";
// Sizes in bytes. The sealed bytes are nonce, ciphertext and tag in that order: a 5-byte text
// gives 12 + 5 + 16 = 33 bytes, so 44 Base64 characters after the prefix.
constexpr std::size_t SNonce = 12, STag = 16;
using TChave = std::array<unsigned char, 32>;

std::mutex ChaveLock;
// Empty while no key is set. The reference is to shared state, so callers hold ChaveLock while
// they use it.
std::optional<TChave>& Chave() {
    static std::optional<TChave> chave;
    return chave;
}

// Hands out a copy that outlives the lock; the caller wipes it when done.
TChave ChaveAtual() {
    std::lock_guard lock(ChaveLock);
    if (!Chave())
        throw ECifraConfig("A chave de proteção dos dados não está definida nas configurações do servidor.");
    return *Chave();
}

struct TCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using TCtx = std::unique_ptr<EVP_CIPHER_CTX, TCtxFree>;

} // namespace

// An empty text removes the key. A malformed one throws before the assignment, so the previous key
// stays in force.
void TCifraConfig::SetChave(const std::string& AChaveHex) {
    std::lock_guard lock(ChaveLock);
    if (AChaveHex.empty()) {
        Chave().reset();
        return;
    }
    if (AChaveHex.size() != 64)
        throw ECifraConfig("A chave de proteção dos dados deve ter 64 dígitos hexadecimais.");
    TChave chave{};
    for (std::size_t i = 0; i < chave.size(); ++i) {
        const int hi = Platform::Rtl::HexDigitValue(AChaveHex[2 * i]);
        const int lo = Platform::Rtl::HexDigitValue(AChaveHex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throw ECifraConfig("A chave de proteção dos dados deve ter 64 dígitos hexadecimais.");
        // Two digits make one byte, high digit first: "3f" gives 3 * 16 + 15 = 63.
        chave[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    Chave() = chave;
    OPENSSL_cleanse(chave.data(), chave.size());
}

bool TCifraConfig::ChaveDefinida() {
    std::lock_guard lock(ChaveLock);
    return Chave().has_value();
}

std::string TCifraConfig::Selar(const std::string& ATexto, const std::string& AContexto) {
    TChave chave = ChaveAtual();
    // Drawn anew for each call, because GCM loses its protection if a nonce repeats under one key.
    std::string nonce(SNonce, '\0');
    Platform::Rtl::RandomBytes(reinterpret_cast<unsigned char*>(nonce.data()), nonce.size());
    std::string cifrado(ATexto.size(), '\0');
    std::string tag(STag, '\0');
    TCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, chave.data(),
                                        reinterpret_cast<const unsigned char*>(nonce.data())) == 1;
    // A null output makes this input authenticated only, and it must go in before the text.
    ok = ok &&
         EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(AContexto.data()),
                           static_cast<int>(AContexto.size())) == 1;
    ok = ok && EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cifrado.data()), &len,
                                 reinterpret_cast<const unsigned char*>(ATexto.data()),
                                 static_cast<int>(ATexto.size())) == 1;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), nullptr, &len) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(STag), tag.data()) == 1;
    OPENSSL_cleanse(chave.data(), chave.size());
    if (!ok)
        throw ECifraConfig("Não foi possível proteger o valor.");
    return SPrefixo + Vantrel::XData::Base64Encode(nonce + cifrado + tag);
}

std::string TCifraConfig::Abrir(const std::string& ASelado, const std::string& AContexto) {
    TChave chave = ChaveAtual();
    const std::string prefixo(SPrefixo);
    std::optional<std::string> bytes;
    if (std::string lido;
        ASelado.compare(0, prefixo.size(), prefixo) == 0 &&
        Vantrel::XData::Base64Decode(std::string_view(ASelado).substr(prefixo.size()), lido))
        bytes = std::move(lido);
    // 28 bytes is the sealed form of an empty text; anything shorter would wrap the length
    // subtraction below.
    if (!bytes || bytes->size() < SNonce + STag) {
        OPENSSL_cleanse(chave.data(), chave.size());
        throw ECifraConfig("O valor protegido não está no formato esperado.");
    }
    const std::string nonce = bytes->substr(0, SNonce);
    std::string tag = bytes->substr(bytes->size() - STag);
    const std::string cifrado = bytes->substr(SNonce, bytes->size() - SNonce - STag);
    std::string texto(cifrado.size(), '\0');
    TCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, chave.data(),
                                        reinterpret_cast<const unsigned char*>(nonce.data())) == 1;
    ok = ok &&
         EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(AContexto.data()),
                           static_cast<int>(AContexto.size())) == 1;
    ok = ok && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(texto.data()), &len,
                                 reinterpret_cast<const unsigned char*>(cifrado.data()),
                                 static_cast<int>(cifrado.size())) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(STag), tag.data()) == 1;
    // The tag is compared here, so it is set beforehand, and the decrypted text is unverified
    // until this succeeds. A different key, context or altered byte fails here.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), nullptr, &len) == 1;
    OPENSSL_cleanse(chave.data(), chave.size());
    if (!ok) {
        // Unverified plaintext is wiped, never returned.
        OPENSSL_cleanse(texto.data(), texto.size());
        throw ECifraConfig("O valor protegido não abre com a chave das configurações do servidor.");
    }
    return texto;
}

} // namespace Suite::Acesso
