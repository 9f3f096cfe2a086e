// The counts of failed logins, rows of acesso.TB_TENTATIVA_LOGIN (a key and the database's time of the
// attempt): a reservation takes a transaction-scoped advisory lock on each of its keys, reads their attempts
// within the window and, when every count takes it, writes one row a key before it commits; a failure leaves
// its rows, a good login deletes them. The rows of an attempt that could not be given back (the database went
// away under the login) are given back by the next reservation of the process, so an outage counts as
// nobody's failure.
#include "Acesso.Tentativas.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Variant.h"

namespace Suite::Acesso {

namespace {

using Platform::Rtl::TValue;

struct TEstadoTentativas {
    std::mutex Lock;
    RTentativasSettings Settings;
    // When this process last deleted the rows that left the window (steady clock, in seconds).
    std::atomic<long long> UltimaLimpeza{0};
    // The rows of attempts settled as no failure whose deletion failed, to be deleted by the next reservation
    // (bounded: beyond it the window forgets them).
    std::vector<long long> PorDevolver;
    // Held by the reservation that gives them back, and passed by every other before it counts: a count made
    // while they were being deleted saw them as failures, and refused right passwords after an outage.
    std::mutex Devolvendo;
};

TEstadoTentativas& EstadoTentativas() {
    static TEstadoTentativas estado;
    return estado;
}

constexpr std::size_t SMaximoPorDevolver = 100000;

void GuardarPorDevolver(const std::vector<long long>& AIds) {
    auto& estado = EstadoTentativas();
    std::lock_guard guard(estado.Lock);
    for (const long long id : AIds)
        if (estado.PorDevolver.size() < SMaximoPorDevolver)
            estado.PorDevolver.push_back(id);
}

void ApagarTentativa(Platform::Db::IDBConnection& AConnection, long long AId);

// The class of the advisory locks of the attempts, so that they never meet another use of the locks.
constexpr int SClasseBloqueio = 7061;

enum class TRegra { Recusa, Atraso };

struct RChave {
    std::string Texto;
    TRegra Regra;
};

// The address as the counts key it: an IPv6 address by its /64 network (one subscriber holds all of it).
std::string EnderecoContado(const std::string& AEndereco) {
    unsigned char bytes[16];
    if (AEndereco.find(':') == std::string::npos || ::inet_pton(AF_INET6, AEndereco.c_str(), bytes) != 1)
        return AEndereco;
    std::fill(bytes + 8, bytes + 16, 0);
    char text[INET6_ADDRSTRLEN];
    ::inet_ntop(AF_INET6, bytes, text, sizeof text);
    return std::string(text) + "/64";
}

std::unique_ptr<Platform::Db::IDBQuery> Comando(Platform::Db::IDBConnection& AConnection, const char* ASql) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    return query;
}

int Segundos(double AValue) {
    return std::max(1, static_cast<int>(std::ceil(AValue)));
}

// The rows older than every window go, at most once a minute in each process.
void LimparAntigas(Platform::Db::IDBConnection& AConnection, int AJanela) {
    auto& estado = EstadoTentativas();
    const long long agora =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    long long ultima = estado.UltimaLimpeza.load();
    if (agora - ultima < 60 || !estado.UltimaLimpeza.compare_exchange_strong(ultima, agora))
        return;
    auto query = Comando(AConnection, "DELETE FROM acesso.TB_TENTATIVA_LOGIN WHERE DATA_HORA < "
                                      "clock_timestamp() - CAST(:JANELA AS integer) * interval '1 second'");
    query->ParamByName("JANELA").SetValue(TValue(AJanela));
    query->ExecSQL();
}

void ApagarTentativa(Platform::Db::IDBConnection& AConnection, long long AId) {
    auto query = Comando(AConnection, "DELETE FROM acesso.TB_TENTATIVA_LOGIN WHERE ID = :ID");
    query->ParamByName("ID").SetValue(TValue(static_cast<std::int64_t>(AId)));
    query->ExecSQL();
}

} // namespace

ETentativaRecusada::ETentativaRecusada(int AEspera, bool AAtraso)
    : Vantrel::Core::EVantrelCoreException("Tentativa de entrada recusada por " + std::to_string(AEspera) +
                                           " s"),
      FEspera(AEspera), FAtraso(AAtraso) {}

void TTentativasLogin::Configure(const RTentativasSettings& ASettings) {
    auto& estado = EstadoTentativas();
    std::lock_guard guard(estado.Lock);
    estado.Settings.FalhasPorLogin = std::max(1, ASettings.FalhasPorLogin);
    estado.Settings.JanelaSegundos = std::max(1, ASettings.JanelaSegundos);
}

RTentativasSettings TTentativasLogin::Settings() {
    auto& estado = EstadoTentativas();
    std::lock_guard guard(estado.Lock);
    return estado.Settings;
}

