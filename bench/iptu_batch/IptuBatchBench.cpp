// A batch of properties processed and then issued end to end by the IPTU threads (each on its own connection,
// one transaction per assessment, notifications drained on the main thread), beside a bare baseline doing the
// same reads and writes per assessment through prepared statements of our own driver, with the values
// computed once: no mapper, no formulas, no notifications. Then the resident memory each run adds, which must
// not grow with the batch.
//
//   bench_iptu_batch [--large] [--no-bare] [--rounds=N] [--counts] [--tenths] [sizes...]
//
// Sizes 1,000 and 10,000 unless given (and 100,000 with --large); each path runs N rounds (2 unless given) on
// batches of its own, taking turns going first, and the best round of each counts; ratio = bare seconds / our
// seconds, per thread; memory is the largest resident size and heap a run of ours added (the resident size
// also holds the database engine's page cache, which fills as a larger batch touches more pages). --counts
// prints, per path, the engine's page and record counters per property (the same work at every size shows as
// the same figures); --tenths prints the time per property of each tenth of our runs (a cost that grows along
// a run shows as later tenths slower than the first), with the thread's time on a processor, waiting for one
// (the machine's load) and asleep (waiting for the main thread, a lock or the disk), from the scheduler's
// figures.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "UProcessamentoIPTU.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"
#include "Zuv.Migrations.Testing.h"

