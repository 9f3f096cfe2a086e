// RSA on OpenSSL's EVP interface: PKCS#1 v1.5 and OAEP encryption, PKCS#1 v1.5 and PSS signatures.
#include "Zof2.Crypto.OpenSSL.RSA.h"
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include "Zof2.Crypto.Base.h"
#include "Zof2.Crypto.OpenSSL.X509.h"
#include "Zof2.Crypto.OpenSSL.h"

namespace Zof {

namespace {

// Used for error text. A value outside the enumeration is shown as its number.
std::string AlgorithmName(TAsymmetricAlgorithm algorithm) {
    switch (algorithm) {
    case TAsymmetricAlgorithm::RSA:
        return "RSA";
    case TAsymmetricAlgorithm::DSA:
        return "DSA";
    case TAsymmetricAlgorithm::ECDSA:
        return "ECDSA";
    }
    return std::to_string(static_cast<int>(algorithm));
}

// Owns the OpenSSL context of one operation and frees it when the scope ends, also when a check in
// the middle throws. If creation fails the constructor raises, so a finished object has a non-null
// Ctx.
struct TPKeyCtx {
    EVP_PKEY_CTX* Ctx;
    explicit TPKeyCtx(evp_pkey_st* key) : Ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr)) {
        if (!Ctx)
            RaiseLastOpenSSLError("EVP_PKEY_CTX_new_from_pkey");
    }
    ~TPKeyCtx() { EVP_PKEY_CTX_free(Ctx); }
    TPKeyCtx(const TPKeyCtx&) = delete;
    TPKeyCtx& operator=(const TPKeyCtx&) = delete;
};

// Everything but OAEP_SHA256 maps to SHA-1, PKCS1 included. The callers therefore ask only after
// they have ruled PKCS1 out.
THashAlgorithm OaepDigest(TRSAEncryptionPadding padding) {
    return padding == TRSAEncryptionPadding::OAEP_SHA256 ? THashAlgorithm::SHA256 : THashAlgorithm::SHA1;
}

// OAEP with MGF1 over the same digest and no label.
void SetEncryptionPadding(EVP_PKEY_CTX* ctx, TRSAEncryptionPadding padding) {
    // PKCS#1 v1.5 encryption uses no digest, so nothing more is set for it.
    if (padding == TRSAEncryptionPadding::PKCS1) {
        CheckOpenSSL(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING),
                     "EVP_PKEY_CTX_set_rsa_padding(PKCS1)");
        return;
    }
    const std::string digest = TOpenSSLUtils::HashAlgorithmToName(OaepDigest(padding));
    // The padding mode goes first, since OpenSSL expects OAEP to be chosen when the two digests
    // are set.
    CheckOpenSSL(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING),
                 "EVP_PKEY_CTX_set_rsa_padding(OAEP)");
    CheckOpenSSL(EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, digest.c_str(), nullptr),
                 "EVP_PKEY_CTX_set_rsa_oaep_md");
    // The mask digest is named explicitly to keep it equal to the OAEP digest. Both sides must use
    // the same pair, and Encrypt and Decrypt share this function for that reason.
    CheckOpenSSL(EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, digest.c_str(), nullptr),
                 "EVP_PKEY_CTX_set_rsa_mgf1_md");
}

