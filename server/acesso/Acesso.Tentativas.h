// The guard against password guessing. Failed logins are counted in the access database, so every server on
// it sees the same counts and a restart forgets none, and an attempt is counted (reserved) before its
// password's digest, so attempts made at the same instant cannot pass the limit between them:
// - a login from one address (the pair of the account and the address) is refused for the window after
//   FalhasPorLogin failures of that pair;
// - a known client (one that logged in to the account before and shows its signed value) counts its failures
//   on their own, with the same limit, and none of the other counts touch it: a guesser on its address, or
//   against its login, does not lock it out;
// - the account's unknown clients, all addresses together, wait a growing delay after FalhasPorLogin
//   failures: one attempt per delay, the delay doubling from one second up to SEsperaMaximaSegundos, so that
//   guesses from many addresses stay slow and the account's owner gets in after at most that wait.
// No count spans the accounts of one address: the callers behind one shared address (a town hall's, a
// balancer's) are never held by the failures of another.
// An account is counted once whatever its spelling (user name in any letter case, any of its e-mails).
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Vantrel.Exceptions.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Suite::Acesso {

// The limits, set from the server's settings.
struct RTentativasSettings {
    // Failures of a pair or of a known client that refuse it; of an account's unknown clients that make them
    // wait.
    int FalhasPorLogin = 5;
    int JanelaSegundos = 900; // how long a failure counts
};

// An attempt not taken now: the seconds until one is, and whether that is the growing delay of unknown
// clients (else the refusal of a pair or known client for the rest of the window).
class ETentativaRecusada : public Vantrel::Core::EVantrelCoreException {
public:
    ETentativaRecusada(int AEspera, bool AAtraso);
    const char* ClassName() const noexcept override { return "ETentativaRecusada"; }
    int Espera() const { return FEspera; }
    bool Atraso() const { return FAtraso; }

private:
    int FEspera;
    bool FAtraso;
};

class TTentativasLogin {
public:
    TTentativasLogin() = delete;
    // The longest growing delay.
    static constexpr int SEsperaMaximaSegundos = 60;

    static void Configure(const RTentativasSettings& ASettings);
    static RTentativasSettings Settings();

    // One login attempt, counted from its reservation until it is settled. An attempt left unsettled (an
    // error before its password was compared) is given back when the reservation goes.
    class TReserva {
    public:
        // Reserves the attempt on the account (its user's Id; for a login that names no account, "?" and the
        // login in lower case) from the address (an IPv6 address counts with its /64 network), by the known
        // client of that id (empty: an unknown client). ETentativaRecusada when a count does not take it now;
        // nothing is counted then.
        TReserva(Platform::Db::IDBConnection& AConnection, const std::string& AConta,
                 const std::string& AEndereco, const std::string& ACliente);
        ~TReserva();
        TReserva(const TReserva&) = delete;
        TReserva& operator=(const TReserva&) = delete;
        // The password did not match (or the login named no account): the attempt stays as a failure.
        void Falhou();
        // The password matched: the attempt is given back, and the failures of its pair (unknown client) or
        // of its known client are forgotten. The account's delay is not: a guesser's count does not start
        // again when the owner gets in.
        void Conferiu();

    private:
        void Devolver();
        Platform::Db::IDBConnection& FConnection;
        std::string FLimpar; // the key whose failures a good login forgets
        std::vector<long long> FIds;
        bool FAberta = true;
    };

    // Forgets the account's failures of unknown clients (its owner proved to hold its mailbox).
    static void EsquecerConta(Platform::Db::IDBConnection& AConnection, const std::string& AConta);

    // The login as the server's log shows it: control characters and quotes escaped, at most 100 characters.
    static std::string LoginParaLog(const std::string& ALogin);
};

} // namespace Suite::Acesso
