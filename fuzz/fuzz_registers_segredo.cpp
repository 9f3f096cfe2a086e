// Stored secrets as the database hands them back (anyone who can write the column can put any text there):
// Reveal answers a text or ESegredoProtegido, and what Protect wrote reads back to the same secret.
#include <stdexcept>
#include "FuzzSupport.h"
#include "Zuv.Registers.Segredos.h"

using Zuv::Registers::ESegredoProtegido;
using Zuv::Registers::TProtecaoSegredo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool instalada = [] {
        TProtecaoSegredo::SetChaveProvider(
            [] { return std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="); });
        return true;
    }();
    (void)instalada;
    const std::string text = ZuvFuzz::Text(data, size);
    try {
        const std::string plano = TProtecaoSegredo::Reveal(text, "NFSE_ADN_API_CLIENT_SECRET");
        if (!TProtecaoSegredo::IsProtected(text) && plano != text)
            throw std::logic_error("a plain value was changed");
    } catch (const ESegredoProtegido&) {
    }
    // The input as a secret: refused when too long, otherwise it comes back unchanged.
    try {
        const std::string protegido = TProtecaoSegredo::Protect(text, "NFSE_ADN_API_CLIENT_SECRET", 80);
        if (protegido.size() > 80 ||
            TProtecaoSegredo::Reveal(protegido, "NFSE_ADN_API_CLIENT_SECRET") != text)
            throw std::logic_error("a protected secret did not read back");
    } catch (const ESegredoProtegido&) {
        if (text.size() <= TProtecaoSegredo::MaxPlainLength(80))
            throw std::logic_error("a secret that fits was refused");
    }
    return 0;
}