// Sets the digest and padding on a context that has already been initialised for signing or
// verifying. Sign and Verify both come through here, so their settings agree.
void SetSignaturePadding(EVP_PKEY_CTX* ctx, THashAlgorithm hashAlgorithm, TRSASignaturePadding padding) {
    const std::string digest = TOpenSSLUtils::HashAlgorithmToName(hashAlgorithm);
    // The fetched digest is a reference owned here. It is released right after it was handed to
    // the context and before the result is checked, because the check may throw.
    EVP_MD* md = EVP_MD_fetch(nullptr, digest.c_str(), nullptr);
    if (!md)
        RaiseLastOpenSSLError("EVP_MD_fetch(" + digest + ")");
    const int ok = EVP_PKEY_CTX_set_signature_md(ctx, md);
    EVP_MD_free(md);
    CheckOpenSSL(ok, "EVP_PKEY_CTX_set_signature_md");
    if (padding == TRSASignaturePadding::PSS) {
        CheckOpenSSL(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING),
                     "EVP_PKEY_CTX_set_rsa_padding(PSS)");
        // The salt is as long as the digest, 32 bytes for SHA-256. When verifying, a PSS signature
        // made with another salt length does not pass.
        CheckOpenSSL(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, RSA_PSS_SALTLEN_DIGEST),
                     "EVP_PKEY_CTX_set_rsa_pss_saltlen");
    } else {
        CheckOpenSSL(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING),
                     "EVP_PKEY_CTX_set_rsa_padding(PKCS1)");
    }
}

// Sign and Verify hand OpenSSL a finished digest and not the data, so the data is hashed here
// first. The hash object comes from the default provider. Its length must fit the algorithm later
// set by SetSignaturePadding, so both must get the same hashAlgorithm.
TBytes Digest(const TBytes& data, THashAlgorithm hashAlgorithm) {
    const std::shared_ptr<IHash> hash = GetDefaultCryptoProvider()->InitHash(hashAlgorithm);
    hash->Update(data);
    TBytes digest = hash->HashAsBytes();
    if (digest.empty())
        throw EOpenSSLException("Hash result is empty");
    return digest;
}

// The two-step calls: the length first, then the data, cut to the length the second call reports.
template <class TCall>
TBytes TwoStep(TCall call, const std::string& sizeContext, const std::string& dataContext) {
    // The size goes both ways: the first call, without a buffer, sets it to the largest possible
    // result, and the second reads it as the room available and sets the true length. Decrypting
    // 10 bytes with a 2048-bit key may report 256 first and 10 afterwards, so the result is cut to
    // 10.
    std::size_t size = 0;
    CheckOpenSSL(call(nullptr, &size), sizeContext);
    TBytes out(size);
    CheckOpenSSL(call(out.data(), &size), dataContext);
    out.resize(size);
    return out;
}

// Both key constructors get their size from here, so a key object of another type is refused when
// it is wrapped and not at its first use. A key of OpenSSL's separate RSA-PSS type has another id
// and is refused too.
int KeyBits(evp_pkey_st* key) {
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        throw EOpenSSLException("The key is not an RSA key");
    return EVP_PKEY_get_bits(key);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

std::shared_ptr<IAsymmetricKeyPair> TOpenSSLRSAAlgorithm::GenerateKeyPair(int keySizeBits) {
    // The methods for general keys hand over to their RSA counterparts below, whose results
    // convert to the general interfaces.
    return GenerateRSAKeyPair(keySizeBits);
}

std::shared_ptr<IAsymmetricKeyPair>
TOpenSSLRSAAlgorithm::ImportKeyPair(std::shared_ptr<IPrivateKey> privateKey) {
    // The cast gives null both for a nil key and for a key of another kind. The message tells the
    // two apart: "nil" for the first, the name of the algorithm for the second.
    auto rsaKey = std::dynamic_pointer_cast<IRSAPrivateKey>(privateKey);
    if (!rsaKey)
        throw EOpenSSLException(
            "The provided private key is not an RSA private key. Received algorithm: " +
            (privateKey ? AlgorithmName(privateKey->GetAlgorithm()) : std::string("nil")));
    return ImportRSAKeyPair(rsaKey);
}

std::shared_ptr<IAsymmetricKeyPair>
TOpenSSLRSAAlgorithm::ImportKeyPairFromPkcs12(const TBytes& data, const std::string& password) {
    return ImportRSAKeyPairFromPkcs12(data, password);
}

std::shared_ptr<IPublicKey> TOpenSSLRSAAlgorithm::ImportPublicKey(const TBytes& data) {
    return ImportRSAPublicKey(data);
}

std::shared_ptr<IPrivateKey> TOpenSSLRSAAlgorithm::ImportPrivateKey(const TBytes& data,
                                                                    const std::string& password) {
    return ImportRSAPrivateKey(data, password);
}

std::shared_ptr<IRSAKeyPair> TOpenSSLRSAAlgorithm::GenerateRSAKeyPair(int keySizeBits) {
    const std::string context = "EVP_PKEY_keygen size=" + std::to_string(keySizeBits);
    // Old entries on the error queue are dropped, so that an error raised below describes this
    // call.
    ERR_clear_error();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    // The chain stops at the first step that fails, a null context included, and the later steps
    // are not run.
    const bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, keySizeBits) == 1 &&
                    EVP_PKEY_generate(ctx, &key) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) {
        EVP_PKEY_free(key);
        RaiseLastOpenSSLError(context);
    }
    // From here the handle owns the key and frees it, even when building one of the two halves
    // throws.
    const TPKeyHandle pair = WrapPKey(key);
    auto privateKey = std::make_shared<TOpenSSLRSAPrivateKey>(pair);
    // The public half is a new key object rebuilt from the modulus and exponent. It shares nothing
    // with the private key object.
    auto publicKey = std::make_shared<TOpenSSLRSAPublicKey>(TRSAUtils::KeyToPublicBlob(pair.get()));
    return std::make_shared<TRSAKeyPair>(publicKey, privateKey);
}

