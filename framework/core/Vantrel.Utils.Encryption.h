// Digests as hexadecimal text, the keyed digest, random codes and passwords, and the configuration scrambler.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Exceptions.h"

namespace Vantrel::Core {

// Text that Decode cannot read back (and, on our side, text that Encode cannot carry without loss).
ZUV_DECLARE_EXCEPTION(EEncryptionException, TRtlException)

// The byte form a text is hashed in. ANSI is the system's code page, Windows-1252.
enum class TEncoding { ANSI, UTF8 };

// The installation's secrets that the keyed digest and the support password derive from. The application
// hands them over at start; they are never shown or logged.
class IEncryptionSettings {
public:
    virtual ~IEncryptionSettings() = default;
    // The application's private key: 16 letters and digits, the same on every station sharing a database.
    virtual std::string ChavePrivada() const = 0;
    // What the support password of a day is derived from.
    virtual std::string SenhaSuporteBase() const = 0;
};

class TEncryptionUtils {
public:
    TEncryptionUtils() = delete;

    // Installed once by the application at start; nullptr removes them again.
    static void SetSettings(std::shared_ptr<const IEncryptionSettings> ASettings);

    static std::string Md5(std::string_view S);
    static std::string Md5(std::string_view S, TEncoding AEncoding);
    // The whole stream from position 0.
    static std::string Md5(std::istream& AStream);
    // Md5 of S immediately followed by the private key. EVantrelCoreException when no valid key was
    // installed.
    static std::string Md5_CHAVE_PRIVADA(std::string_view S);
    static std::string Sha256(std::string_view S);

    static std::string GerarCodigoHexadecimal(int Digitos);
    static std::string GerarCodigoNumerico(int Digitos);
    static std::string GerarSenha(int Digitos, bool UsarCaracteresEspeciais);

    // Single-byte texts (code points up to U+00FF) only: anything above raises EEncryptionException.
    static std::string Encode(std::string_view S);
    // EEncryptionException "E99: TEncryption.Decode" for a pair that is not hexadecimal.
    static std::string Decode(std::string_view S);

    // 8 upper-case hexadecimal characters for the given day.
    static std::string SenhaSuporte(Platform::Rtl::TDateTime data);
};

} // namespace Vantrel::Core
