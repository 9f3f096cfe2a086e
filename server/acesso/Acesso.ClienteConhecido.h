// The "known client" value: what a client that logged in to an account once shows at its next logins, so that
// its failures are counted on their own and a guesser on its address, or against its login, does not lock it
// out. A value names the account and a random client id, expires, and is signed with a key of the server's
// own (made from the token signing secret), so a caller can neither make one nor move one to another account.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Suite::Acesso {

class TClienteConhecido {
public:
    TClienteConhecido() = delete;

    // The response header that carries a new value at each successful login, and the request header in which
    // the client sends it back.
    static constexpr const char* SCabecalho = "X-Cliente-Conhecido";
    // How long a value is taken: each login gives a new one, so a client in use never reaches it.
    static constexpr int SValidadeDias = 180;

    // A new value for the account (its user's Id), with a fresh client id.
    static std::string Emitir(const std::string& AConta);
    // The client id of a value the server signed for that account and that has not expired; nothing for any
    // other text.
    static std::optional<std::string> Ler(std::string_view AValor, const std::string& AConta);
};

} // namespace Suite::Acesso