TTentativasLogin::TReserva::TReserva(Platform::Db::IDBConnection& AConnection, const std::string& AConta,
                                     const std::string& AEndereco, const std::string& ACliente)
    : FConnection(AConnection) {
    const auto settings = Settings();
    std::vector<RChave> chaves;
    if (!ACliente.empty()) {
        chaves.push_back({"cliente:" + ACliente, TRegra::Recusa});
    } else {
        chaves.push_back({"par:" + AConta + "@" + EnderecoContado(AEndereco), TRegra::Recusa});
        chaves.push_back({"conta:" + AConta, TRegra::Atraso});
    }
    FLimpar = chaves.front().Texto;
    // Locked in one order by every server, so two reservations never wait on each other's locks in turn.
    std::vector<const RChave*> ordem;
    for (const auto& chave : chaves)
        ordem.push_back(&chave);
    std::sort(ordem.begin(), ordem.end(),
              [](const RChave* a, const RChave* b) { return a->Texto < b->Texto; });

    // What earlier attempts of this process could not give back goes first.
    {
        auto& estado = EstadoTentativas();
        std::lock_guard devolvendo(estado.Devolvendo);
        std::vector<long long> pendentes;
        {
            std::lock_guard guard(estado.Lock);
            pendentes.swap(estado.PorDevolver);
        }
        if (!pendentes.empty()) {
            try {
                auto devolucao = FConnection.BeginTransaction();
                for (const long long id : pendentes)
                    ApagarTentativa(FConnection, id);
                devolucao->Commit();
            } catch (...) {
                GuardarPorDevolver(pendentes);
                throw;
            }
        }
    }

    auto transacao = FConnection.BeginTransaction();
    for (const RChave* chave : ordem) {
        auto lock = Comando(FConnection, "SELECT pg_advisory_xact_lock(CAST(:CLASSE AS integer), "
                                         "hashtext(CAST(:CHAVE AS text)))");
        lock->ParamByName("CLASSE").SetValue(TValue(SClasseBloqueio));
        lock->ParamByName("CHAVE").SetValue(TValue(chave->Texto));
        lock->Open();
        lock->Close();
    }
    int espera = 0;
    bool atraso = false;
    for (const auto& chave : chaves) {
        auto query = Comando(
            FConnection,
            "SELECT count(*), "
            "COALESCE(EXTRACT(EPOCH FROM clock_timestamp() - max(DATA_HORA)), 0), "
            "COALESCE(EXTRACT(EPOCH FROM min(DATA_HORA) + CAST(:JANELA AS integer) * interval '1 second' - "
            "clock_timestamp()), 0) "
            "FROM acesso.TB_TENTATIVA_LOGIN WHERE CHAVE = :CHAVE AND "
            "DATA_HORA > clock_timestamp() - CAST(:JANELA AS integer) * interval '1 second'");
        query->ParamByName("CHAVE").SetValue(TValue(chave.Texto));
        query->ParamByName("JANELA").SetValue(TValue(settings.JanelaSegundos));
        query->Open();
        const auto falhas = query->Fields()[0].AsInt64();
        const double desdeUltima = query->Fields()[1].AsFloat();
        const double ateSair = query->Fields()[2].AsFloat();
        query->Close();
        const auto excesso = falhas - settings.FalhasPorLogin;
        if (excesso < 0)
            continue;
        if (chave.Regra == TRegra::Recusa) {
            espera = std::max(espera, Segundos(ateSair));
            atraso = false;
        } else if (!espera || atraso) {
            const double intervalo =
                std::min<double>(TTentativasLogin::SEsperaMaximaSegundos,
                                 std::ldexp(1.0, static_cast<int>(std::min<long long>(excesso, 16))));
            if (desdeUltima < intervalo) {
                espera = std::max(espera, Segundos(intervalo - desdeUltima));
                atraso = true;
            }
        }
    }
    if (espera > 0) {
        transacao->Rollback();
        throw ETentativaRecusada(espera, atraso);
    }
    // A commit whose answer the outage took may have stored the rows, and a failure after it leaves them
    // stored: either way the reservation is not made, so its rows are given back by the next one.
    try {
        for (const auto& chave : chaves) {
            auto insert = Comando(FConnection, "INSERT INTO acesso.TB_TENTATIVA_LOGIN (CHAVE, DATA_HORA) "
                                               "VALUES (:CHAVE, clock_timestamp()) RETURNING ID");
            insert->ParamByName("CHAVE").SetValue(TValue(chave.Texto));
            insert->Open();
            FIds.push_back(insert->Fields()[0].AsInt64());
            insert->Close();
        }
        transacao->Commit();
        LimparAntigas(FConnection, settings.JanelaSegundos);
    } catch (...) {
        GuardarPorDevolver(FIds);
        FIds.clear();
        throw;
    }
}

TTentativasLogin::TReserva::~TReserva() {
    if (!FAberta)
        return;
    try {
        Devolver();
    } catch (...) {
        // Kept for the next reservation to give back.
    }
}

void TTentativasLogin::TReserva::Falhou() {
    FAberta = false;
}

void TTentativasLogin::TReserva::Devolver() {
    FAberta = false;
    try {
        while (!FIds.empty()) {
            ApagarTentativa(FConnection, FIds.back());
            FIds.pop_back();
        }
    } catch (...) {
        GuardarPorDevolver(FIds);
        FIds.clear();
        throw;
    }
}

void TTentativasLogin::TReserva::Conferiu() {
    Devolver();
    auto query = Comando(FConnection, "DELETE FROM acesso.TB_TENTATIVA_LOGIN WHERE CHAVE = :CHAVE");
    query->ParamByName("CHAVE").SetValue(TValue(FLimpar));
    query->ExecSQL();
}

void TTentativasLogin::EsquecerConta(Platform::Db::IDBConnection& AConnection, const std::string& AConta) {
    auto query = Comando(AConnection, "DELETE FROM acesso.TB_TENTATIVA_LOGIN WHERE CHAVE = :CHAVE");
    query->ParamByName("CHAVE").SetValue(TValue("conta:" + AConta));
    query->ExecSQL();
}

std::string TTentativasLogin::LoginParaLog(const std::string& ALogin) {
    std::string out;
    std::size_t characters = 0;
    for (unsigned char c : ALogin) {
        if ((c & 0xC0) != 0x80 && ++characters > 100) {
            out += "...";
            break;
        }
        if (c < 32 || c == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace Suite::Acesso
