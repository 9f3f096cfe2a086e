// The OpenSSL engine's RSA: key generation and import, and the public and private keys over OpenSSL key
// objects.
#pragma once
#include <memory>
#include <string>
#include "Zof2.Crypto.OpenSSL.RSAUtils.h"
#include "Zof2.Crypto.h"

namespace Zof {

class TOpenSSLRSAAlgorithm : public virtual IRSAAlgorithm {
public:
    TAsymmetricAlgorithm GetAlgorithm() override { return TAsymmetricAlgorithm::RSA; }
    std::shared_ptr<IAsymmetricKeyPair> GenerateKeyPair(int keySizeBits) override;
    // EOpenSSLException "The provided private key is not an RSA private key. Received algorithm: %s".
    std::shared_ptr<IAsymmetricKeyPair> ImportKeyPair(std::shared_ptr<IPrivateKey> privateKey) override;
    std::shared_ptr<IAsymmetricKeyPair> ImportKeyPairFromPkcs12(const TBytes& data,
                                                                const std::string& password) override;
    std::shared_ptr<IPublicKey> ImportPublicKey(const TBytes& data) override;
    std::shared_ptr<IPrivateKey> ImportPrivateKey(const TBytes& data, const std::string& password) override;

    // The key size goes to OpenSSL unchanged; it refuses what it does not accept.
    std::shared_ptr<IRSAKeyPair> GenerateRSAKeyPair(int keySizeBits) override;
    std::shared_ptr<IRSAKeyPair> ImportRSAKeyPair(std::shared_ptr<IRSAPrivateKey> privateKey) override;
    std::shared_ptr<IRSAKeyPair> ImportRSAKeyPairFromPkcs12(const TBytes& data,
                                                            const std::string& password) override;
    // PEM or DER, PKCS#1 or SubjectPublicKeyInfo.
    std::shared_ptr<IRSAPublicKey> ImportRSAPublicKey(const TBytes& data) override;
    // PEM or DER, PKCS#1 or PKCS#8, unencrypted only.
    std::shared_ptr<IRSAPrivateKey> ImportRSAPrivateKey(const TBytes& data,
                                                        const std::string& password) override;
};

class TOpenSSLRSAPublicKey : public virtual IRSAPublicKey {
public:
    // From a public blob (see TRSAUtils); the second form also keeps the certificate the key came from alive.
    explicit TOpenSSLRSAPublicKey(const TBytes& blob);
    TOpenSSLRSAPublicKey(const TBytes& blob, std::shared_ptr<IX509Certificate> x509);

    TAsymmetricAlgorithm GetAlgorithm() override { return TAsymmetricAlgorithm::RSA; }
    int GetKeySizeBits() override { return FKeySizeBits; }
    TBytes ExportKeyPem() override;
    TBytes ExportKey(TKeyEncoding encoding) override;
    TBytes ExportKey(TKeyEncoding encoding, TRSAPublicKeyFormat format) override;
    TBytes Encrypt(const TBytes& data) override;
    // OAEP: at most k - 2h - 2 bytes (214 for a 2048-bit key with SHA-1, 190 with SHA-256), else
    // EOpenSSLException "Data too large for RSA-OAEP. Max %d bytes for this key/hash, got %d."
    TBytes Encrypt(const TBytes& data, TRSAEncryptionPadding padding) override;
    bool Verify(const TBytes& data, const TBytes& signature, THashAlgorithm hashAlgorithm) override;
    // False for a signature that does not match (also an empty one); PSS with the salt as long as the digest.
    bool Verify(const TBytes& data, const TBytes& signature, THashAlgorithm hashAlgorithm,
                TRSASignaturePadding padding) override;

    evp_pkey_st* Key() const { return FKey.get(); }

private:
    TPKeyHandle FKey;
    int FKeySizeBits = 0;
    std::shared_ptr<IX509Certificate> FX509;
};

class TOpenSSLRSAPrivateKey : public virtual IRSAPrivateKey {
public:
    explicit TOpenSSLRSAPrivateKey(TPKeyHandle key);

    TAsymmetricAlgorithm GetAlgorithm() override { return TAsymmetricAlgorithm::RSA; }
    int GetKeySizeBits() override { return FKeySizeBits; }
    TBytes ExportKeyPem() override;
    TBytes ExportKey(TKeyEncoding encoding, const std::string& password) override;
    // Never encrypted: a password raises EOpenSSLException "Unsupported key encryption".
    TBytes ExportKey(TKeyEncoding encoding, TRSAPrivateKeyFormat format,
                     const std::string& password) override;
    std::shared_ptr<IPublicKey> DerivePublicKey() override;
    std::shared_ptr<IRSAPublicKey> DeriveRSAPublicKey() override;
    TBytes Decrypt(const TBytes& data) override;
    TBytes Decrypt(const TBytes& data, TRSAEncryptionPadding padding) override;
    TBytes Sign(const TBytes& data, THashAlgorithm hashAlgorithm) override;
    TBytes Sign(const TBytes& data, THashAlgorithm hashAlgorithm, TRSASignaturePadding padding) override;

    evp_pkey_st* Key() const { return FKey.get(); }

private:
    TPKeyHandle FKey;
    int FKeySizeBits = 0;
};

} // namespace Zof
