// The crypto engine on OpenSSL 3: the provider, its secure random source and Base64 conversion, the engine's
// exception and the error-reporting helpers that every part of the engine uses.
#pragma once
#include <memory>
#include <string>
#include "Zof2.Crypto.Base.h"
#include "Zof2.Crypto.h"

namespace Zof {

ZUV_DECLARE_EXCEPTION(EOpenSSLException, ECryptographicException)

// The engine's name in TEngineRegister<ICryptoProvider>, found under any letter case.
inline constexpr const char* OpenSSLEngineName = "Crypto.OpenSSL";

// Registers the engine under OpenSSLEngineName and makes it the default. Programs call it once at start;
// calling it again changes nothing.
void RegisterOpenSSLCryptoEngine();

// Every call makes a new object.
class TOpenSSLCryptoProvider : public virtual ICryptoProvider {
public:
    std::shared_ptr<ISecureRandom> SecureRandom() override;
    std::shared_ptr<IConvert> Convert() override;
    std::shared_ptr<IHash> InitHash(THashAlgorithm algorithm) override;
    std::shared_ptr<IRSAAlgorithm> RSA() override;
    std::shared_ptr<IOidLookup> OidLookup() override;
    std::shared_ptr<IAsnFormatter> AsnFormatter() override;
    std::shared_ptr<IX509Loader> X509() override;
};

class TOpenSSLSecureRandom : public virtual ISecureRandom {
public:
    TBytes RandomBytes(int size) override;
    std::string RandomString(int size) override;
    std::string RandomString(const std::string& charset, int size) override;
    std::string RandomChars(int size) override;
    std::string RandomLowerString(int size) override;
    std::string RandomLowerChars(int size) override;
    std::string RandomDigits(int size) override;
};

class TOpenSSLConvert : public virtual IConvert {
public:
    TBytes Base64Encode(const TBytes& input) override;
    TBytes Base64Decode(const TBytes& input) override;
};

class TOpenSSLUtils {
public:
    TOpenSSLUtils() = delete;
    // EOpenSSLException when the generator fails; EArgumentException for a negative size.
    static TBytes RandomBytes(int size);
    // size characters of charset (UTF-8 code points), each drawn with equal chances: bytes that would favour
    // the first characters are drawn again. EArgumentException for an empty charset and size above 0.
    static std::string RandomString(const std::string& charset, int size);
    static TBytes Base64Encode(const TBytes& input);
    // Line breaks and spaces are skipped; anything else outside RFC 4648 text raises EOpenSSLException.
    static TBytes Base64Decode(const TBytes& input);
    // The digest tables: OpenSSL's algorithm name ("MD5", "SHA1", "SHA256", "SHA384", "SHA512") and the
    // digest size in bytes. ECryptographicException "Unsupported digest type" for a value outside the
    // enumeration.
    static std::string HashAlgorithmToName(THashAlgorithm algorithm);
    static int HashSize(THashAlgorithm algorithm);
};

// The text of the oldest error that OpenSSL queued on this thread (the queue is emptied), or "A call to an
// OpenSSL function failed" when there is none.
std::string LastOpenSSLErrorMessage();
// EOpenSSLException with LastOpenSSLErrorMessage, followed by "\r\nDetails: " and details when given.
[[noreturn]] void RaiseLastOpenSSLError(const std::string& details = "");
// Returns when result is positive (OpenSSL's success); otherwise raises with context as the details.
void CheckOpenSSL(int result, const std::string& context = "");

} // namespace Zof
