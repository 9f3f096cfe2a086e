// RSA key encodings on OpenSSL's decoders and encoders; the PKCS#1 public key is read by a small DER reader.
#include "Zof2.Crypto.OpenSSL.RSAUtils.h"
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <climits>
#include <cstdint>
#include "Zof2.Crypto.Base.h"
#include "Zof2.Crypto.OpenSSL.h"

namespace Zof {

// Takes over ownership: the handle frees the key with EVP_PKEY_free, so the caller must not. Null
// gives an empty handle, which callers can test.
TPKeyHandle WrapPKey(evp_pkey_st* key) {
    return key ? TPKeyHandle(key, EVP_PKEY_free) : nullptr;
}

// The same rule of ownership for certificates, with X509_free.
TX509Handle WrapX509(x509_st* certificate) {
    return certificate ? TX509Handle(certificate, X509_free) : nullptr;
}

namespace {

// These are OpenSSL's names for the structures. "type-specific" is the traditional form of the key
// type, which for RSA is PKCS#1.
const char* StructureOf(TRSAPrivateKeyFormat format) {
    return format == TRSAPrivateKeyFormat::PKCS8 ? "PrivateKeyInfo" : "type-specific";
}

const char* StructureOf(TRSAPublicKeyFormat format) {
    return format == TRSAPublicKeyFormat::SPKI ? "SubjectPublicKeyInfo" : "type-specific";
}

// The label must name the structure that StructureOf chose for the same format, because readers of
// PEM judge the content by it.
std::string LabelOf(TRSAPrivateKeyFormat format) {
    return format == TRSAPrivateKeyFormat::PKCS8 ? "PRIVATE KEY" : "RSA PRIVATE KEY";
}

std::string LabelOf(TRSAPublicKeyFormat format) {
    return format == TRSAPublicKeyFormat::SPKI ? "PUBLIC KEY" : "RSA PUBLIC KEY";
}

std::string EncodingName(TKeyEncoding encoding) {
    switch (encoding) {
    case TKeyEncoding::DER:
        return "DER";
    case TKeyEncoding::PEM:
        return "PEM";
    }
    return std::to_string(static_cast<int>(encoding));
}

// An RSA key of the given DER structure, or null (nothing left on the error queue when quiet).
TPKeyHandle DecodeRsaKey(const unsigned char* data, std::size_t size, const char* structure, int selection) {
    EVP_PKEY* key = nullptr;
    // The context keeps the address of key and fills it while decoding. Naming "RSA" keeps keys of
    // other types from being accepted.
    OSSL_DECODER_CTX* ctx =
        OSSL_DECODER_CTX_new_for_pkey(&key, "DER", structure, "RSA", selection, nullptr, nullptr);
    if (!ctx)
        return nullptr;
    // The decoder moves the pointer and lowers the count, so it works on local copies.
    const unsigned char* p = data;
    std::size_t left = size;
    const int ok = OSSL_DECODER_from_data(ctx, &p, &left);
    OSSL_DECODER_CTX_free(ctx);
    if (ok != 1) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return WrapPKey(key);
}

// A trial decode: the key is built only to see whether it can be, then dropped. The mark takes
// back the errors of a failed try, since a "no" is an expected answer.
bool DecodesAs(const TBytes& der, const char* structure, int selection) {
    ERR_set_mark();
    const bool ok = DecodeRsaKey(der.data(), der.size(), structure, selection) != nullptr;
    ERR_pop_to_mark();
    return ok;
}

// Looks at the outer structure only. A PKCS#8 key of another algorithm, such as EC, passes too and
// is refused later, when PrivateKeyFromDer decodes its inner key as RSA.
bool IsPrivateKeyInfo(const TBytes& der) {
    const unsigned char* p = der.data();
    ERR_set_mark();
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
    ERR_pop_to_mark();
    PKCS8_PRIV_KEY_INFO_free(info);
    return info != nullptr;
}

TBytes Encode(evp_pkey_st* key, int selection, const char* structure) {
    OSSL_ENCODER_CTX* ctx = OSSL_ENCODER_CTX_new_for_pkey(key, selection, "DER", structure, nullptr);
    // OpenSSL may return a context even when no encoder fits the key and structure, so the count
    // is checked as well.
    if (!ctx || OSSL_ENCODER_CTX_get_num_encoders(ctx) == 0) {
        OSSL_ENCODER_CTX_free(ctx);
        RaiseLastOpenSSLError(std::string("OSSL_ENCODER_CTX_new_for_pkey(") + structure + ")");
    }
    // With a null pointer OpenSSL allocates the buffer itself. It is copied into the result and
    // must be released with OPENSSL_free.
    unsigned char* data = nullptr;
    std::size_t size = 0;
    const int ok = OSSL_ENCODER_to_data(ctx, &data, &size);
    OSSL_ENCODER_CTX_free(ctx);
    if (ok != 1)
        RaiseLastOpenSSLError(std::string("OSSL_ENCODER_to_data(") + structure + ")");
    TBytes der(data, data + size);
    OPENSSL_free(data);
    return der;
}

void CheckLength(const TBytes& data, std::size_t position, std::size_t length) {
    // Written with a subtraction because position + length could overflow, and the first test
    // keeps the subtraction from wrapping. With 10 bytes, position 8 and length 3, 3 > 2 raises.
    if (position > data.size() || length > data.size() - position)
        throw ECryptographicException("PKCS#1: the data ends early");
}

// Lowest byte first, as WriteUInt32 writes it. There is no range check here: the caller must make
// sure that four bytes follow.
std::uint32_t ReadUInt32(const TBytes& blob, std::size_t at) {
    return static_cast<std::uint32_t>(blob[at]) | (static_cast<std::uint32_t>(blob[at + 1]) << 8) |
           (static_cast<std::uint32_t>(blob[at + 2]) << 16) |
           (static_cast<std::uint32_t>(blob[at + 3]) << 24);
}

// Appends the lowest byte first: 2048 becomes 00 08 00 00.
void WriteUInt32(TBytes& blob, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Opens every blob written here, and PublicBlobToKey refuses a blob that starts otherwise.
constexpr std::uint32_t PublicBlobMagic = 0x31415352;
// Six fields of four bytes: magic, bits, exponent length, modulus length and two zeros. The
// exponent and then the modulus follow.
constexpr std::size_t BlobHeaderSize = 24;

// Gives the number highest byte first and without leading zeros, so the exponent 65537 is the
// three bytes 01 00 01. OpenSSL allocates the number because bn starts as null, hence the BN_free.
TBytes BignumBytes(evp_pkey_st* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1)
        RaiseLastOpenSSLError(std::string("EVP_PKEY_get_bn_param(") + name + ")");
    TBytes bytes(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, bytes.data());
    BN_free(bn);
    return bytes;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TRSAPrivateKeyFormat TRSAUtils::DetectDerPrivateKeyFormat(const TBytes& der) {
    if (der.empty())
        throw EOpenSSLException("Empty DER data");
    // The two formats cannot be confused: after the version, PKCS#8 has a SEQUENCE where PKCS#1
    // has the INTEGER of the modulus.
    if (IsPrivateKeyInfo(der))
        return TRSAPrivateKeyFormat::PKCS8;
    if (DecodesAs(der, "type-specific", EVP_PKEY_KEYPAIR))
        return TRSAPrivateKeyFormat::PKCS1;
    throw EOpenSSLException("Unrecognized DER RSA private key format");
}

// Whatever does not parse as SubjectPublicKeyInfo is reported as PKCS#1 without a further look.
// Data that is neither is refused later by ParsePkcs1PublicKey.
TRSAPublicKeyFormat TRSAUtils::DetectDerPublicKeyFormat(const TBytes& der) {
    if (der.empty())
        throw EOpenSSLException("Empty DER data");
    const unsigned char* p = der.data();
    ERR_set_mark();
    X509_PUBKEY* info = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    ERR_pop_to_mark();
    X509_PUBKEY_free(info);
    return info ? TRSAPublicKeyFormat::SPKI : TRSAPublicKeyFormat::PKCS1;
}

TRSAPrivateKeyFormat TRSAUtils::DetectPrivateKeyFormat(const TBytes& bytes, TKeyEncoding encoding) {
    switch (encoding) {
    case TKeyEncoding::DER:
        return DetectDerPrivateKeyFormat(bytes);
    case TKeyEncoding::PEM:
        return TSSLUtils::DetectPEMPrivateKeyFormat(bytes);
    }
    throw EOpenSSLException("Unsupported key encoding: " + EncodingName(encoding));
}

TRSAPublicKeyFormat TRSAUtils::DetectPublicKeyFormat(const TBytes& bytes, TKeyEncoding encoding) {
    switch (encoding) {
    case TKeyEncoding::DER:
        return DetectDerPublicKeyFormat(bytes);
    case TKeyEncoding::PEM:
        return TSSLUtils::DetectPEMPublicKeyFormat(bytes);
    }
    throw EOpenSSLException("Unsupported key encoding: " + EncodingName(encoding));
}

TBytes TRSAUtils::PemToDer(const TBytes& pem) {
    // The memory BIO takes its length as an int.
    if (pem.size() > static_cast<std::size_t>(INT_MAX))
        throw EOpenSSLException("PEM text too large\r\nDetails: Failed to convert PEM private key");
    ERR_clear_error();
    // The BIO reads the caller's bytes in place, without a copy, so pem must stay unchanged until
    // BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long size = 0;
    // Takes the first PEM block found. Its label is freed unread, so callers that need the key
    // format must judge it from the PEM text.
    const int ok = bio ? PEM_read_bio(bio, &name, &header, &data, &size) : 0;
    BIO_free(bio);
    OPENSSL_free(name);
    OPENSSL_free(header);
    if (ok != 1) {
        OPENSSL_free(data);
        RaiseLastOpenSSLError("Failed to convert PEM private key");
    }
    TBytes der(data, data + size);
    OPENSSL_free(data);
    return der;
}

TPKeyHandle TRSAUtils::PrivateKeyFromDer(const TBytes& der, TRSAPrivateKeyFormat format,
                                         const std::string& password) {
    // Checked first, so a password raises an error whatever the data holds.
    if (!password.empty())
        throw EOpenSSLException("Unsupported key encryption");
    ERR_clear_error();
    if (format == TRSAPrivateKeyFormat::PKCS8) {
        // The inner RSAPrivateKey of the PrivateKeyInfo; the algorithm identifier is not checked.
        const unsigned char* p = der.data();
        PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
        const unsigned char* inner = nullptr;
        int innerSize = 0;
        // inner points into info and is not a copy, so info may be freed only after the inner key
        // was decoded.
        if (!info || PKCS8_pkey_get0(nullptr, &inner, &innerSize, nullptr, info) != 1) {
            PKCS8_PRIV_KEY_INFO_free(info);
            RaiseLastOpenSSLError("Failed to parse private key");
        }
        TPKeyHandle key =
            DecodeRsaKey(inner, static_cast<std::size_t>(innerSize), "type-specific", EVP_PKEY_KEYPAIR);
        PKCS8_PRIV_KEY_INFO_free(info);
        if (!key)
            RaiseLastOpenSSLError("Failed to parse private key");
        return key;
    }
    TPKeyHandle key = DecodeRsaKey(der.data(), der.size(), "type-specific", EVP_PKEY_KEYPAIR);
    // A null key is turned into an exception here, so callers receive a usable handle or none at
    // all.
    if (!key)
        RaiseLastOpenSSLError("Failed to parse private key");
    return key;
}

TPKeyHandle TRSAUtils::PemPrivateKeyToKey(const TBytes& bytes, const std::string& password) {
    if (!password.empty())
        throw EOpenSSLException("Encrypted PEM/DER not supported");
    const TBytes der = TSSLUtils::IsPEM(bytes) ? PemToDer(bytes) : bytes;
    // Judged by the label of the bytes as received: DER has none and is refused here.
    const TRSAPrivateKeyFormat format = TSSLUtils::DetectPEMPrivateKeyFormat(bytes);
    // The password was already found to be empty above.
    return PrivateKeyFromDer(der, format, "");
}

// Brings both formats to one path: for SubjectPublicKeyInfo the inner bit string, which for RSA is
// a PKCS#1 key, is taken out and parsed like a plain one. The inner data of an EC key starts with
// a point and not a SEQUENCE, so the parser refuses it.
TBytes TRSAUtils::PublicKeyToBlob(const TBytes& der, TRSAPublicKeyFormat format) {
    if (format == TRSAPublicKeyFormat::PKCS1)
        return Pkcs1PublicKeyToBlob(der);
    ERR_clear_error();
    const unsigned char* p = der.data();
    X509_PUBKEY* info = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    const unsigned char* inner = nullptr;
    int innerSize = 0;
    if (!info || X509_PUBKEY_get0_param(nullptr, &inner, &innerSize, nullptr, info) != 1) {
        X509_PUBKEY_free(info);
        RaiseLastOpenSSLError();
    }
    // The inner bytes belong to info and are copied before it is freed.
    TBytes pkcs1(inner, inner + innerSize);
    X509_PUBKEY_free(info);
    return Pkcs1PublicKeyToBlob(pkcs1);
}

// Reads the length field at position and leaves position on the first byte of the content. Below
// 0x80 the byte is the length itself, otherwise its low seven bits count the length bytes that
// follow: 82 01 0A gives (1 << 8) | 10 = 266.
std::size_t TRSAUtils::ReadDerLength(const TBytes& data, std::size_t& position) {
    CheckLength(data, position, 1);
    const std::uint8_t first = data[position++];
    if (first < 0x80)
        return first;
    const std::size_t count = first & 0x7F;
    // A count of 0 is the indefinite form, which DER does not allow. At most four bytes are taken,
    // so the shifts below fit even a 32-bit size.
    if (count == 0 || count > sizeof(std::uint32_t))
        throw ECryptographicException("PKCS#1: unsupported length form");
    CheckLength(data, position, count);
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i)
        length = (length << 8) | data[position++];
    return length;
}

// Walks through a SEQUENCE that holds two INTEGERs, modulus first, with position moving along.
// Each tag is read only after a test that position is still inside the data, and each content is
// copied only after CheckLength.
void TRSAUtils::ParsePkcs1PublicKey(const TBytes& der, TBytes& modulus, TBytes& exponent) {
    std::size_t position = 0;
    if (der.empty() || der[0] != 0x30)
        throw ECryptographicException("PKCS#1: SEQUENCE expected");
    ++position;
    // Called to move past the length field; the bounds are checked on the two integers themselves.
    ReadDerLength(der, position);
    if (position >= der.size() || der[position] != 0x02)
        throw ECryptographicException("PKCS#1: INTEGER expected for modulus");
    ++position;
    std::size_t length = ReadDerLength(der, position);
    CheckLength(der, position, length);
    // The content is taken as stored, with the zero byte DER puts before a number whose top bit is
    // set. The modulus of a 2048-bit key therefore has 257 bytes here, until StripLeadingZeros
    // brings it to 256.
    modulus.assign(der.begin() + static_cast<std::ptrdiff_t>(position),
                   der.begin() + static_cast<std::ptrdiff_t>(position + length));
    position += length;
    if (position >= der.size() || der[position] != 0x02)
        throw ECryptographicException("PKCS#1: INTEGER expected for exponent");
    ++position;
    length = ReadDerLength(der, position);
    CheckLength(der, position, length);
    exponent.assign(der.begin() + static_cast<std::ptrdiff_t>(position),
                    der.begin() + static_cast<std::ptrdiff_t>(position + length));
}

// A number of nothing but zeros becomes empty. Its length in the blob is then 0, which
// PublicBlobToKey refuses.
TBytes TRSAUtils::StripLeadingZeros(const TBytes& bytes) {
    std::size_t first = 0;
    while (first < bytes.size() && bytes[first] == 0)
        ++first;
    return TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end());
}

TBytes TRSAUtils::Pkcs1PublicKeyToBlob(const TBytes& der) {
    TBytes modulus, exponent;
    ParsePkcs1PublicKey(der, modulus, exponent);
    modulus = StripLeadingZeros(modulus);
    exponent = StripLeadingZeros(exponent);
    TBytes blob;
    blob.reserve(BlobHeaderSize + exponent.size() + modulus.size());
    WriteUInt32(blob, PublicBlobMagic);
    // The bits are counted in whole bytes, so 256 bytes give 2048 and a 1023-bit modulus would be
    // entered as 1024. PublicBlobToKey does not read this field: the size of a key is asked from
    // OpenSSL.
    WriteUInt32(blob, static_cast<std::uint32_t>(8 * modulus.size()));
    WriteUInt32(blob, static_cast<std::uint32_t>(exponent.size()));
    WriteUInt32(blob, static_cast<std::uint32_t>(modulus.size()));
    WriteUInt32(blob, 0);
    WriteUInt32(blob, 0);
    // The exponent must come before the modulus, since PublicBlobToKey finds the modulus by
    // skipping the exponent. With 3 and 256 bytes the whole blob has 24 + 3 + 256 = 283.
    blob.insert(blob.end(), exponent.begin(), exponent.end());
    blob.insert(blob.end(), modulus.begin(), modulus.end());
    return blob;
}

TPKeyHandle TRSAUtils::PublicBlobToKey(const TBytes& blob) {
    const auto invalid = [] { return EOpenSSLException("Invalid RSA public key blob"); };
    // The size is tested first, because ReadUInt32 relies on a full header being there.
    if (blob.size() < BlobHeaderSize || ReadUInt32(blob, 0) != PublicBlobMagic)
        throw invalid();
    const std::size_t cbExp = ReadUInt32(blob, 8), cbModulus = ReadUInt32(blob, 12);
    // Each subtraction is covered by the test before it: the header is known to fit, then the
    // exponent, so neither can wrap below zero. Adding the two lengths instead could overflow on a
    // 32-bit size.
    if (cbExp == 0 || cbModulus == 0 || blob.size() - BlobHeaderSize < cbExp ||
        blob.size() - BlobHeaderSize - cbExp < cbModulus)
        throw invalid();
    ERR_clear_error();
    BIGNUM* e = BN_bin2bn(blob.data() + BlobHeaderSize, static_cast<int>(cbExp), nullptr);
    BIGNUM* n = BN_bin2bn(blob.data() + BlobHeaderSize + cbExp, static_cast<int>(cbModulus), nullptr);
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    // The numbers must stay alive until the parameters are built from them, so they are freed only
    // at the end. If any allocation failed, params stays null and the steps below are skipped.
    if (e && n && builder && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n) == 1 &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e) == 1)
        params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = params ? EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr) : nullptr;
    const bool ok = ctx && EVP_PKEY_fromdata_init(ctx) == 1 &&
                    EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
    // Everything is released before the result is judged, because raising the error leaves the
    // function. The free functions accept null, so it does not matter how far the steps got.
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    BN_free(e);
    BN_free(n);
    if (!ok) {
        EVP_PKEY_free(key);
        RaiseLastOpenSSLError("EVP_PKEY_fromdata(RSA public key)");
    }
    return WrapPKey(key);
}

