// Password digests and link secrets of the access module, over OpenSSL.
#include "Acesso.Senha.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include "Platform.Http.Exceptions.h"
#include "Platform.Http.Server.h"
#include "Platform.Rtl.Guid.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Encryption.h"
#include "Vantrel.XData.Jwt.h"

namespace Suite::Acesso {

namespace {

// A salted text reads prefix, iteration count, salt and digest, split by dollar signs, the last
// two in base64url. Digerir writes it and Partes reads it, so the two must change together.
constexpr std::string_view SPrefixo = "pbkdf2-sha256$";
constexpr int SIteracoesMinimas = 1000;
// Digests that name more work than this are refused instead of computed: a stored text cannot make a login
// spin for minutes.
constexpr int SIteracoesMaximas = 10000000;
// Applies to new digests only: a stored text carries its own count, so changing this leaves
// existing passwords verifiable.
std::atomic<int> GIteracoes{600000};

constexpr const char* SServidorOcupado =
    "O servidor está ocupado com outras entradas. Tente de novo em instantes.";
// A waiting turn comes within a few digests' time; one that does not come in this time is refused.
constexpr auto SEsperaMaxima = std::chrono::seconds(30);

// Limits how many PBKDF2 computations run at once and how many callers may queue for one. Lock
// guards the four counters.
struct TFaixa {
    std::mutex Lock;
    std::condition_variable Livre;
    int Concorrentes = 1;
    int EmEspera = 1;
    int Rodando = 0;
    int Esperando = 0;