std::shared_ptr<IRSAKeyPair>
TOpenSSLRSAAlgorithm::ImportRSAKeyPair(std::shared_ptr<IRSAPrivateKey> privateKey) {
    if (!privateKey)
        throw EArgumentNilException("TOpenSSLRSAAlgorithm.ImportRSAKeyPair.APrivateKey");
    // The caller passes no public key: it is derived from the private one, and that same private
    // key object becomes the other half.
    return std::make_shared<TRSAKeyPair>(privateKey->DeriveRSAPublicKey(), privateKey);
}

// Takes the public key from the certificate and the private key that the certificate carries. The
// checks run in a fixed order, each with its own message, so the caller learns which part is
// absent or is not RSA.
std::shared_ptr<IRSAKeyPair> TOpenSSLRSAAlgorithm::ImportRSAKeyPairFromPkcs12(const TBytes& data,
                                                                              const std::string& password) {
    const std::shared_ptr<IX509Certificate> certificate =
        TOpenSSLX509Certificate::LoadFromPkcs12(data, password);
    if (!certificate)
        throw EOpenSSLException("Failed to load certificate from PKCS#12.");
    const std::shared_ptr<IRSAPublicKey> publicKey = certificate->GetPublicKey();
    if (!publicKey)
        throw EOpenSSLException("PKCS#12 does not contain a public key certificate.");
    if (publicKey->GetAlgorithm() != TAsymmetricAlgorithm::RSA)
        throw EOpenSSLException("Certificate public key is not an RSA key.");
    if (!certificate->HasPrivateKey())
        throw EOpenSSLException("PKCS#12 does not contain an associated private key.");
    const std::shared_ptr<IRSAPrivateKey> privateKey = certificate->GetPrivateKey();
    if (!privateKey)
        throw EOpenSSLException("Failed to obtain private key from PKCS#12.");
    if (privateKey->GetAlgorithm() != TAsymmetricAlgorithm::RSA)
        throw EOpenSSLException("Certificate private key is not an RSA key.");
    return std::make_shared<TRSAKeyPair>(publicKey, privateKey);
}

std::shared_ptr<IRSAPublicKey> TOpenSSLRSAAlgorithm::ImportRSAPublicKey(const TBytes& data) {
    const TKeyEncoding encoding = TSSLUtils::IsPEM(data) ? TKeyEncoding::PEM : TKeyEncoding::DER;
    // The format is judged on the data as received, because for PEM the label is needed and
    // PemToDer drops it.
    const TRSAPublicKeyFormat format = TRSAUtils::DetectPublicKeyFormat(data, encoding);
    const TBytes der = encoding == TKeyEncoding::PEM ? TRSAUtils::PemToDer(data) : data;
    // Either format is first brought into the common blob layout, from which the constructor
    // builds the OpenSSL key.
    return std::make_shared<TOpenSSLRSAPublicKey>(TRSAUtils::PublicKeyToBlob(der, format));
}

