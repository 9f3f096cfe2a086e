// PEM sniffing on files of certificates and keys: the tests answer true or false; the format detectors answer
// a format or ECryptographicException.
#include "FuzzSupport.h"
#include "Zof2.Crypto.Base.h"

using namespace Zof;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The tests get the raw bytes, and they run outside a try block: an exception from one of them
    // escapes and counts as a crash.
    const TBytes bytes(data, data + size);
    (void)TSSLUtils::IsPEM(bytes);
    (void)TSSLUtils::IsPEM(bytes, "CERTIFICATE");
    (void)TSSLUtils::IsX509CertificatePEM(bytes);
    (void)TSSLUtils::IsPublicKeyPEM(bytes);
    (void)TSSLUtils::IsPrivateKeyPEM(bytes);
    (void)TSSLUtils::IsEncryptedPrivateKeyPEM(bytes);
    for (auto format : {TRSAPublicKeyFormat::PKCS1, TRSAPublicKeyFormat::SPKI})
        (void)TSSLUtils::IsPublicKeyPEMFormat(bytes, format);
    // Each private key format is tried on both the plain and the encrypted test, whatever the
    // tests before it answered.
    for (auto format : {TRSAPrivateKeyFormat::PKCS1, TRSAPrivateKeyFormat::PKCS8}) {
        (void)TSSLUtils::IsPrivateKeyPEMFormat(bytes, format);
        (void)TSSLUtils::IsEncryptedPrivateKeyPEM(bytes, format);
    }
    // Each detector has its own try block, so that a refusal by the private key detector doesn't
    // keep the public key one from running.
    try {
        (void)TSSLUtils::DetectPEMPrivateKeyFormat(bytes);
    } catch (const ECryptographicException&) {
    }
    try {
        (void)TSSLUtils::DetectPEMPublicKeyFormat(bytes);
    } catch (const ECryptographicException&) {
    }
    return 0;
}
