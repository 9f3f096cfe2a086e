// Conversions of the OpenSSL engine between RSA key files (PEM or DER; PKCS#1, PKCS#8, SubjectPublicKeyInfo),
// the public-key blob and OpenSSL key objects, and from certificate bytes to certificate objects.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include "Zof2.Crypto.h"

struct evp_pkey_st;
struct x509_st;

namespace Zof {

// Shared owning handles of OpenSSL objects (freed with EVP_PKEY_free / X509_free).
using TPKeyHandle = std::shared_ptr<evp_pkey_st>;
using TX509Handle = std::shared_ptr<x509_st>;

TPKeyHandle WrapPKey(evp_pkey_st* key);
TX509Handle WrapX509(x509_st* certificate);

// The public-key blob: six unsigned 32-bit little-endian fields (magic 0x31415352 "RSA1", BitLength,
// cbPublicExp, cbModulus, cbPrime1 = 0, cbPrime2 = 0), then the public exponent and the modulus, big-endian
// without leading zero bytes. Private keys pass between the helpers as OpenSSL key objects.
class TRSAUtils {
public:
    TRSAUtils() = delete;

    // DER: EOpenSSLException "Empty DER data"; "Unrecognized DER RSA private key format" when neither PKCS#8
    // nor PKCS#1. PEM: by the label (ECryptographicException "Unrecognized RSA private key format").
    static TRSAPrivateKeyFormat DetectPrivateKeyFormat(const TBytes& bytes, TKeyEncoding encoding);
    static TRSAPrivateKeyFormat DetectDerPrivateKeyFormat(const TBytes& der);
    // DER: SPKI when the bytes read as a SubjectPublicKeyInfo, PKCS1 otherwise.
    static TRSAPublicKeyFormat DetectPublicKeyFormat(const TBytes& bytes, TKeyEncoding encoding);
    static TRSAPublicKeyFormat DetectDerPublicKeyFormat(const TBytes& der);

    // The DER of the first PEM block; EOpenSSLException with the details "Failed to convert PEM private key".
    static TBytes PemToDer(const TBytes& pem);

    // A non-empty password: EOpenSSLException "Unsupported key encryption"; data that does not read:
    // EOpenSSLException with the details "Failed to parse private key".
    static TPKeyHandle PrivateKeyFromDer(const TBytes& der, TRSAPrivateKeyFormat format,
                                         const std::string& password);
    // A PEM private key, PKCS#1 or PKCS#8 by its label; a DER key: ECryptographicException "Unrecognized RSA
    // private key format"; a password: EOpenSSLException "Encrypted PEM/DER not supported".
    static TPKeyHandle PemPrivateKeyToKey(const TBytes& bytes, const std::string& password);

    static TBytes PublicKeyToBlob(const TBytes& der, TRSAPublicKeyFormat format);
    static TBytes Pkcs1PublicKeyToBlob(const TBytes& der);
    // ECryptographicException "PKCS#1: SEQUENCE expected", "PKCS#1: INTEGER expected for modulus" /
    // "... for exponent", or "PKCS#1: the data ends early" (never reads past the data).
    static void ParsePkcs1PublicKey(const TBytes& der, TBytes& modulus, TBytes& exponent);
    // Short or long form; advances position. ECryptographicException "PKCS#1: the data ends early" past the
    // data.
    static std::size_t ReadDerLength(const TBytes& data, std::size_t& position);
    static TBytes StripLeadingZeros(const TBytes& bytes);
    // The key of a public blob; EOpenSSLException "Invalid RSA public key blob" for a malformed blob.
    static TPKeyHandle PublicBlobToKey(const TBytes& blob);
    static TBytes KeyToPublicBlob(evp_pkey_st* key);

    static TBytes PrivateKeyToDer(evp_pkey_st* key, TRSAPrivateKeyFormat format);
    static TBytes PublicKeyToDer(evp_pkey_st* key, TRSAPublicKeyFormat format);
    static TBytes PrivateKeyToPem(evp_pkey_st* key, TRSAPrivateKeyFormat format);
    static TBytes PublicKeyToPem(evp_pkey_st* key, TRSAPublicKeyFormat format);
    // RFC 7468 text: the begin line, Base64 in lines of 64 characters, the end line; line feeds only.
    static TBytes DerToPem(const TBytes& der, const std::string& label);

    // Null when the bytes are not a certificate.
    static TX509Handle CertificateFromDer(const TBytes& der);
    static TX509Handle CertificateFromPem(const TBytes& pem);
};

} // namespace Zof
