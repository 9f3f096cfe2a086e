// Digests over OpenSSL, codes drawn from the run-time library's cryptographic source, and the scrambler.
#include "Vantrel.Utils.Encryption.h"

#include <openssl/evp.h>

#include <cstdint>
#include <istream>
#include <mutex>

#include "Platform.Rtl.Guid.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Exceptions.h"

namespace Vantrel::Core {

namespace {

// Produces hexadecimal digests, random codes and a reversible scrambled text form. The shared
// state is the settings pointer: SetSettings must have run before Md5_CHAVE_PRIVADA or
// SenhaSuporte, which raise an exception without it. The support password is built on the keyed
// digest, which in turn uses the ANSI form of Md5. Encode and Decode need no settings and stay in
// step by deriving each key from the previous scrambled byte.
std::mutex GSettingsLock;
std::shared_ptr<const IEncryptionSettings> GSettings;

// The returned copy keeps the settings alive for the whole calculation, even if SetSettings
// replaces them meanwhile.
std::shared_ptr<const IEncryptionSettings> CurrentSettings() {
    std::lock_guard lock(GSettingsLock);
    return GSettings;
}

std::string Digest(const EVP_MD* md, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &size, md, nullptr) != 1)
        throw Platform::Rtl::Exception("Digest computation failed");
    return Platform::Rtl::BytesToHex(out, size, false);
}

// Draws each character independently, so repeats are possible. A count of zero or less gives empty
// text; without that test a negative count would become a huge reserve.
std::string RandomText(std::string_view alphabet, int count) {
    std::string result;
    if (count <= 0)
        return result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        result += alphabet[Platform::Rtl::RandomBelow(static_cast<std::uint32_t>(alphabet.size()))];
    return result;
}

// The scrambler's fixed constants: changing them makes every existing configuration file unreadable.
constexpr std::uint16_t CScramblerSeed = 0x5A3C;
constexpr std::uint16_t CScramblerMultiplier = 0xC3A5;
constexpr std::uint16_t CScramblerAddend = 0x1F6B;

// Feeds the scrambled byte, not the plain one, into the next key, because that is the byte both
// directions know. The sum is widened to 32 bits before multiplying and then cut back to 16: key
// 0x5A3C with byte 0x1B gives 0x9E7E.
std::uint16_t NextKey(std::uint16_t key, std::uint8_t scrambled) {
    return static_cast<std::uint16_t>(
        (static_cast<std::uint32_t>(key + scrambled) * CScramblerMultiplier + CScramblerAddend) & 0xFFFFu);
}

int HexValue(char c) {
    return Platform::Rtl::HexDigitValue(c);
}

// Exactly 16 ASCII letters or digits; an accented letter fails because its UTF-8 bytes lie outside
// the ranges.
bool IsValidPrivateKey(const std::string& key) {
    if (key.size() != 16)
        return false;
    for (unsigned char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

} // namespace

void TEncryptionUtils::SetSettings(std::shared_ptr<const IEncryptionSettings> ASettings) {
    std::lock_guard lock(GSettingsLock);
    GSettings = std::move(ASettings);
}

std::string TEncryptionUtils::Md5(std::string_view S) {
    return Md5(S, TEncoding::ANSI);
}

// The encoding changes the digest only for text beyond ASCII: "é" is hashed as the single byte E9
// under ANSI, but as C3 A9 under UTF8.
std::string TEncryptionUtils::Md5(std::string_view S, TEncoding AEncoding) {
    if (AEncoding == TEncoding::ANSI)
        return Digest(EVP_md5(), Platform::Rtl::Utf8ToWin1252(S));
    return Digest(EVP_md5(), S);
}

std::string TEncryptionUtils::Md5(std::istream& AStream) {
    // Clear first: seekg does nothing on a stream whose fail bit is still set from an earlier read
    // to the end.
    AStream.clear();
    AStream.seekg(0);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        throw Platform::Rtl::Exception("Digest computation failed");
    char buffer[64 * 1024];
    // A short last block sets the fail bit but still delivers bytes, hence the gcount test. A
    // stream of 100000 bytes is hashed as 65536 and then 34464.
    while (AStream.read(buffer, sizeof buffer) || AStream.gcount() > 0) {
        if (EVP_DigestUpdate(ctx.get(), buffer, static_cast<std::size_t>(AStream.gcount())) != 1)
            throw Platform::Rtl::Exception("Digest computation failed");
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &size) != 1)
        throw Platform::Rtl::Exception("Digest computation failed");
    return Platform::Rtl::BytesToHex(out, size, false);
}

