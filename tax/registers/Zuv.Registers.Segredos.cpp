// Secrets the database keeps for the program, protected under the key of "instalacao.ini".
#include "Zuv.Registers.Segredos.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <array>
#include <memory>
#include <mutex>
#include <vector>
#include "Vantrel.XData.Json.h"

namespace Zuv::Registers {

namespace {

// Seals short texts for a database column with AES-256-SIV and opens them again. Protect checks
// the length, derives the cipher key from the installation's key, encrypts with the column name as
// authenticated data, and stores the prefix followed by the Base64 of tag and ciphertext. Reveal
// undoes this, and returns a text without the prefix unchanged. A key provider must be set before
// either one needs the key; it is the only shared state, and the key is fetched and derived anew
// on each such call.
constexpr std::size_t TamanhoChave = 32;
// AES-256-SIV uses two 256-bit keys, one for the tag and one for the encryption, hence 64 bytes.
constexpr std::size_t TamanhoChaveSiv = 64;
constexpr std::size_t TamanhoTag = 16;
// Separates this use of the installation's key from any other use it may get.
constexpr std::string_view InfoDerivacao = "Zuv segredos enc:v1 AES-256-SIV";

// Guards GProvider, which one thread may replace while another copies it.
std::mutex GProviderLock;
TChaveSegredosProvider GProvider;

// Key material that is wiped when it goes.
struct TChaveSiv {
    std::array<unsigned char, TamanhoChaveSiv> Bytes{};
    ~TChaveSiv() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

// Wipes the referenced string on every exit, exceptions included. Declare it after its string, so
// that it is destroyed first, while the buffer still exists.
struct TLimpa {
    std::string& Texto;
    ~TLimpa() {
        if (!Texto.empty())
            OPENSSL_cleanse(Texto.data(), Texto.size());
    }
};

struct TKdfFree {
    void operator()(EVP_KDF* p) const { EVP_KDF_free(p); }
};
struct TKdfCtxFree {
    void operator()(EVP_KDF_CTX* p) const { EVP_KDF_CTX_free(p); }
};
struct TCipherFree {
    void operator()(EVP_CIPHER* p) const { EVP_CIPHER_free(p); }
};
struct TCipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};

[[noreturn]] void Falha(const std::string& AMensagem) {
    throw ESegredoProtegido(AMensagem);
}

std::unique_ptr<TChaveSiv> ChaveSiv() {
    TChaveSegredosProvider provider;
    {
        // The provider is copied under the lock and called outside it, so a slow provider blocks
        // nobody and one that calls SetChaveProvider does not deadlock.
        std::lock_guard lock(GProviderLock);
        provider = GProvider;
    }
    if (!provider)
        Falha("A chave de proteção de segredos (\"ChaveSegredos\") não foi configurada nesta instalação.");
    std::string texto = provider();
    TLimpa limpaTexto{texto};
    std::string chave;
    TLimpa limpaChave{chave};
    // The decoded key must be exactly 32 bytes; a shorter or longer one is refused, not padded or
    // cut.
    if (!Vantrel::XData::Base64Decode(texto, chave) || chave.size() != TamanhoChave)
        Falha("A chave de proteção de segredos (\"ChaveSegredos\") desta instalação é inválida: deve ser o "
              "texto "
              "Base64 de 32 bytes.");

    std::unique_ptr<EVP_KDF, TKdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    std::unique_ptr<EVP_KDF_CTX, TKdfCtxFree> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!ctx)
        Falha("A derivação da chave de proteção de segredos não está disponível.");
    char digest[] = "SHA256";
    // These entries point into `digest` and `chave` without copying, so both must live until the
    // derivation ends. Changing the digest or the info text yields another key, and values already
    // stored would no longer open.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, chave.data(), chave.size()),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO,
                                                             const_cast<char*>(InfoDerivacao.data()),
                                                             InfoDerivacao.size()),
                           OSSL_PARAM_construct_end()};
    auto resultado = std::make_unique<TChaveSiv>();
    if (EVP_KDF_derive(ctx.get(), resultado->Bytes.data(), resultado->Bytes.size(), params) != 1)
        Falha("A derivação da chave de proteção de segredos falhou.");
    return resultado;
}

std::unique_ptr<EVP_CIPHER, TCipherFree> Cifra() {
    std::unique_ptr<EVP_CIPHER, TCipherFree> cifra(EVP_CIPHER_fetch(nullptr, "AES-256-SIV", nullptr));
    if (!cifra)
        Falha("A cifra de proteção de segredos (AES-256-SIV) não está disponível.");
    return cifra;
}

const unsigned char* Bytes(std::string_view AText) {
    return reinterpret_cast<const unsigned char*>(AText.data());
}

} // namespace

void TProtecaoSegredo::SetChaveProvider(TChaveSegredosProvider AProvider) {
    // An empty function is accepted here and makes the next key request fail; a call that already
    // copied the old provider goes on with it.
    std::lock_guard lock(GProviderLock);
    GProvider = std::move(AProvider);
}