// Reads only the modulus and exponent, so it works for a private key as well as a public one. The
// layout must stay the same as in Pkcs1PublicKeyToBlob, since PublicBlobToKey reads both.
TBytes TRSAUtils::KeyToPublicBlob(evp_pkey_st* key) {
    ERR_clear_error();
    const TBytes n = BignumBytes(key, OSSL_PKEY_PARAM_RSA_N), e = BignumBytes(key, OSSL_PKEY_PARAM_RSA_E);
    TBytes blob;
    WriteUInt32(blob, PublicBlobMagic);
    WriteUInt32(blob, static_cast<std::uint32_t>(8 * n.size()));
    WriteUInt32(blob, static_cast<std::uint32_t>(e.size()));
    WriteUInt32(blob, static_cast<std::uint32_t>(n.size()));
    WriteUInt32(blob, 0);
    WriteUInt32(blob, 0);
    blob.insert(blob.end(), e.begin(), e.end());
    blob.insert(blob.end(), n.begin(), n.end());
    return blob;
}

TBytes TRSAUtils::PrivateKeyToDer(evp_pkey_st* key, TRSAPrivateKeyFormat format) {
    ERR_clear_error();
    // The selection asks for the private and the public parts together, as both private structures
    // need them.
    return Encode(key, EVP_PKEY_KEYPAIR, StructureOf(format));
}