namespace {

using Platform::Db::IDBConnection;
using Platform::Db::IDBQuery;
using Platform::Rtl::TValue;
using TClock = std::chrono::steady_clock;
namespace Sql = Zuv::Iptu::Sql;

double Seconds(TClock::time_point a, TClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Properties 1 .. n in blocks of 100 lots, each a copy of the fixture house (one property row made by the
// fixture, the others copied from it in one transaction).
void CriarImoveis(Zuv::Iptu::Testing::TIptuAmbiente& amb, int n) {
    const int modelo = amb.NovoImovel();
    auto conexao = amb.Db().Connect();
    std::string colunas, valores;
    for (const auto& coluna : Zuv::Migrations::Testing::Columns(*conexao, "TB_IMOVEL")) {
        colunas += (colunas.empty() ? "" : ", ") + coluna;
        std::string valor = coluna;
        if (coluna == "ID")
            valor = "GEN_ID(TB_IMOVEL_PK, 1)";
        else if (coluna == "CODIGO")
            valor = "GEN_ID(SEQ_TB_IMOVEL_CODIGO, 1)";
        else if (coluna == "INSCRICAO_QUADRA")
            valor = "CAST(:QUADRA AS INTEGER)";
        else if (coluna == "INSCRICAO_LOTE")
            valor = "CAST(:LOTE AS INTEGER)";
        valores += (valores.empty() ? "" : ", ") + valor;
    }
    auto transacao = conexao->BeginTransaction();
    auto insert = conexao->CreateQuery();
    insert->SetSQLText("INSERT INTO TB_IMOVEL (" + colunas + ") SELECT " + valores +
                       " FROM TB_IMOVEL WHERE ID = :MODELO");
    for (int i = 1; i < n; ++i) {
        insert->Params().ParamByName("QUADRA").SetValue(TValue(i / 100 + 1));
        insert->Params().ParamByName("LOTE").SetValue(TValue(i % 100 + 1));
        insert->Params().ParamByName("MODELO").SetValue(TValue(modelo));
        insert->ExecSQL();
    }
    transacao->Commit();
}

// A batch over the first n properties.
int NovoLote(int n) {
    using Zuv::Iptu::Testing::TIptuAmbiente;
    return Zuv::Iptu::TFuncoesCalculoIPTU::IncluirNovoLote(
        "BENCH", TIptuAmbiente::Exercicio2024(), Platform::Rtl::EncodeDate(2024, 3, 10), nullptr, nullptr,
        nullptr, 1, 1, 1, 1, 1, 1, 1, (n + 99) / 100, 9999, 9999);
}

// The bytes the heap has handed out and not taken back.
long HeapKb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

struct RMedida {
    double Segundos = 0;
    long PicoRssKb = 0;  // above the resident memory before the run
    long PicoHeapKb = 0; // above the heap in use before the run
};

// Runs the work while a sampler notes the peak resident memory and heap.
template <class F> RMedida Medir(F&& AWork) {
    std::atomic<bool> medindo{true};
    const long baseRss = RssKb(), baseHeap = HeapKb();
    std::atomic<long> picoRss{baseRss}, picoHeap{baseHeap};
    std::thread amostras([&] {
        while (medindo) {
            picoHeap = std::max<long>(picoHeap, HeapKb());
            picoRss = std::max<long>(picoRss, RssKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto t0 = TClock::now();
    AWork();
    const auto t1 = TClock::now();
    medindo = false;
    amostras.join();
    return {Seconds(t0, t1), picoRss - baseRss, picoHeap - baseHeap};
}

bool GDecimos = false;               // --tenths
std::vector<std::string> GErros;     // the last run's first error messages, for a batch that failed
std::shared_ptr<IDBConnection> GMon; // --counts: the connection that reads the engine's counters

using TContadores = std::vector<std::pair<std::string, long long>>;

// The engine's counters of the whole database (pages and records), read in a transaction of their own (the
// monitoring tables are a snapshot per transaction); empty without --counts.
TContadores Contadores() {
    TContadores r;
    if (!GMon)
        return r;
    auto tx = GMon->BeginTransaction();
    auto q = GMon->CreateQuery();
    q->SetSQLText(
        "SELECT I.MON$PAGE_READS, I.MON$PAGE_WRITES, I.MON$PAGE_FETCHES, I.MON$PAGE_MARKS, "
        "R.MON$RECORD_SEQ_READS, R.MON$RECORD_IDX_READS, R.MON$RECORD_INSERTS, R.MON$RECORD_UPDATES, "
        "R.MON$RECORD_BACKOUTS, R.MON$RECORD_PURGES, R.MON$RECORD_EXPUNGES, R.MON$RECORD_LOCKS, "
        "R.MON$RECORD_WAITS, R.MON$RECORD_CONFLICTS, R.MON$RECORD_DELETES "
        "FROM MON$DATABASE D JOIN MON$IO_STATS I ON I.MON$STAT_ID = D.MON$STAT_ID "
        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = D.MON$STAT_ID");
    q->Open();
    const char* nomes[] = {"page reads", "page writes", "fetches", "marks",     "seq reads",
                           "idx reads",  "inserts",     "updates", "backouts",  "purges",
                           "expunges",   "locks",       "waits",   "conflicts", "deletes"};
    for (int i = 0; i < q->Fields().Count(); ++i)
        r.emplace_back(nomes[i], q->Fields()[i].Value().AsInt64());
    q->Close();
    tx->Commit();
    return r;
}

void MostrarContadores(const char* ANome, int n, const TContadores& a, const TContadores& b) {
    if (a.empty())
        return;
    std::printf("  %s per property:", ANome);
    for (std::size_t i = 0; i < a.size(); ++i)
        std::printf(" %s %.2f;", a[i].first.c_str(), static_cast<double>(b[i].second - a[i].second) / n);
    std::printf("\n");
}

// Per thread of the process, its processor time and its time waiting for a processor (ns), from the
// scheduler.
struct RTempos {
    long long Cpu = 0, Fila = 0;
};
std::map<int, RTempos> TemposDasThreads() {
    std::map<int, RTempos> r;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream f(t.path() / "schedstat");
        RTempos v;
        if (f >> v.Cpu >> v.Fila)
            r[std::atoi(t.path().filename().c_str())] = v;
    }
    return r;
}

RMedida Thread(std::shared_ptr<Zuv::Iptu::TThreadIPTU> AThread, const char* ANome = "") {
    return Medir([&] {
        Zuv::Iptu::Testing::TExecucao execucao;
        execucao.SemRegistro();
        Zuv::Iptu::Testing::TExecucao::TAcao acao;
        struct RMarco {
            int Pos;
            TClock::time_point T;
            std::map<int, RTempos> Threads;
        };
        std::vector<RMarco> marcos;
        const auto antes = GDecimos ? TemposDasThreads() : std::map<int, RTempos>();
        GErros.clear();
        if (GDecimos)
            // Noted as the main thread takes each tenth's position notification, delivered as the windows
            // take them.
            execucao.Entrega(Zuv::Iptu::TEntregaNotificacao::EmOrdem);
        acao = [&](const Zuv::Iptu::Testing::RNotificacao& n, Zuv::Iptu::TThreadIPTU&) {
            using Zuv::Iptu::TProcessadorTipoMensagem;
            if ((n.Tipo == static_cast<int>(TProcessadorTipoMensagem::pmErroParametro) ||
                 n.Tipo == static_cast<int>(TProcessadorTipoMensagem::pmErroLancamento)) &&
                GErros.size() < 5)
                GErros.push_back(std::to_string(n.Posicao) + ": " + n.Mensagem);
            if (GDecimos && n.Tipo == static_cast<int>(TProcessadorTipoMensagem::pmProcessandoLancamento) &&
                n.Posicao > 0 && n.Total >= 10 && (n.Posicao == 1 || n.Posicao % (n.Total / 10) == 0))
                marcos.push_back({n.Posicao, TClock::now(), TemposDasThreads()});
        };
        execucao.Executar(std::move(AThread), acao);
        if (execucao.Erro())
            std::rethrow_exception(execucao.Erro());
        if (marcos.size() < 2)
            return;
        // The run's thread is the one started with it that took the most processor time.
        int tid = 0;
        long long maior = -1;
        for (const auto& [t, v] : marcos.back().Threads)
            if (!antes.count(t) && marcos.front().Threads.count(t) &&
                v.Cpu - marcos.front().Threads.at(t).Cpu > maior) {
                maior = v.Cpu - marcos.front().Threads.at(t).Cpu;
                tid = t;
            }
        long long cpuTodas0 = 0;
        for (std::size_t k = 0; k < marcos.size(); ++k) {
            long long cpuTodas = 0;
            for (const auto& [t, v] : marcos[k].Threads)
                cpuTodas += v.Cpu;
            if (k > 0 && marcos[k - 1].Threads.count(tid) && marcos[k].Threads.count(tid)) {
                const double n = marcos[k].Pos - marcos[k - 1].Pos;
                const double parede = 1e6 * Seconds(marcos[k - 1].T, marcos[k].T) / n;
                const double cpu =
                    1e-3 * (marcos[k].Threads.at(tid).Cpu - marcos[k - 1].Threads.at(tid).Cpu) / n;
                const double fila =
                    1e-3 * (marcos[k].Threads.at(tid).Fila - marcos[k - 1].Threads.at(tid).Fila) / n;
                std::printf(
                    "  %s %7d..%7d, us/property: wall %4.0f; its thread: processor %4.0f, waiting for one "
                    "%4.0f, asleep %4.0f; the whole process's processor %4.0f\n",
                    ANome, marcos[k - 1].Pos, marcos[k].Pos, parede, cpu, fila, parede - cpu - fila,
                    1e-3 * (cpuTodas - cpuTodas0) / n);
            }
            cpuTodas0 = cpuTodas;
        }
    });
}

int Contar(IDBConnection& c, int lote, const char* status) {
    return Sql::Inteiro(c, "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L AND STATUS = :S",
                        {{"L", TValue(lote)}, {"S", TValue(status)}});
}

// ---- the bare baseline ----

// One statement prepared once, run again with new values.
struct TComando {
    std::unique_ptr<IDBQuery> Q;
    TComando(IDBConnection& c, const std::string& sql) : Q(c.CreateQuery()) { Q->SetSQLText(sql); }
    TComando& operator()(int i, const TValue& v) {
        Q->Params()[i].SetValue(v);
        return *this;
    }
    // Reads the one row into AValores (every column, as the mapper would take it in).
    bool Ler(std::vector<TValue>& AValores) {
        Q->Open();
        const bool achou = !Q->Eof();
        if (achou) {
            auto& campos = Q->Fields();
            AValores.resize(static_cast<std::size_t>(campos.Count()));
            for (int i = 0; i < campos.Count(); ++i)
                AValores[static_cast<std::size_t>(i)] = campos[i].Value();
        }
        Q->Close();
        return achou;
    }
    std::int64_t Executar() {
        Q->ExecSQL();
        return Q->RowsAffected();
    }
};

std::string Lista(const std::vector<std::string>& ACols, const char* ASep, const char* AFmt) {
    std::string s;
    for (const auto& c : ACols) {
        char buf[128];
        std::snprintf(buf, sizeof buf, AFmt, c.c_str(), c.c_str());
        s += (s.empty() ? "" : ASep) + std::string(buf);
    }
    return s;
}

// The ids of the run, in pages of keys, as the threads read them.
std::vector<int> Ids(IDBConnection& c, int lote, bool somenteProcessados) {
    const std::string sql =
        std::string("SELECT FIRST 1000 ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :ID") +
        (somenteProcessados ? " AND STATUS = 'P'" : "") +
        " AND ID_LANCAMENTO > :ULTIMO ORDER BY ID_LANCAMENTO";
    std::vector<int> ids;
    for (std::size_t lidos = 1000; lidos == 1000;) {
        const auto valores =
            Sql::Coluna(c, sql, {{"ID", TValue(lote)}, {"ULTIMO", TValue(ids.empty() ? 0 : ids.back())}});
        lidos = valores.size();
        for (const TValue& v : valores)
            ids.push_back(v.AsInteger());
    }
    return ids;
}

class TBare {
public:
    // The values to write are those our thread stored for the first assessment of its batch (every property
    // is the same house), read once.
    TBare(std::shared_ptr<IDBConnection> c, int loteModelo) : FC(std::move(c)) {
        auto& c0 = *FC;
        for (const auto& col : Zuv::Migrations::Testing::Columns(c0, "TB_IPTU_LANCAMENTOS"))
            FColunasLancamento.push_back(col);
        for (const auto& col : FColunasLancamento)
            if (col != "ID_LANCAMENTO" && col != "ID_LOTE" && col != "ID_CONTRIBUINTE" && col != "ID_IMOVEL")
                FEscritas.push_back(col);
        const int modelo =
            Sql::Inteiro(c0, "SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L",
                         {{"L", TValue(loteModelo)}});
        TComando q(c0, "SELECT " + Lista(FEscritas, ", ", "%s") +
                           " FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID");
        q(0, TValue(modelo)).Ler(FValoresProcessados);
        FColunasImovel = Zuv::Migrations::Testing::Columns(c0, "TB_IMOVEL");
        FModelo = modelo;
        FLoteModelo = loteModelo;
    }

    int LoteModelo() const { return FLoteModelo; }

    // The slips of a batch.
    int Dams(int lote) {
        return Sql::Inteiro(*FC,
                            "SELECT COUNT(*) FROM TB_DAM D JOIN TB_IPTU_LANCAMENTOS L ON L.ID_LANCAMENTO = "
                            "D.ID_DOCUMENTO WHERE L.ID_LOTE = :L",
                            {{"L", TValue(lote)}});
    }

    // The slips our thread wrote for the same assessment, once it has issued it.
    void LerDams() {
        auto& c0 = *FC;
        for (const auto& col : Zuv::Migrations::Testing::Columns(c0, "TB_DAM"))
            if (col != "ID_DAM" && col != "ID_DOCUMENTO")
                FColunasDam.push_back(col);
        auto dams = c0.CreateQuery();
        dams->SetSQLText("SELECT " + Lista(FColunasDam, ", ", "%s") +
                         " FROM TB_DAM WHERE ID_DOCUMENTO = :ID ORDER BY PARCELA_NUM");
        dams->Params()[0].SetValue(TValue(FModelo));
        for (dams->Open(); !dams->Eof(); dams->Next()) {
            std::vector<TValue> linha;
            for (int i = 0; i < dams->Fields().Count(); ++i)
                linha.push_back(dams->Fields()[i].Value());
            FDams.push_back(std::move(linha));
        }
    }

    // Per assessment: its row read by key; in its transaction, the status check that holds the row, the
    // property read by key, its web access code written, the assessment's computed columns written; commit.
    void Processar(int lote) {
        auto& c = *FC;
        TComando lancamento(c, "SELECT " + Lista(FColunasLancamento, ", ", "%s") +
                                   " FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID");
        TComando reservar(c, "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = STATUS WHERE ID_LANCAMENTO = :ID AND "
                             "STATUS = :STATUS");
        TComando imovel(c, "SELECT " + Lista(FColunasImovel, ", ", "%s") + " FROM TB_IMOVEL WHERE ID = :ID");
        TComando senha(c, "UPDATE TB_IMOVEL SET SENHA_WEB = :SENHA WHERE CODIGO = :CODIGO");
        TComando gravar(c, "UPDATE TB_IPTU_LANCAMENTOS SET " + Lista(FEscritas, ", ", "%s = :%s") +
                               " WHERE ID_LANCAMENTO = :ID_LANCAMENTO");
        const std::size_t colImovel = Indice(FColunasLancamento, "ID_IMOVEL");
        const std::size_t colStatus = Indice(FColunasLancamento, "STATUS");
        const std::size_t colCodigo = Indice(FColunasImovel, "CODIGO");
        std::vector<TValue> l, i;
        for (int id : Ids(c, lote, false)) {
            if (!lancamento(0, TValue(id)).Ler(l))
                continue;
            auto tx = c.BeginTransaction();
            if (reservar(0, TValue(id))(1, l[colStatus]).Executar() != 1) {
                tx->Rollback();
                continue;
            }
            imovel(0, l[colImovel]).Ler(i);
            senha(0, TValue("0123456789"))(1, i[colCodigo]).Executar();
            for (std::size_t k = 0; k < FValoresProcessados.size(); ++k)
                gravar(static_cast<int>(k), FValoresProcessados[k]);
            gravar(static_cast<int>(FValoresProcessados.size()), TValue(id)).Executar();
            tx->Commit();
        }
        Zuv::Iptu::TFuncoesCalculoIPTU::ExecuteProcedureIptuLoteProcessa(lote);
    }

    // Per processed assessment: its row read by key; in its transaction, the status check, the property (for
    // its code) read by key, then per slip its key from the sequence and the row with its lines and codes;
    // the server's time and the assessment's status written; commit.
    void Emitir(int lote) {
        auto& c = *FC;
        TComando lancamento(c, "SELECT " + Lista(FColunasLancamento, ", ", "%s") +
                                   " FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID");
        TComando reservar(c, "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = STATUS WHERE ID_LANCAMENTO = :ID AND "
                             "STATUS = 'P'");
        TComando imovel(c, "SELECT " + Lista(FColunasImovel, ", ", "%s") + " FROM TB_IMOVEL WHERE ID = :ID");
        TComando chave(c, "SELECT GEN_ID(TB_DAM_PK, 1) FROM RDB$DATABASE");
        TComando dam(c, "INSERT INTO TB_DAM (ID_DAM, ID_DOCUMENTO, " + Lista(FColunasDam, ", ", "%s") +
                            ") VALUES (:ID_DAM, :ID_DOCUMENTO, " + Lista(FColunasDam, ", ", ":%s") + ")");
        TComando agora(c, "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE");
        TComando emitido(
            c, "UPDATE TB_IPTU_LANCAMENTOS SET QTD_PARCELAS = :QTD, STATUS = 'E', STATUS_DATAHORA = :DH, "
               "STATUS_USUARIO = :USUARIO, STATUS_MOTIVO = NULL WHERE ID_LANCAMENTO = :ID");
        const std::size_t colImovel = Indice(FColunasLancamento, "ID_IMOVEL");
        const std::size_t colQtd = Indice(FColunasLancamento, "QTD_PARCELAS");
        std::vector<TValue> l, i, k, h;
        for (int id : Ids(c, lote, true)) {
            if (!lancamento(0, TValue(id)).Ler(l))
                continue;
            auto tx = c.BeginTransaction();
            if (reservar(0, TValue(id)).Executar() != 1) {
                tx->Rollback();
                continue;
            }
            imovel(0, l[colImovel]).Ler(i);
            for (const auto& linha : FDams) {
                chave.Ler(k);
                dam(0, k[0])(1, TValue(id));
                for (std::size_t j = 0; j < linha.size(); ++j)
                    dam(static_cast<int>(j + 2), linha[j]);
                dam.Executar();
            }
            agora.Ler(h);
            emitido(0, l[colQtd])(1, h[0])(2, TValue("teste"))(3, TValue(id)).Executar();
            tx->Commit();
        }
        Zuv::Iptu::TFuncoesCalculoIPTU::ExecuteProcedureIptuLoteProcessa(lote);
    }

private:
    static std::size_t Indice(const std::vector<std::string>& cols, const char* nome) {
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i] == nome)
                return i;
        std::fprintf(stderr, "no column %s\n", nome);
        std::exit(1);
    }

    std::shared_ptr<IDBConnection> FC;
    std::vector<std::string> FColunasLancamento, FEscritas, FColunasDam, FColunasImovel;
    int FModelo = 0, FLoteModelo = 0;
    std::vector<TValue> FValoresProcessados;
    std::vector<std::vector<TValue>> FDams;
};

} // namespace

int main(int argc, char** argv) {
    bool grande = false, bare = true, contar = false;
    int rodadas = 2;
    std::vector<int> tamanhos;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0)
            grande = true;
        else if (std::strcmp(argv[i], "--counts") == 0)
            contar = true;
        else if (std::strcmp(argv[i], "--tenths") == 0)
            GDecimos = true;
        else if (std::strcmp(argv[i], "--no-bare") == 0)
            bare = false;
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0 && std::atoi(argv[i] + 9) > 0)
            rodadas = std::atoi(argv[i] + 9);
        else if (std::atoi(argv[i]) > 0)
            tamanhos.push_back(std::atoi(argv[i]));
        else {
            std::fprintf(stderr, "usage: bench_iptu_batch [--large] [--no-bare] [--rounds=N] [--counts] "
                                 "[--tenths] [sizes...]\n");
            return 2;
        }
    }
    if (tamanhos.empty())
        tamanhos = {1000, 10000};
    if (grande)
        tamanhos.push_back(100000);

    Zuv::Iptu::Testing::TIptuAmbiente amb;
    amb.CriarExercicio2024(true);
    auto t0 = TClock::now();
    CriarImoveis(amb, tamanhos.back());
    std::printf("%d properties made in %.1f s\n\n", tamanhos.back(), Seconds(t0, TClock::now()));
    auto conexao = amb.Db().Connect();
    if (contar)
        GMon = amb.Db().Connect();

    std::printf("%8s | %9s %9s %9s %6s | %9s %9s %9s %6s | %s\n", "size", "process s", "ms/prop", "bare s",
                "ratio", "issue s", "ms/prop", "bare s", "ratio", "MiB added, RSS / heap: process, issue");
    for (int n : tamanhos) {
        // Each path runs once per round on batches of its own, the two taking turns going first; the figures
        // are the best round of each (the machine is shared, so a single pass moves with the others' load).
        std::unique_ptr<TBare> b;
        RMedida p{1e9, 0, 0}, e{1e9, 0, 0};
        double bp = 1e9, be = 1e9;
        auto nossos = [&] {
            const int nosso = NovoLote(n);
            auto c0 = Contadores();
            const RMedida rp = Thread(Zuv::Iptu::TProcessadorIPTU::Create(nosso), "process");
            auto c1 = Contadores();
            MostrarContadores("process", n, c0, c1);
            const int processados = Contar(*conexao, nosso, "P");
            const auto errosProcesso = GErros;
            const bool primeiro = !b;
            if (primeiro)
                b = std::make_unique<TBare>(amb.Db().Connect(), nosso);
            c0 = Contadores();
            const RMedida re = Thread(Zuv::Iptu::TEmissorIPTU::Create(nosso), "issue");
            c1 = Contadores();
            MostrarContadores("issue", n, c0, c1);
            const int emitidos = Contar(*conexao, nosso, "E");
            if (processados != n || emitidos != n) {
                std::fprintf(stderr, "batch of %d: %d processed, %d issued\n", n, processados, emitidos);
                for (const auto& erro : errosProcesso)
                    std::fprintf(stderr, "  processing: %s\n", erro.c_str());
                for (const auto& erro : GErros)
                    std::fprintf(stderr, "  issuing: %s\n", erro.c_str());
                std::exit(1);
            }
            if (primeiro)
                b->LerDams();
            p = {std::min(p.Segundos, rp.Segundos), std::max(p.PicoRssKb, rp.PicoRssKb),
                 std::max(p.PicoHeapKb, rp.PicoHeapKb)};
            e = {std::min(e.Segundos, re.Segundos), std::max(e.PicoRssKb, re.PicoRssKb),
                 std::max(e.PicoHeapKb, re.PicoHeapKb)};
        };
        auto bares = [&] {
            const int base = NovoLote(n);
            auto c0 = Contadores();
            bp = std::min(bp, Medir([&] { b->Processar(base); }).Segundos);
            auto c1 = Contadores();
            MostrarContadores("bare process", n, c0, c1);
            if (Contar(*conexao, base, "P") != n) {
                std::fprintf(stderr, "bare batch of %d not processed whole\n", n);
                std::exit(1);
            }
            c0 = Contadores();
            be = std::min(be, Medir([&] { b->Emitir(base); }).Segundos);
            c1 = Contadores();
            MostrarContadores("bare issue", n, c0, c1);
            if (Contar(*conexao, base, "E") != n || b->Dams(base) != b->Dams(b->LoteModelo())) {
                std::fprintf(stderr, "bare batch of %d not issued as ours\n", n);
                std::exit(1);
            }
        };
        for (int r = 0; r < rodadas; ++r) {
            if (!bare) {
                nossos();
            } else if (r % 2 == 0) {
                nossos();
                bares();
            } else {
                bares();
                nossos();
            }
        }
        std::printf(
            "%8d | %9.2f %9.3f %9.2f %6.2f | %9.2f %9.3f %9.2f %6.2f | %5.1f / %4.1f, %5.1f / %4.1f\n", n,
            p.Segundos, 1000 * p.Segundos / n, bare ? bp : 0.0, bare ? bp / p.Segundos : 0.0, e.Segundos,
            1000 * e.Segundos / n, bare ? be : 0.0, bare ? be / e.Segundos : 0.0, p.PicoRssKb / 1024.0,
            p.PicoHeapKb / 1024.0, e.PicoRssKb / 1024.0, e.PicoHeapKb / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
