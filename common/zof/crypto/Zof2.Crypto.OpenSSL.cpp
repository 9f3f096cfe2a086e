// The OpenSSL engine: registration, the provider, secure random numbers, Base64 (the common codec's) and
// error reporting.
#include "Zof2.Crypto.OpenSSL.h"
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <cstdint>
#include "Platform.Rtl.Text.h"
#include "Zof2.Base64.h"
#include "Zof2.Crypto.OpenSSL.Hash.h"
#include "Zof2.Crypto.OpenSSL.Oid.h"
#include "Zof2.Crypto.OpenSSL.RSA.h"
#include "Zof2.Crypto.OpenSSL.X509.h"

namespace Zof {

namespace Rtl = Platform::Rtl;

// Connects the provider interface to OpenSSL. Registration stores a factory that builds a
// provider, and the provider builds the service objects on request. The random and Base64 services
// hold no state and pass their work to TOpenSSLUtils, where text generation draws its bytes from
// RandomBytes. An OpenSSL call that fails ends in RaiseLastOpenSSLError, which reads and empties
// the thread's error queue, so it has to run on the failing thread before other OpenSSL calls.
// RegisterOpenSSLCryptoEngine has to run before the default provider is requested.
void RegisterOpenSSLCryptoEngine() {
    auto& registry = TEngineRegister<ICryptoProvider>::Instance();
    registry.RegisterEngineFactory(OpenSSLEngineName, std::make_shared<TEngineFactory<ICryptoProvider>>([] {
                                       return std::make_shared<TOpenSSLCryptoProvider>();
                                   }));
    // The default is looked up by name, so the factory has to be registered first.
    registry.RegisterDefaultFactory(registry.GetEngineFactory(OpenSSLEngineName));
}

// ---------------------------------------------------------------------------------------------------------------

std::shared_ptr<ISecureRandom> TOpenSSLCryptoProvider::SecureRandom() {
    return std::make_shared<TOpenSSLSecureRandom>();
}

std::shared_ptr<IConvert> TOpenSSLCryptoProvider::Convert() {
    return std::make_shared<TOpenSSLConvert>();
}

std::shared_ptr<IHash> TOpenSSLCryptoProvider::InitHash(THashAlgorithm algorithm) {
    return std::make_shared<TOpenSSLHash>(algorithm);
}

std::shared_ptr<IRSAAlgorithm> TOpenSSLCryptoProvider::RSA() {
    return std::make_shared<TOpenSSLRSAAlgorithm>();
}

std::shared_ptr<IOidLookup> TOpenSSLCryptoProvider::OidLookup() {
    return TOidLookup::Create<TOpenSSLOidLookup>();
}

std::shared_ptr<IAsnFormatter> TOpenSSLCryptoProvider::AsnFormatter() {
    return std::make_shared<TOpenSSLAsnFormatter>();
}

std::shared_ptr<IX509Loader> TOpenSSLCryptoProvider::X509() {
    return std::make_shared<TOpenSSLX509Loader>();
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
// The three sets share no character. RandomString picks by position, so a character present twice
// in a joined alphabet would come up twice as often.
constexpr const char* Digits = "0123456789";
constexpr const char* Lower = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
} // namespace

TBytes TOpenSSLSecureRandom::RandomBytes(int size) {
    return TOpenSSLUtils::RandomBytes(size);
}

// Of 62 characters, positions 0 to 9 are digits, 10 is a and 36 is A. Bytes 248 to 255 are drawn
// again.
std::string TOpenSSLSecureRandom::RandomString(int size) {
    return TOpenSSLUtils::RandomString(std::string(Digits) + Lower + Upper, size);
}

std::string TOpenSSLSecureRandom::RandomString(const std::string& charset, int size) {
    return TOpenSSLUtils::RandomString(charset, size);
}

std::string TOpenSSLSecureRandom::RandomChars(int size) {
    return TOpenSSLUtils::RandomString(std::string(Lower) + Upper, size);
}

std::string TOpenSSLSecureRandom::RandomLowerString(int size) {
    return TOpenSSLUtils::RandomString(std::string(Digits) + Lower, size);
}

std::string TOpenSSLSecureRandom::RandomLowerChars(int size) {
    return TOpenSSLUtils::RandomString(Lower, size);
}

// The result is text and may begin with 0, so turning it into a number can lose digits.
std::string TOpenSSLSecureRandom::RandomDigits(int size) {
    return TOpenSSLUtils::RandomString(Digits, size);
}

TBytes TOpenSSLConvert::Base64Encode(const TBytes& input) {
    return TOpenSSLUtils::Base64Encode(input);
}

TBytes TOpenSSLConvert::Base64Decode(const TBytes& input) {
    return TOpenSSLUtils::Base64Decode(input);
}

// ---------------------------------------------------------------------------------------------------------------

TBytes TOpenSSLUtils::RandomBytes(int size) {
    // A negative size would turn into a huge unsigned length in the cast below.
    if (size < 0)
        throw Rtl::EArgumentException("RandomBytes: negative size " + std::to_string(size));
    TBytes bytes(static_cast<std::size_t>(size));
    // RAND_bytes reports success only with 1. Size 0 skips the call and gives an empty array.
    if (size > 0 && RAND_bytes(bytes.data(), size) != 1)
        RaiseLastOpenSSLError();
    return bytes;
}

std::string TOpenSSLUtils::RandomString(const std::string& charset, int size) {
    if (size < 0)
        throw Rtl::EArgumentException("RandomString: negative size " + std::to_string(size));
    // This comes before the alphabet check, so size 0 with an empty charset gives empty text and
    // no exception.
    if (size == 0)
        return "";
    // Working on code points keeps a multi-byte character whole; picking single bytes could
    // produce invalid UTF-8.
    const std::u32string alphabet = Rtl::Utf8ToUtf32(charset);
    if (alphabet.empty())
        throw Rtl::EArgumentException("RandomString: the character set is empty");
    const std::uint64_t count = alphabet.size();
    // One byte per character while the alphabet fits in a byte, four otherwise. Draws at or above the largest
    // multiple of the alphabet's size are rejected, so that every character has the same chance.
    const int width = count <= 256 ? 1 : 4;
    // 2 to the power 32 does not fit in 32 bits, hence the 64-bit arithmetic.
    const std::uint64_t range = width == 1 ? 256 : (std::uint64_t{1} << 32);
    // For ten digits the limit is 256 - 6 = 250. Without it bytes 250 to 255 would map to 0 to 5
    // and favour them. For 300 characters it is 4294967100.
    const std::uint64_t limit = range - range % count;
    std::u32string result;
    result.reserve(static_cast<std::size_t>(size));
    // Each pass asks only for what rejection left open. The limit is above half the range, so on
    // average more than half of the draws are kept.
    while (result.size() < static_cast<std::size_t>(size)) {
        const std::size_t missing = static_cast<std::size_t>(size) - result.size();
        const TBytes bytes = RandomBytes(static_cast<int>(missing * static_cast<std::size_t>(width)));
        for (std::size_t i = 0; i + static_cast<std::size_t>(width) <= bytes.size(); i += width) {
            // Bytes are joined with the highest first: 0, 0, 1, 44 make 300, which in an alphabet
            // of 300 selects position 0.
            std::uint64_t draw = 0;
            for (int k = 0; k < width; ++k)
                draw = (draw << 8) | bytes[i + static_cast<std::size_t>(k)];
            if (draw < limit)
                result += alphabet[draw % count];
        }
    }
    return Rtl::Utf32ToUtf8(result);
}

TBytes TOpenSSLUtils::Base64Encode(const TBytes& input) {
    const std::string text = TBase64::Encode(input);
    return TBytes(text.begin(), text.end());
}

TBytes TOpenSSLUtils::Base64Decode(const TBytes& input) {
    TBytes out;
    // The codec is not OpenSSL's, so its failure is thrown directly; the OpenSSL error queue would
    // say nothing about it.
    if (!TBase64::TryDecode(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), out,
                            DocumentBase64))
        throw EOpenSSLException("Base64Decode: the input is not Base64 text");
    return out;
}

// ---------------------------------------------------------------------------------------------------------------

std::string LastOpenSSLErrorMessage() {
    // Take the oldest error before clearing. Entries left in the queue would be reported with a
    // later, unrelated failure.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "A call to an OpenSSL function failed";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return "OpenSSL error: (" + std::to_string(code) + ") " + text;
}

void RaiseLastOpenSSLError(const std::string& details) {
    std::string message = LastOpenSSLErrorMessage();
    if (!details.empty())
        message += "\r\nDetails: " + details;
    throw EOpenSSLException(message);
}

void CheckOpenSSL(int result, const std::string& context) {
    // Zero and negative results both raise, so do not pass the result of a call where 0 is an
    // ordinary answer, such as a signature mismatch from EVP_DigestVerify.
    if (result <= 0)
        RaiseLastOpenSSLError(context);
}

} // namespace Zof