std::string TEncryptionUtils::Md5_CHAVE_PRIVADA(std::string_view S) {
    auto settings = CurrentSettings();
    if (!settings)
        throw EVantrelCoreException("A chave privada da aplicação não foi configurada.");
    // The key is fetched and checked on each call, so a malformed one shows up here and not in
    // SetSettings.
    std::string key = settings->ChavePrivada();
    if (!IsValidPrivateKey(key))
        throw EVantrelCoreException("A chave privada da aplicação deve ter 16 letras ou dígitos.");
    std::string text(S);
    text += key;
    return Md5(text);
}

std::string TEncryptionUtils::Sha256(std::string_view S) {
    return Digest(EVP_sha256(), S);
}

std::string TEncryptionUtils::GerarCodigoHexadecimal(int Digitos) {
    if (Digitos <= 0)
        return {};
    // An MD5 digest has 32 hexadecimal digits, so that is the longest code this returns.
    return Md5(RandomText("ABCDEF1234567890", Digitos)).substr(0, static_cast<std::size_t>(Digitos));
}

std::string TEncryptionUtils::GerarCodigoNumerico(int Digitos) {
    return RandomText("0123456789", Digitos);
}

// The letter O is left out in both cases. The digits are listed twice, so each is drawn twice as
// often as a given letter: 2 in 70 without the special characters.
std::string TEncryptionUtils::GerarSenha(int Digitos, bool UsarCaracteresEspeciais) {
    std::string alphabet = "ABCDEFGHIJLMNPQRSTUVXZKYWabcdefghijlmnpqrstuvxzkyw";
    if (UsarCaracteresEspeciais)
        alphabet += "!#$%&()*+,-./:;<=>?@[\\]^_{|}~";
    alphabet += "01234567890123456789";
    return RandomText(alphabet, Digitos);
}

std::string TEncryptionUtils::Encode(std::string_view S) {
    std::string result;
    std::uint16_t key = CScramblerSeed;
    for (char32_t cp : Platform::Rtl::Utf8ToUtf32(S)) {
        if (cp > 0xFF)
            throw EEncryptionException("E99: TEncryption.Encode");
        // The key's high byte masks the character. From the seed, "A" (0x41) becomes 0x41 xor 0x5A
        // = 0x1B; the next key is 0x9E7E, so a second "A" becomes 0xDF.
        const auto scrambled = static_cast<std::uint8_t>(static_cast<std::uint8_t>(cp) ^ (key >> 8));
        result += Platform::Rtl::HexDigit(scrambled >> 4);
        result += Platform::Rtl::HexDigit(scrambled);
        key = NextKey(key, scrambled);
    }
    return result;
}

std::string TEncryptionUtils::Decode(std::string_view S) {
    std::string latin1;
    std::uint16_t key = CScramblerSeed;
    // Reads two digits per character; a single digit left at the end forms no pair and is ignored.
    for (std::size_t i = 0; i + 1 < S.size(); i += 2) {
        const int high = HexValue(S[i]);
        const int low = HexValue(S[i + 1]);
        if (high < 0 || low < 0)
            throw EEncryptionException("E99: TEncryption.Decode");
        const auto scrambled = static_cast<std::uint8_t>(high * 16 + low);
        // The same xor undoes the mask, 0x1B with 0x5A giving 0x41. The key must then advance with
        // the scrambled byte, as in Encode, or the following characters come out wrong.
        latin1 += static_cast<char>(scrambled ^ (key >> 8));
        key = NextKey(key, scrambled);
    }
    return Platform::Rtl::Latin1ToUtf8(latin1);
}

std::string TEncryptionUtils::SenhaSuporte(Platform::Rtl::TDateTime data) {
    auto settings = CurrentSettings();
    const std::string base = settings ? settings->SenhaSuporteBase() : std::string();
    if (base.empty())
        throw EVantrelCoreException("A base da senha de suporte não foi configurada.");
    // Only the date enters the text, so any time on the same day gives the same password. The
    // private key is appended after it, so stations agree only when both base and key match.
    const std::string digest = Md5_CHAVE_PRIVADA(base + Platform::Rtl::FormatDateTime("yyyymmdd", data));
    return Platform::Rtl::UpperCase(digest.substr(0, 8));
}

} // namespace Vantrel::Core