// Works like the public import, but the key is decoded straight from DER without a blob. A
// password that is not empty is refused by PrivateKeyFromDer.
std::shared_ptr<IRSAPrivateKey> TOpenSSLRSAAlgorithm::ImportRSAPrivateKey(const TBytes& data,
                                                                          const std::string& password) {
    const TKeyEncoding encoding = TSSLUtils::IsPEM(data) ? TKeyEncoding::PEM : TKeyEncoding::DER;
    const TRSAPrivateKeyFormat format = TRSAUtils::DetectPrivateKeyFormat(data, encoding);
    const TBytes der = encoding == TKeyEncoding::PEM ? TRSAUtils::PemToDer(data) : data;
    return std::make_shared<TOpenSSLRSAPrivateKey>(TRSAUtils::PrivateKeyFromDer(der, format, password));
}

// ---------------------------------------------------------------------------------------------------------------

TOpenSSLRSAPublicKey::TOpenSSLRSAPublicKey(const TBytes& blob) : TOpenSSLRSAPublicKey(blob, nullptr) {}

// The size is read from FKey, so FKey must stay declared before FKeySizeBits in the class: members
// are initialised in the order of declaration. PublicBlobToKey raises on a bad blob, so KeyBits is
// not reached with a null key.
TOpenSSLRSAPublicKey::TOpenSSLRSAPublicKey(const TBytes& blob, std::shared_ptr<IX509Certificate> x509)
    : FKey(TRSAUtils::PublicBlobToKey(blob)), FKeySizeBits(KeyBits(FKey.get())), FX509(std::move(x509)) {}

TBytes TOpenSSLRSAPublicKey::ExportKeyPem() {
    return ExportKey(TKeyEncoding::PEM);
}

// Without a stated format the key is written as SubjectPublicKeyInfo, which for PEM means the
// label "PUBLIC KEY".
TBytes TOpenSSLRSAPublicKey::ExportKey(TKeyEncoding encoding) {
    return ExportKey(encoding, TRSAPublicKeyFormat::SPKI);
}

TBytes TOpenSSLRSAPublicKey::ExportKey(TKeyEncoding encoding, TRSAPublicKeyFormat format) {
    switch (encoding) {
    case TKeyEncoding::DER:
        return TRSAUtils::PublicKeyToDer(FKey.get(), format);
    case TKeyEncoding::PEM:
        return TRSAUtils::PublicKeyToPem(FKey.get(), format);
    }
    // Reached only with a value outside the enumeration.
    throw EOpenSSLException("Unsupported key encoding");
}

// The default must stay the same as that of the private key's Decrypt, or data encrypted without a
// stated padding could not be read back by the matching default call.
TBytes TOpenSSLRSAPublicKey::Encrypt(const TBytes& data) {
    return Encrypt(data, TRSAEncryptionPadding::OAEP_SHA1);
}