bool TProtecaoSegredo::IsProtected(std::string_view AStored) {
    // A text shorter than the prefix gives a shorter piece and so compares unequal.
    return AStored.substr(0, Prefixo.size()) == Prefixo;
}

std::size_t TProtecaoSegredo::MaxPlainLength(std::size_t AColumnLength) {
    if (AColumnLength <= Prefixo.size())
        return 0;
    // Dividing first counts only whole Base64 groups. With 30 characters left after the prefix, 30
    // / 4 * 3 = 21 bytes, less the 16 of the tag, leaves 5 for the text.
    const std::size_t bytes = (AColumnLength - Prefixo.size()) / 4 * 3;
    return bytes > TamanhoTag ? bytes - TamanhoTag : 0;
}

std::string TProtecaoSegredo::Protect(std::string_view APlain, std::string_view AColumn,
                                      std::size_t AColumnLength) {
    // An empty secret stays empty and needs no key.
    if (APlain.empty())
        return {};
    const std::size_t maximo = MaxPlainLength(AColumnLength);
    // The limit is in bytes, so an accented letter in UTF-8 counts as two.
    if (APlain.size() > maximo)
        Falha("O segredo informado para " + std::string(AColumn) +
              " é longo demais para ser guardado protegido: " + std::to_string(APlain.size()) +
              " bytes, o máximo é " + std::to_string(maximo) + ".");
    const auto chave = ChaveSiv();
    const auto cifra = Cifra();
    std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    std::string selado(TamanhoTag + APlain.size(), '\0');
    TLimpa limpa{selado};
    auto* saida = reinterpret_cast<unsigned char*>(selado.data());
    int escrito = 0, final = 0;
    // The column name goes in first, with no output buffer, which marks it as authenticated data.
    // The text follows in a single update, and the tag can be read only after the final step; it
    // fills the 16 bytes reserved at the front. No nonce is given, so the same text, column and
    // key always produce the same stored value.
    const bool ok =
        ctx && EVP_EncryptInit_ex2(ctx.get(), cifra.get(), chave->Bytes.data(), nullptr, nullptr) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &escrito, Bytes(AColumn), static_cast<int>(AColumn.size())) ==
            1 &&
        EVP_EncryptUpdate(ctx.get(), saida + TamanhoTag, &escrito, Bytes(APlain),
                          static_cast<int>(APlain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), saida + TamanhoTag + escrito, &final) == 1 &&
        static_cast<std::size_t>(escrito + final) == APlain.size() &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(TamanhoTag), saida) == 1;
    if (!ok)
        Falha("Não foi possível proteger o segredo de " + std::string(AColumn) + ".");
    return std::string(Prefixo) + Vantrel::XData::Base64Encode(selado);
}

std::string TProtecaoSegredo::Reveal(std::string_view AStored, std::string_view AColumn) {
    if (!IsProtected(AStored))
        return std::string(AStored);
    std::string selado;
    TLimpa limpaSelado{selado};
    // Exactly 16 bytes is refused too: that would be a tag with no text, which Protect never
    // writes.
    if (!Vantrel::XData::Base64Decode(AStored.substr(Prefixo.size()), selado) || selado.size() <= TamanhoTag)
        Falha("O segredo guardado em " + std::string(AColumn) +
              " está danificado: o texto protegido não é um "
              "Base64 válido ou está incompleto.");
    const auto chave = ChaveSiv();
    const auto cifra = Cifra();
    std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    const std::size_t tamanho = selado.size() - TamanhoTag;
    std::string plano(tamanho, '\0');
    TLimpa limpaPlano{plano};
    auto* tag = reinterpret_cast<unsigned char*>(selado.data());
    auto* saida = reinterpret_cast<unsigned char*>(plano.data());
    int escrito = 0, final = 0;
    // The tag is set before any data because SIV decryption starts from it. A changed byte,
    // another column name or another key makes the authentication fail, and nothing decrypted is
    // returned.
    const bool ok =
        ctx && EVP_DecryptInit_ex2(ctx.get(), cifra.get(), chave->Bytes.data(), nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(TamanhoTag), tag) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &escrito, Bytes(AColumn), static_cast<int>(AColumn.size())) ==
            1 &&
        EVP_DecryptUpdate(ctx.get(), saida, &escrito, tag + TamanhoTag, static_cast<int>(tamanho)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), saida + escrito, &final) == 1 &&
        static_cast<std::size_t>(escrito + final) == tamanho;
    if (!ok)
        Falha("O segredo guardado em " + std::string(AColumn) +
              " não pôde ser lido: está danificado, pertence a "
              "outra coluna ou foi protegido com outra chave de instalação.");
    // The explicit copy matters: returning `plano` by name could build it directly in the caller's
    // result, which limpaPlano would then wipe.
    return std::string(plano);
}

} // namespace Zuv::Registers
