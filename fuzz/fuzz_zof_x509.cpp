// The certificate and key readers: X.509 in DER or PEM, RSA keys as PKCS#1, PKCS#8 and SubjectPublicKeyInfo
// in DER or PEM, and PKCS#12 with a fixed password. Each answers a result or ECryptographicException (OpenSSL
// and certificate errors included).
#include "FuzzSupport.h"
#include "Zof2.Crypto.Base.h"
#include "Zof2.Crypto.OpenSSL.RSAUtils.h"
#include "Zof2.Crypto.OpenSSL.X509.h"
#include "Zof2.Crypto.OpenSSL.h"
#include "Zof2.Crypto.h"

using namespace Zof;

namespace {

// Runs one step and swallows ECryptographicException and whatever derives from it. Other
// exceptions pass through and stop the fuzzer, so a step belongs here only if that family is its
// permitted failure.
template <class F> void Guarded(F&& step) {
    try {
        step();
    } catch (const ECryptographicException&) {
    }
}

// Reads the properties of a loaded certificate, with a guard around each group, so that one field
// that can't be decoded doesn't hide the others. A null pointer is skipped.
void Inspect(const std::shared_ptr<IX509Certificate>& certificate) {
    if (!certificate)
        return;
    Guarded([&] { (void)certificate->GetIssuer()->GetName(); });
    Guarded([&] {
        auto subject = certificate->GetSubject();
        (void)subject->GetName();
        (void)subject->GetAttribute("CN");
    });
    Guarded([&] { (void)certificate->GetSerialNumberString(); });
    Guarded([&] { (void)certificate->GetVersion(); });
    Guarded([&] { (void)certificate->GetNotBefore(); });
    Guarded([&] { (void)certificate->GetNotAfter(); });
    Guarded([&] { (void)certificate->IsCertificateAuthority(); });
    // These getters share one guard: the first that raises ends the group, and the extensions
    // after it are not read for that input.
    Guarded([&] {
        auto extensions = certificate->GetExtensions();
        (void)extensions->GetBasicConstraints();
        (void)extensions->GetAuthorityKeyIdentifier();
        (void)extensions->GetSubjectAlternativeName();
        (void)extensions->GetKeyUsage();
        (void)extensions->GetSubjectKeyIdentifier();
    });
    Guarded([&] {
        auto key = certificate->GetPublicKey();
        // A certificate may answer no key object, in which case there is nothing to export.
        if (key)
            (void)key->ExportKey(TKeyEncoding::DER, TRSAPublicKeyFormat::SPKI);
    });
    Guarded([&] { (void)certificate->ExportCertificateDer(); });
    Guarded([&] { (void)certificate->CertHashString(); });
}

} // namespace

// libFuzzer calls this once before the first input, so the engine is registered by the time a
// certificate or key is read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterOpenSSLCryptoEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TBytes bytes(data, data + size);

    // The outer guard covers the loader, while the getters are guarded inside Inspect.
    Guarded([&] { Inspect(TOpenSSLX509Certificate::LoadFromBytes(bytes, "")); });
    // Only a container made with this same password can get past the password check, so sample
    // files for this reader must use it.
    Guarded([&] { Inspect(TOpenSSLX509Certificate::LoadFromPkcs12(bytes, "seed")); });
    Guarded([&] { (void)TRSAUtils::CertificateFromDer(bytes); });
    Guarded([&] { (void)TRSAUtils::CertificateFromPem(bytes); });

    for (auto encoding : {TKeyEncoding::DER, TKeyEncoding::PEM}) {
        Guarded([&] { (void)TRSAUtils::DetectPrivateKeyFormat(bytes, encoding); });
        Guarded([&] { (void)TRSAUtils::DetectPublicKeyFormat(bytes, encoding); });
    }
    for (auto format : {TRSAPrivateKeyFormat::PKCS1, TRSAPrivateKeyFormat::PKCS8})
        Guarded([&] { (void)TRSAUtils::PrivateKeyFromDer(bytes, format, ""); });
    Guarded([&] { (void)TRSAUtils::PemPrivateKeyToKey(bytes, ""); });
    for (auto format : {TRSAPublicKeyFormat::PKCS1, TRSAPublicKeyFormat::SPKI}) {
        // The blob goes straight back into its own reader. When the first conversion refuses the
        // bytes, the second is skipped.
        Guarded([&] {
            const TBytes blob = TRSAUtils::PublicKeyToBlob(bytes, format);
            (void)TRSAUtils::PublicBlobToKey(blob);
        });
    }
    // Here the format is detected from the DER inside the PEM text, where the loop above imposes
    // each format in turn.
    Guarded([&] {
        const TBytes der = TRSAUtils::PemToDer(bytes);
        (void)TRSAUtils::PublicKeyToBlob(der, TRSAUtils::DetectDerPublicKeyFormat(der));
    });
    // The loop above passes only blobs the library built itself; this call gives the blob reader
    // the raw input.
    Guarded([&] { (void)TRSAUtils::PublicBlobToKey(bytes); });
    return 0;
}