TBytes TRSAUtils::PublicKeyToDer(evp_pkey_st* key, TRSAPublicKeyFormat format) {
    ERR_clear_error();
    return Encode(key, EVP_PKEY_PUBLIC_KEY, StructureOf(format));
}

TBytes TRSAUtils::PrivateKeyToPem(evp_pkey_st* key, TRSAPrivateKeyFormat format) {
    // The same format picks both the structure and the label, so the two cannot disagree.
    return DerToPem(PrivateKeyToDer(key, format), LabelOf(format));
}

TBytes TRSAUtils::PublicKeyToPem(evp_pkey_st* key, TRSAPublicKeyFormat format) {
    return DerToPem(PublicKeyToDer(key, format), LabelOf(format));
}

// Cuts the Base64 text into lines of 64 characters, the last one shorter. A public key of 294
// bytes gives 392 characters: six full lines and one of 8.
TBytes TRSAUtils::DerToPem(const TBytes& der, const std::string& label) {
    const TBytes base64 = TOpenSSLUtils::Base64Encode(der);
    std::string text = "-----BEGIN " + label + "-----\n";
    for (std::size_t i = 0; i < base64.size(); i += 64) {
        const std::size_t n = std::min<std::size_t>(64, base64.size() - i);
        text.append(reinterpret_cast<const char*>(base64.data()) + i, n);
        text += '\n';
    }
    text += "-----END " + label + "-----\n";
    return TBytes(text.begin(), text.end());
}

// Answers null for data that is empty, too long or no certificate, and leaves no error on the
// queue. Callers must test the handle, as nothing is raised here.
TX509Handle TRSAUtils::CertificateFromDer(const TBytes& der) {
    if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX))
        return nullptr;
    const unsigned char* p = der.data();
    ERR_set_mark();
    X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    ERR_pop_to_mark();
    return WrapX509(certificate);
}

// Failures show in two ways: text without a readable PEM block raises in PemToDer, while a block
// that holds no certificate gives null.
TX509Handle TRSAUtils::CertificateFromPem(const TBytes& pem) {
    return CertificateFromDer(PemToDer(pem));
}

} // namespace Zof