TBytes TOpenSSLRSAPublicKey::Encrypt(const TBytes& data, TRSAEncryptionPadding padding) {
    const bool oaep = padding != TRSAEncryptionPadding::PKCS1;
    // Empty input is treated differently by padding: OAEP gives an empty result without using the
    // key, while PKCS1 goes on and encrypts the empty message. Decrypt turns empty data into an
    // empty result, so the OAEP case survives a round trip.
    if (oaep) {
        if (data.empty())
            return {};
        const int k = FKeySizeBits / 8, h = TOpenSSLUtils::HashSize(OaepDigest(padding));
        if (FKeySizeBits <= 0)
            throw EOpenSSLException("Invalid RSA key size");
        // OAEP spends two digests and two bytes of each block. A 1024-bit key with SHA-256 leaves
        // 128 - 64 - 2 = 62 bytes. For a 512-bit key the limit is 64 - 64 - 2 = -2.
        const int limit = k - 2 * h - 2;
        // The size is compared as a signed number. In an unsigned comparison a negative limit
        // would become a huge one and let the data through.
        if (static_cast<long long>(data.size()) > limit)
            throw EOpenSSLException("Data too large for RSA-OAEP. Max " + std::to_string(limit) +
                                    " bytes for this key/hash, got " + std::to_string(data.size()) + ".");
    }
    ERR_clear_error();
    TPKeyCtx ctx(FKey.get());
    CheckOpenSSL(EVP_PKEY_encrypt_init(ctx.Ctx), "EVP_PKEY_encrypt_init");
    SetEncryptionPadding(ctx.Ctx, padding);
    return TwoStep(
        [&](unsigned char* out, std::size_t* size) {
            return EVP_PKEY_encrypt(ctx.Ctx, out, size, data.data(), data.size());
        },
        oaep ? "EVP_PKEY_encrypt(OAEP size)" : "EVP_PKEY_encrypt(size)",
        oaep ? "EVP_PKEY_encrypt(OAEP data)" : "EVP_PKEY_encrypt(data)");
}

bool TOpenSSLRSAPublicKey::Verify(const TBytes& data, const TBytes& signature, THashAlgorithm hashAlgorithm) {
    return Verify(data, signature, hashAlgorithm, TRSASignaturePadding::PKCS1);
}

bool TOpenSSLRSAPublicKey::Verify(const TBytes& data, const TBytes& signature, THashAlgorithm hashAlgorithm,
                                  TRSASignaturePadding padding) {
    // An empty signature is answered before anything is hashed or any context is created.
    if (signature.empty())
        return false;
    const TBytes digest = Digest(data, hashAlgorithm);
    // Cleared after the hashing, so that whatever the hash left on the queue is not reported as an
    // error of the verification.
    ERR_clear_error();
    TPKeyCtx ctx(FKey.get());
    const std::string context =
        padding == TRSASignaturePadding::PSS ? "EVP_PKEY_verify(PSS)" : "EVP_PKEY_verify";
    CheckOpenSSL(EVP_PKEY_verify_init(ctx.Ctx), context);
    SetSignaturePadding(ctx.Ctx, hashAlgorithm, padding);
    // The result has three meanings: 1 for a match, 0 for a mismatch, anything else for a call
    // that failed.
    const int result =
        EVP_PKEY_verify(ctx.Ctx, signature.data(), signature.size(), digest.data(), digest.size());
    if (result == 1)
        return true;
    if (result == 0) { // the signature does not match
        // A mismatch is an ordinary answer, so its errors are removed and do not turn up in a
        // later, unrelated report.
        ERR_clear_error();
        return false;
    }
    // The call itself failed, so nothing is known about the signature. This raises instead of
    // answering false.
    RaiseLastOpenSSLError(context);
}

// ---------------------------------------------------------------------------------------------------------------

TOpenSSLRSAPrivateKey::TOpenSSLRSAPrivateKey(TPKeyHandle key) : FKey(std::move(key)) {
    // A null handle must be refused before KeyBits reads the key. That is why the size is set in
    // the body and not in the initialiser list.
    if (!FKey)
        throw EArgumentNilException("TOpenSSLRSAPrivateKey.Create.AKey");
    FKeySizeBits = KeyBits(FKey.get());
}

TBytes TOpenSSLRSAPrivateKey::ExportKeyPem() {
    return ExportKey(TKeyEncoding::PEM, "");
}

// Without a stated format the key is written as PKCS#8, which for PEM means the label "PRIVATE
// KEY".
TBytes TOpenSSLRSAPrivateKey::ExportKey(TKeyEncoding encoding, const std::string& password) {
    return ExportKey(encoding, TRSAPrivateKeyFormat::PKCS8, password);
}