    TFaixa() {
        const int handlers = Platform::Http::THttpServerSettings{}.HandlerThreads;
        const int metade = static_cast<int>(std::thread::hardware_concurrency() / 2);
        // With 16 hardware threads and 32 handlers this is min(8, 8) = 8 running and 8 waiting, so
        // half the handlers stay free for other requests. The outer max covers
        // hardware_concurrency returning 0.
        Concorrentes = std::max(1, std::min(metade, handlers / 4));
        EmEspera = Concorrentes;
    }
};

TFaixa& Faixa() {
    static TFaixa faixa;
    return faixa;
}

std::string Pbkdf2(std::string_view ASenha, std::string_view ASal, int AIteracoes) {
    // Held until return, also when the exception below is thrown. It must stay a named variable: a
    // temporary would give the turn back before the computation starts.
    const TSenhaUtils::TTurno turno;
    unsigned char digest[32];
    if (PKCS5_PBKDF2_HMAC(ASenha.data(), static_cast<int>(ASenha.size()),
                          reinterpret_cast<const unsigned char*>(ASal.data()), static_cast<int>(ASal.size()),
                          AIteracoes, EVP_sha256(), sizeof digest, digest) != 1)
        throw Vantrel::Core::EVantrelCoreException("PBKDF2 falhou");
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string Random(std::size_t ABytes) {
    std::string bytes(ABytes, '\0');
    Platform::Rtl::RandomBytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    return bytes;
}

bool IsLowerHex64(std::string_view A) {
    if (A.size() != 64)
        return false;
    for (char c : A)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The parts of a salted form; false when the text is not one.
bool Partes(std::string_view AArmazenada, int& AIteracoes, std::string& ASal, std::string& ADigesto) {
    if (AArmazenada.substr(0, SPrefixo.size()) != SPrefixo)
        return false;
    std::string_view rest = AArmazenada.substr(SPrefixo.size());
    const auto d1 = rest.find('$');
    if (d1 == std::string_view::npos)
        return false;
    const auto d2 = rest.find('$', d1 + 1);
    if (d2 == std::string_view::npos)
        return false;
    const std::string_view iter = rest.substr(0, d1);
    // Requiring the parse to end at the dollar sign refuses counts such as "1000x"; an overflowing
    // number sets ec. The outputs may already be written when the result is false.
    auto [end, ec] = std::from_chars(iter.data(), iter.data() + iter.size(), AIteracoes);
    if (ec != std::errc() || end != iter.data() + iter.size() || AIteracoes < SIteracoesMinimas ||
        AIteracoes > SIteracoesMaximas)
        return false;
    return Vantrel::XData::TJwt::Base64UrlDecode(rest.substr(d1 + 1, d2 - d1 - 1), ASal) &&
           ASal.size() == 16 && Vantrel::XData::TJwt::Base64UrlDecode(rest.substr(d2 + 1), ADigesto) &&
           ADigesto.size() == 32;
}

} // namespace

std::string TSenhaUtils::Digerir(std::string_view ASenha) {
    // Read once, so the count in the text is the one the digest was computed with even if
    // SetIteracoes runs meanwhile.
    const int iteracoes = Iteracoes();
    const std::string sal = Random(16);
    return std::string(SPrefixo) + std::to_string(iteracoes) + "$" +
           Vantrel::XData::TJwt::Base64UrlEncode(sal) + "$" +
           Vantrel::XData::TJwt::Base64UrlEncode(Pbkdf2(ASenha, sal, iteracoes));
}

// Recomputes with the count and salt found in the stored text, not the current setting. An
// unsalted SHA-256 in lowercase hex is still accepted and takes no turn; text of neither form
// matches no password. The salted path can throw the 503 of TTurno.
bool TSenhaUtils::Conferir(std::string_view ASenha, std::string_view AArmazenada) {
    int iteracoes = 0;
    std::string sal, digesto;
    if (Partes(AArmazenada, iteracoes, sal, digesto))
        return IguaisTempoConstante(Pbkdf2(ASenha, sal, iteracoes), digesto);
    if (IsLowerHex64(AArmazenada))
        return IguaisTempoConstante(Vantrel::Core::TEncryptionUtils::Sha256(ASenha), AArmazenada);
    return false;
}

bool TSenhaUtils::EhLegado(std::string_view AArmazenada) {
    return IsLowerHex64(AArmazenada);
}

// Checks the shape only; no digest is computed.
bool TSenhaUtils::EhFormaArmazenada(std::string_view ATexto) {
    int iteracoes = 0;
    std::string sal, digesto;
    return IsLowerHex64(ATexto) || Partes(ATexto, iteracoes, sal, digesto);
}

int TSenhaUtils::Iteracoes() {
    return GIteracoes.load();
}

void TSenhaUtils::SetIteracoes(int AIteracoes) {
    // The same range Partes accepts; a count outside it would produce digests that Conferir then
    // refuses.
    if (AIteracoes < SIteracoesMinimas || AIteracoes > SIteracoesMaximas)
        throw Vantrel::Core::EVantrelCoreException("Número de iterações de senha fora do intervalo de " +
                                                   std::to_string(SIteracoesMinimas) + " a " +
                                                   std::to_string(SIteracoesMaximas) + ".");
    GIteracoes.store(AIteracoes);
}

TSenhaUtils::TTurno::TTurno() {
    auto& faixa = Faixa();
    std::unique_lock guard(faixa.Lock);
    // A newcomer takes a free place only when nobody is queued, so it does not overtake those
    // waiting.
    if (faixa.Rodando < faixa.Concorrentes && faixa.Esperando == 0) {
        ++faixa.Rodando;
        return;
    }
    // With 2 running and 2 waiting allowed, a fifth caller is refused at once.
    if (faixa.Esperando >= faixa.EmEspera)
        throw Platform::Http::EHttpServerException(503, SServidorOcupado);
    ++faixa.Esperando;
    // The lock is released while sleeping, and the predicate is tested again on each wake-up, so a
    // spurious one grants nothing.
    const bool chegou =
        faixa.Livre.wait_for(guard, SEsperaMaxima, [&faixa] { return faixa.Rodando < faixa.Concorrentes; });
    // Done before the timeout check, so a caller that gives up also frees its place in the queue.
    --faixa.Esperando;
    if (!chegou)
        throw Platform::Http::EHttpServerException(503, SServidorOcupado);
    // Counted only on success: the destructor does not run for a constructor that throws, so
    // nothing would take the count back.
    ++faixa.Rodando;
}

TSenhaUtils::TTurno::~TTurno() {
    auto& faixa = Faixa();
    {
        std::lock_guard guard(faixa.Lock);
        --faixa.Rodando;
    }
    faixa.Livre.notify_one();
}

// Digests already running are not interrupted when the limit drops; new ones wait until Rodando
// falls below it. A queue of 0 refuses callers as soon as all places are taken.
void TSenhaUtils::ConfigurarFaixa(int AConcorrentes, int AEmEspera) {
    auto& faixa = Faixa();
    {
        std::lock_guard guard(faixa.Lock);
        faixa.Concorrentes = std::max(1, AConcorrentes);
        faixa.EmEspera = std::max(0, AEmEspera);
    }
    // A raised limit can open several places at once, so every waiter tests again.
    faixa.Livre.notify_all();
}

std::string TSenhaUtils::NovoSegredo() {
    return Vantrel::XData::TJwt::Base64UrlEncode(Random(32));
}

// A single SHA-256 without salt is enough for the 32 random bytes of NovoSegredo, which cannot be
// guessed from a word list as passwords can.
std::string TSenhaUtils::DigestoSegredo(std::string_view ASegredo) {
    return Vantrel::Core::TEncryptionUtils::Sha256(ASegredo);
}

bool TSenhaUtils::ConferirSegredo(std::string_view ASegredo, std::string_view AArmazenado) {
    return IguaisTempoConstante(DigestoSegredo(ASegredo), AArmazenado);
}

bool TSenhaUtils::IguaisTempoConstante(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    // CRYPTO_memcmp takes the same time wherever the first difference lies. Two empty texts count
    // as equal without handing it possibly null pointers.
    return A.empty() || CRYPTO_memcmp(A.data(), B.data(), A.size()) == 0;
}

} // namespace Suite::Acesso
