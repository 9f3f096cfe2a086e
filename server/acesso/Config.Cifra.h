// The at-rest protection of secrets that the suite keeps in its own tables: AES-256-GCM with the key of the
// server settings, bound to a context text (a tenant's slug), so a sealed value copied to another row does
// not open there.
#pragma once
#include <string>
#include "Vantrel.Exceptions.h"

namespace Suite::Acesso {

ZUV_DECLARE_EXCEPTION(ECifraConfig, Vantrel::Core::EVantrelCoreException)

class TCifraConfig {
public:
    TCifraConfig() = delete;
    // The key as 64 hexadecimal digits (32 bytes); ECifraConfig for any other text. An empty text removes it.
    static void SetChave(const std::string& AChaveHex);
    static bool ChaveDefinida();
    // "gcm1:" and the base64 of nonce, ciphertext and tag; ECifraConfig without a key.
    static std::string Selar(const std::string& ATexto, const std::string& AContexto);
    // The text again; ECifraConfig when there is no key, the form is wrong, or the value does not open with
    // this key and context.
    static std::string Abrir(const std::string& ASelado, const std::string& AContexto);
};

} // namespace Suite::Acesso
