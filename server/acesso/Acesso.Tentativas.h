// The guard against password guessing: failed logins counted per login and per caller's address over a
// sliding window; while either has reached its limit the next logins are refused before any password digest
// is computed.
#pragma once
#include <string>

namespace Suite::Acesso {

// The limits, set from the server's settings.
struct RTentativasSettings {
    int FalhasPorLogin = 5;     // failed logins of one login within the window that refuse its next ones
    int FalhasPorEndereco = 20; // failed logins from one address within the window that refuse its next ones
    int JanelaSegundos = 900;   // how long a failure counts
};

class TTentativasLogin {
public:
    TTentativasLogin() = delete;
    // Also forgets every failure counted so far.
    static void Configure(const RTentativasSettings& ASettings);
    static RTentativasSettings Settings();

    // Seconds until the login (letter case aside) and the address may try again; 0 when both may now. A
    // failure counts until the window has passed over it, so a login refused now is taken again once its
    // oldest counted failure is older than the window.
    static int Espera(const std::string& ALogin, const std::string& AEndereco);
    static void RegistrarFalha(const std::string& ALogin, const std::string& AEndereco);
    // A good login clears the failures of its login (not those of the address).
    static void RegistrarSucesso(const std::string& ALogin);

    // The login as the server's log shows it: control characters and quotes escaped, at most 100 characters.
    static std::string LoginParaLog(const std::string& ALogin);
};

} // namespace Suite::Acesso