TBytes TOpenSSLRSAPrivateKey::ExportKey(TKeyEncoding encoding, TRSAPrivateKeyFormat format,
                                        const std::string& password) {
    // The password is checked before the encoding, so a caller who asks for encryption gets an
    // error and not an unencrypted key.
    if (!password.empty())
        throw EOpenSSLException("Unsupported key encryption");
    switch (encoding) {
    case TKeyEncoding::DER:
        return TRSAUtils::PrivateKeyToDer(FKey.get(), format);
    case TKeyEncoding::PEM:
        return TRSAUtils::PrivateKeyToPem(FKey.get(), format);
    }
    throw EOpenSSLException("Unsupported key encoding");
}

std::shared_ptr<IPublicKey> TOpenSSLRSAPrivateKey::DerivePublicKey() {
    return DeriveRSAPublicKey();
}

// Copies the modulus and exponent into a blob and builds a new key from it. The result can outlive
// this private key and holds no certificate.
std::shared_ptr<IRSAPublicKey> TOpenSSLRSAPrivateKey::DeriveRSAPublicKey() {
    return std::make_shared<TOpenSSLRSAPublicKey>(TRSAUtils::KeyToPublicBlob(FKey.get()));
}

TBytes TOpenSSLRSAPrivateKey::Decrypt(const TBytes& data) {
    return Decrypt(data, TRSAEncryptionPadding::OAEP_SHA1);
}

// Padding and digest must be those used for encrypting. The length of the data is not checked
// here: OpenSSL judges it and a failure is raised through TwoStep.
TBytes TOpenSSLRSAPrivateKey::Decrypt(const TBytes& data, TRSAEncryptionPadding padding) {
    if (data.empty())
        return {};
    const bool oaep = padding != TRSAEncryptionPadding::PKCS1;
    ERR_clear_error();
    TPKeyCtx ctx(FKey.get());
    CheckOpenSSL(EVP_PKEY_decrypt_init(ctx.Ctx), "EVP_PKEY_decrypt_init");
    SetEncryptionPadding(ctx.Ctx, padding);
    // The first call reports room for the largest message and the second the true length, so the
    // result is normally shorter than the buffer first made for it.
    return TwoStep(
        [&](unsigned char* out, std::size_t* size) {
            return EVP_PKEY_decrypt(ctx.Ctx, out, size, data.data(), data.size());
        },
        oaep ? "EVP_PKEY_decrypt(OAEP size)" : "EVP_PKEY_decrypt(PKCS1 size)",
        oaep ? "EVP_PKEY_decrypt(OAEP data)" : "EVP_PKEY_decrypt(PKCS1 data)");
}

TBytes TOpenSSLRSAPrivateKey::Sign(const TBytes& data, THashAlgorithm hashAlgorithm) {
    return Sign(data, hashAlgorithm, TRSASignaturePadding::PKCS1);
}

// Hashes the data, then signs the digest. The signature is as long as the modulus, 256 bytes for a
// 2048-bit key, whatever the hash or padding.
TBytes TOpenSSLRSAPrivateKey::Sign(const TBytes& data, THashAlgorithm hashAlgorithm,
                                   TRSASignaturePadding padding) {
    const TBytes digest = Digest(data, hashAlgorithm);
    const bool pss = padding == TRSASignaturePadding::PSS;
    // As in Verify, the queue is cleared after hashing and before the first call that uses the
    // key.
    ERR_clear_error();
    TPKeyCtx ctx(FKey.get());
    CheckOpenSSL(EVP_PKEY_sign_init(ctx.Ctx), "EVP_PKEY_sign_init");
    SetSignaturePadding(ctx.Ctx, hashAlgorithm, padding);
    return TwoStep(
        [&](unsigned char* out, std::size_t* size) {
            return EVP_PKEY_sign(ctx.Ctx, out, size, digest.data(), digest.size());
        },
        pss ? "EVP_PKEY_sign(PSS size)" : "EVP_PKEY_sign(size)",
        pss ? "EVP_PKEY_sign(PSS data)" : "EVP_PKEY_sign(data)");
}

} // namespace Zof
