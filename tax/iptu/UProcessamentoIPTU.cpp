// The IPTU processing and issuing threads.
#include "UProcessamentoIPTU.h"
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include "DataService.Imovel.h"
#include "DataService.Iptu.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Format.h"
#include "UFormulaIPTU.h"
#include "tax/dam/UFuncoes.h"
#include "UFuncoesImovel.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"
#include "Zuv.Iptu.Shell.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Iptu {

using namespace Zuv::Model;
using Platform::Orm::Linq;
using Platform::Orm::TObjectRef;
using Platform::Rtl::TRoundingMode;
using Platform::Rtl::TValue;
using Vantrel::Core::EBusinessException;
using M = TProcessadorTipoMensagem;

namespace {

// Calculates or issues the assessments of an IPTU batch on a worker thread. Iniciar registers the
// object in GRodando and starts it; Execute runs the work, waits for the notifications, frees the
// resources and queues Terminou, which signals the end and releases the object. ProcessarLote and
// EmitirLote both load and validate parameters, then take one assessment per transaction and test
// FProcessando in between. The first stores formula results and a status; the second turns
// assessments in status P into payment slips. Notifications go through NotificationInterceptor,
// either queued in order by TCanal or with the thread waiting on each.
TDecimal Ou0(const Nullable<TDecimal>& AValor) {
    return AValor.HasValue() ? AValor.Value() : TDecimal(0);
}

std::string Mensagem(const std::exception& e) {
    return TIptuShell::MensagemErro(e);
}

// The threads that run, kept until their run-ended signal was delivered on the main thread.
std::mutex GRodandoLock;
// Each entry keeps a running object alive even if its creator lets go of it. Entries are added by
// Iniciar and removed by Liberar or by a later Iniciar, under GRodandoLock.
std::vector<std::shared_ptr<TThreadIPTU>> GRodando;

} // namespace

// ---- amounts ----

TDecimal TValoresIPTU::Arredondar(const TDecimal& AValor) {
    // A half cent goes to the even digit: 10.125 becomes 10.12 and 10.135 becomes 10.14. DeReal
    // rounds halves away from zero, so the two are not interchangeable.
    return AValor.Round(2, TRoundingMode::HalfEven);
}

TDecimal TValoresIPTU::Truncar(const TDecimal& AValor) {
    return AValor.Trunc(2);
}

// A formula result meant as 1.005 is held in binary as slightly less, and rounding that directly
// to cents would give 1.00. Going through eight digits restores 1.00500000, which then rounds to
// 1.01.
TDecimal TValoresIPTU::DeReal(double AValor) {
    // Eight digits hold the decimal a formula's arithmetic stands for (203.9944 and not 203.99439999...); the
    // value then goes to a two-decimal column, in cents as the database stores it (half away from zero).
    return TDecimal::FromDouble(AValor, 8).Round(2, TRoundingMode::HalfAwayFromZero);
}

TDecimal TValoresIPTU::IptuComMinimo(const TDecimal& AOriginal, const TDecimal& AMinimo) {
    // The minimum replaces the amount only when it is strictly greater, and it is cut to cents,
    // not rounded: an original of 30.00 with a minimum of 45.678 gives 45.67.
    return AMinimo > AOriginal ? Truncar(AMinimo) : AOriginal;
}

TDecimal TValoresIPTU::Total(const TDecimal& AIptu, const TDecimal& ATcl, const TDecimal& ATcc,
                             const TDecimal& ATip, const TDecimal& ATlp, const TDecimal& AVvi,
                             bool AIsentoIptu, bool AIsentoTsu) {
    const TDecimal taxas = ATcl + ATcc + ATip + ATlp;
    // This test has to come first, or a fully exempt property would be answered with its fees by
    // the next one. With IPTU 300 and fees of 55 the result is 355 without exemptions, 55 when
    // exempt from IPTU and 300 when exempt from the fees. An IPTU of zero with a positive VVI
    // makes the whole total 0, fees included.
    if ((AIsentoIptu && AIsentoTsu) || (AIptu.IsZero() && AVvi.Sign() > 0))
        return TDecimal(0);
    if (AIsentoIptu)
        return taxas;
    if (AIsentoTsu)
        return AIptu;
    return AIptu + taxas;
}

// An amount of 100.00 in 3 installments with a discount of 10 gives a single quota of 90.00, a
// first installment of 33.34 and others of 33.33. The discount applies to the single quota only.
// With n at 0 just the single quota is worked out, and the test on n also keeps the division from
// a zero divisor.
TValoresIPTU::RCotas TValoresIPTU::Cotas(const TDecimal& AValor, int n, const TDecimal& ADesconto) {
    RCotas cotas;
    cotas.Unica =
        Arredondar(AValor * (TDecimal(100) - ADesconto).Divide(TDecimal(100), 10, TRoundingMode::HalfEven));
    if (n > 0) {
        // Cut on the cents as integers, so no binary or intermediate rounding moves the last cent.
        const TDecimal centavos = AValor.Rescale(2, TRoundingMode::HalfEven);
        cotas.Parcela = TDecimal::FromUnscaled(centavos.Mantissa() / n, 2);
        // The first installment takes what the equal ones leave, so the parts add up to the
        // amount: 10000 cents divided by 3 is 3333, and 100.00 - 2 * 33.33 is 33.34.
        cotas.Primeira = Arredondar(AValor - cotas.Parcela * TDecimal(n - 1));
    }
    return cotas;
}

// ---- the shared part ----

// Notifications sent in order and run on the main thread while the thread goes on. One call to run them is
// posted at a time; it runs those pending when it starts, and those sent meanwhile get a call of their own,
// so that the main loop handles what else it has in between (a click on the cancel button). The thread waits
// for them only where a run must see a Cancelar made in one.
struct TThreadIPTU::TCanal {
    // The arguments of one call to the receiver, held until the main thread gets to them.
    // Lancamento is a copy made by NotificationInterceptor, not the object the thread is working
    // on.
    struct RNotificacao {
        TProcessadorTipoMensagem Tipo;
        int Posicao;
        std::string Mensagem;
        std::shared_ptr<TIptuLancamento> Lancamento;
        int Total;
    };

    explicit TCanal(TProcIPTUNotify ANotify) : Notify(std::move(ANotify)) {}

    // With ALogo false the notification waits for the next one sent with it, or for a wait of the thread: an
    // assessment's outcome goes with the next one's position, one call on the main thread for both.
    static void Enviar(const std::shared_ptr<TCanal>& ACanal, RNotificacao ANotificacao, bool ALogo) {
        bool postar;
        {
            std::lock_guard lock(ACanal->Lock);
            ACanal->Pendentes.push_back(std::move(ANotificacao));
            ++ACanal->Enviadas;
            // The short circuit leaves Postado alone for a notification that may wait. Otherwise
            // the exchange marks a call as posted and tells whether one already was, so two calls
            // are never posted for the same pending list.
            postar = ALogo && !std::exchange(ACanal->Postado, true);
        }
        // Posted after the lock is released: without a main loop Entregar runs inside this call
        // and takes the same mutex, which is not recursive.
        if (postar)
            Postar(ACanal);
    }

    // Without a main loop the call runs here at once.
    static void Postar(const std::shared_ptr<TCanal>& ACanal) {
        // The queued call holds the channel by shared pointer, so the channel outlives the thread
        // object or a change of receiver until the call has run.
        Platform::Rtl::TThread::Queue([ACanal] { Entregar(ACanal); });
    }

    // On the main thread, or at once on the thread without a main loop.
    static void Entregar(const std::shared_ptr<TCanal>& ACanal) {
        auto& c = *ACanal;
        // True when there is no main loop to post a further call to; the pending notifications are
        // then all worked off in this loop. Otherwise each call delivers one lot and posts another
        // for what arrived meanwhile.
        const bool emLaco =
            !Platform::Rtl::TThread::IsMainThread() || !Platform::Rtl::TMainThreadDispatcher::Installed();
        std::vector<RNotificacao> itens;
        for (;;) {
            {
                std::lock_guard lock(c.Lock);
                // The list is taken over under the lock and the receiver is called without it, so
                // the thread can keep sending while a notification runs.
                itens.swap(c.Pendentes);
            }
            for (const auto& n : itens) {
                try {
                    c.Notify(n.Tipo, n.Posicao, n.Mensagem, n.Lancamento, n.Total);
                } catch (...) {
                    // One failing notification does not hold back those after it. The first error
                    // is kept for Aguardar, which raises it on the worker thread; later ones are
                    // dropped.
                    std::lock_guard lock(c.Lock);
                    if (!c.Erro)
                        c.Erro = std::current_exception();
                }
            }
            {
                std::lock_guard lock(c.Lock);
                // Failed notifications count as delivered too, or a waiting thread would never
                // wake. Postado is cleared under the same lock that finds the list empty, so a
                // notification sent right afterwards sees false and posts its own call.
                c.Entregues += itens.size();
                c.Chegaram.notify_all();
                if (c.Pendentes.empty()) {
                    c.Postado = false;
                    return;
                }
            }
            itens.clear();
            if (!emLaco) {
                // Postado stays true here, because the newly posted call takes over from this one
                // and Enviar must not post a second.
                Platform::Rtl::TMainThreadDispatcher::Post([ACanal] { Entregar(ACanal); });
                return;
            }
        }
    }

    std::uint64_t EnviadasAteAgora() {
        std::lock_guard lock(Lock);
        return Enviadas;
    }

    // Returns once the first AAte notifications have run; raises the error of one that failed meanwhile.
    static void Aguardar(const std::shared_ptr<TCanal>& ACanal, std::uint64_t AAte) {
        auto& c = *ACanal;
        std::exception_ptr erro;
        {
            std::unique_lock lock(c.Lock);
            // Notifications sent with ALogo false may be pending with no call on its way, and
            // waiting for them would never end, so one is posted here. The lock is given up
            // meanwhile because Entregar may run inside Postar.
            if (c.Entregues < std::min(AAte, c.Enviadas) && !c.Postado) {
                c.Postado = true;
                lock.unlock();
                Postar(ACanal);
                lock.lock();
            }
            // AAte is capped by the number sent, so UINT64_MAX means everything sent so far. With
            // 7 sent, 5 delivered and AAte 6, the wait ends once Entregues reaches 6 or more, as
            // it grows by whole lots.
            c.Chegaram.wait(lock, [&] { return c.Entregues >= std::min(AAte, c.Enviadas); });
            // Taken out of the channel as it is read, so one failure is raised once and not again
            // at the next wait.
            erro = std::exchange(c.Erro, nullptr);
        }
        if (erro)
            std::rethrow_exception(erro);
    }

    // Fixed for the life of the channel: after setNotifyProc sets another receiver, what was sent
    // through this channel still reaches the old one.
    const TProcIPTUNotify Notify;
    // Guards Pendentes, the two counters, Postado and Erro. It is never held while the receiver
    // runs.
    std::mutex Lock;
    std::condition_variable Chegaram;
    std::vector<RNotificacao> Pendentes;
    // Both counters only grow, and their difference is the number of notifications that have not
    // finished running. FMarcoNotificacoes is a value of Enviadas remembered for a later wait.
    std::uint64_t Enviadas = 0, Entregues = 0;
    bool Postado = false; // a call to run them is posted and has not finished
    std::exception_ptr Erro;
};

// The user is read while the object is being built, on the creating thread, and the run stamps
// that name on the assessments it changes.
TThreadIPTU::TThreadIPTU(int id_lote, int id_lancamento)
    : FIdLote(id_lote), FIdLancamento(id_lancamento), FUsuario(TIptuShell::UsuarioLogado()) {}

TThreadIPTU::~TThreadIPTU() {
    Cancelar();
    if (ThreadID() != std::this_thread::get_id())
        WaitFor();
}

// A channel exists only for delivery in order with a receiver set; without one
// NotificationInterceptor uses Synchronize. Call this before Iniciar, since the running thread
// reads both members without a lock.
void TThreadIPTU::setNotifyProc(TProcIPTUNotify ProcIPTUNotify, TEntregaNotificacao AEntrega) {
    FCanal = AEntrega == TEntregaNotificacao::EmOrdem && ProcIPTUNotify
                 ? std::make_shared<TCanal>(ProcIPTUNotify)
                 : nullptr;
    FProcIPTUNotify = std::move(ProcIPTUNotify);
}

void TThreadIPTU::AguardarNotificacoes() {
    if (FCanal)
        TCanal::Aguardar(FCanal, UINT64_MAX);
}

// Waits only up to the last numbered position and not for the outcome sent after it, so the worker
// can run about one assessment ahead of the display.
void TThreadIPTU::AguardarPosicaoAnterior() {
    if (FCanal)
        TCanal::Aguardar(FCanal, FMarcoNotificacoes);
}

void TThreadIPTU::setTerminoProc(TProcIPTUTermino ProcTermino) {
    FProcTermino = std::move(ProcTermino);
}

void TThreadIPTU::Cancelar() {
    // Only lowers the flag. The loops test it between assessments, so the one being worked on is
    // still finished and committed or rolled back as a whole.
    FProcessando = false;
}

void TThreadIPTU::Iniciar() {
    // Declared outside the locked block so that finished runs are destroyed when the method
    // returns, after GRodandoLock has been released; their destructors wait for their threads.
    std::vector<std::shared_ptr<TThreadIPTU>> terminados;
    {
        std::lock_guard lock(GRodandoLock);
        // Runs whose signal ran on their own thread (no main loop) are released here.
        for (auto it = GRodando.begin(); it != GRodando.end();)
            if ((*it)->Finished()) {
                terminados.push_back(std::move(*it));
                it = GRodando.erase(it);
            } else {
                ++it;
            }
        // Registered before Start, so that even a very short run finds its entry when Terminou
        // calls Liberar.
        GRodando.push_back(shared_from_this());
    }
    Start();
}

void TThreadIPTU::Liberar() {
    // Never on the thread itself: it could not wait for its own end.
    if (std::this_thread::get_id() == ThreadID())
        return;
    // Declared before the lock guard and therefore destroyed after it: if this was the last
    // reference, the object's destructor runs with GRodandoLock already free.
    std::shared_ptr<TThreadIPTU> self;
    std::lock_guard lock(GRodandoLock);
    for (auto it = GRodando.begin(); it != GRodando.end(); ++it)
        if (it->get() == this) {
            self = std::move(*it);
            GRodando.erase(it);
            break;
        }
}

// Each stage has its own try block, so a failure in one still lets the resources be freed and the
// end signal be sent. The error of the earliest stage is the one handed on.
void TThreadIPTU::Execute() {
    std::exception_ptr erro;
    try {
        Executar();
    } catch (...) {
        erro = std::current_exception();
    }
    // Every notification has run before the run-ended signal, which comes last.
    try {
        AguardarNotificacoes();
    } catch (...) {
        if (!erro)
            erro = std::current_exception();
    }
    // Freed here, still on the worker thread, because the connection and the formula engine's
    // state belong to the thread that loaded them.
    try {
        LiberarRecursos();
    } catch (...) {
        if (!erro)
            erro = std::current_exception();
    }
    // The error is handed over through the object, which the queued call keeps alive; this thread drops its
    // hold on it here, before the call can read it.
    FErro = std::move(erro);
    auto self = shared_from_this();
    Platform::Rtl::TThread::Queue([self] { self->Terminou(); });
}

void TThreadIPTU::Terminou() {
    // On the main thread the run-ended signal waits for the thread's end: from then on nothing of the thread
    // touches the error it hands over or the object. Without a main loop it runs here, on the thread itself.
    if (std::this_thread::get_id() != ThreadID())
        WaitFor();
    // FErro is null unless an exception got out of a stage. A run that was cancelled, or that
    // stopped at a failed assessment, also ends with null here and is told apart by its
    // pmProcessamentoCancelado notification.
    if (FProcTermino)
        FProcTermino(FErro);
    Liberar();
}

// The reverse of the order in CarregarComum: the query and the DAOs use the connection, so they go
// before it.
void TThreadIPTU::LiberarRecursos() {
    FListaQtdParcelas.reset();
    FQuery.reset();
    FLancamentoDAO.reset();
    FDAO.reset();
    FConnection.reset();
}

void TThreadIPTU::NotificationInterceptor(TProcessadorTipoMensagem tipo, int lancamento_atual,
                                          const std::string& mensagem,
                                          const std::shared_ptr<TIptuLancamento>& lancamento,
                                          int total_lancamentos) {
    // Counting comes before the test for a receiver, because the run depends on it even when
    // nobody listens: a general error during validation stops the run before its first assessment,
    // and an error tied to an assessment gives it the status I.
    if (tipo == M::pmErroParametro)
        ++FContadorErrosGeral;
    if (tipo == M::pmErroLancamento) {
        ++FContadorErrosGeral;
        if (lancamento)
            ++FContadorErrosPorLancamento;
    }
    if (!FProcIPTUNotify)
        return;
    if (FCanal) {
        // The thread goes on changing its assessment, so the receiver gets the values of now.
        // An assessment's outcome (its notices, validation and errors at position 0) goes with what follows.
        const bool resultado =
            lancamento && lancamento_atual == 0 && (tipo == M::pmValidado || tipo == M::pmErroLancamento);
        TCanal::Enviar(FCanal,
                       {tipo, lancamento_atual, mensagem,
                        lancamento ? std::make_shared<TIptuLancamento>(*lancamento) : nullptr,
                        total_lancamentos},
                       !resultado);
        // Only numbered positions move the marker. The general messages sent with position 0, and
        // an assessment's outcome, are left out of what AguardarPosicaoAnterior waits for.
        if (tipo == M::pmProcessandoLancamento && lancamento_atual > 0)
            FMarcoNotificacoes = FCanal->EnviadasAteAgora();
        return;
    }
    auto notify = FProcIPTUNotify;
    // Synchronize returns after the receiver has run, so the arguments can be captured by
    // reference and the assessment needs no copy.
    Platform::Rtl::TThread::Synchronize(
        [&] { notify(tipo, lancamento_atual, mensagem, lancamento, total_lancamentos); });
}

// Has to run on the worker thread, because the connection resolved here is that thread's own. Both
// DAOs share it and so take part in the same transaction, but each has its own object manager. A
// missing batch, company record or exercise record ends the run with an exception.
void TThreadIPTU::CarregarComum() {
    FConnection = Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
    FDAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, FConnection);
    FLancamentoDAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, FConnection);
    FQuery = Vantrel::Persistence::TFireDacQuery::New(FConnection);
    FLote = FDAO->Find(typeid(TIptuLote), TValue(FIdLote)).As<TIptuLote>();
    if (!FLote)
        throw EBusinessException("O lote de IPTU " + std::to_string(FIdLote) + " não está cadastrado.");
    auto parametros = FDAO->CreateCriteria(typeid(TParametro)).Take(1).ListObjects();
    if (parametros.empty())
        throw EBusinessException("Os parâmetros da empresa não estão cadastrados.");
    FParametros = parametros.front().As<TParametro>();
    FParametrosIPTU = FDAO->Find(typeid(TParametroIptu), TValue(FLote->DataExercicio())).As<TParametroIptu>();
    if (!FParametrosIPTU)
        throw EBusinessException("Os parâmetros do exercício " + Sql::DataBR(FLote->DataExercicio()) +
                                 " não estão cadastrados.");
}

std::vector<int> TThreadIPTU::SelecionarLancamentos(bool ASomenteProcessados) {
    // Read in pages of keys, each query closed before the next: a result set keeps every row it has read,
    // which for a whole batch would be the largest thing the run holds.
    constexpr int pagina = 1000;
    const std::string sql = std::string("SELECT FIRST ") + std::to_string(pagina) +
                            " ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS WHERE " +
                            (FIdLancamento != 0 ? "ID_LANCAMENTO = :ID" : "ID_LOTE = :ID") +
                            (ASomenteProcessados ? " AND STATUS = 'P'" : "") +
                            " AND ID_LANCAMENTO > :ULTIMO ORDER BY ID_LANCAMENTO";
    const int id = FIdLancamento != 0 ? FIdLancamento : FIdLote;
    std::vector<int> ids;
    // A full page means there may be more, and the last key read is where the next page starts.
    // For 2500 assessments the pages hold 1000, 1000 and 500 keys, and the short one ends the
    // loop; for exactly 2000 a third, empty page does.
    for (std::size_t lidos = pagina; lidos == pagina;) {
        const auto valores = Sql::Coluna(
            *FConnection, sql, {{"ID", TValue(id)}, {"ULTIMO", TValue(ids.empty() ? 0 : ids.back())}});
        lidos = valores.size();
        for (const TValue& v : valores)
            ids.push_back(v.AsInteger());
    }
    // An empty list for a single assessment can mean that its status does not qualify, which
    // leaves the run with nothing to do. It is an error only if the row does not exist at all.
    if (FIdLancamento != 0 && ids.empty() &&
        !FLancamentoDAO->Exists(typeid(TIptuLancamento), TValue(FIdLancamento)))
        throw EBusinessException("O lançamento de IPTU " + std::to_string(FIdLancamento) +
                                 " não está cadastrado.");
    return ids;
}

// Setting STATUS to itself changes no data but makes the server hold the row until the transaction
// ends. One updated row means the status is still the one given; none means it has changed since
// it was read. It has to be called inside the transaction that then writes the assessment.
bool TThreadIPTU::ReservarLancamento(int AIdLancamento, const std::string& AStatus) {
    return Sql::Executar(*FConnection,
                         "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = STATUS WHERE ID_LANCAMENTO = :ID AND "
                         "STATUS = :STATUS",
                         {{"ID", TValue(AIdLancamento)}, {"STATUS", TValue(AStatus)}}) == 1;
}

void TThreadIPTU::ValidarReceitas() {
    const std::pair<const Nullable<int>& (TParametro::*)() const, const char*> receitas[] = {
        {&TParametro::IdReceitaIptu, "IPTU"}, {&TParametro::IdReceitaTcl, "TCL"},
        {&TParametro::IdReceitaTcc, "TCC"},   {&TParametro::IdReceitaTip, "TIP"},
        {&TParametro::IdReceitaTlp, "TLP"},
    };
    // Every missing revenue is reported, not just the first, so the user can correct them all
    // before the next run.
    for (const auto& [receita, nome] : receitas)
        if (((*FParametros).*receita)().IsNull())
            NotificationInterceptor(
                M::pmErroParametro, 0,
                std::string("Receita de ") + nome + " não definida nos parâmetros da empresa.", nullptr, 0);
}

int TThreadIPTU::QtdParcelas(const TDecimal& AValor) {
    // The bands are read at the first call and kept for the rest of the run, so a rule changed
    // meanwhile has no effect on it.
    if (!FListaQtdParcelas) {
        auto lista = std::make_unique<std::vector<TFaixaParcelas>>();
        for (const auto& o : FDAO->CreateCriteria(typeid(TIptuRegraParcela))
                                 .Add(Linq().Eq("Data", TValue(FParametrosIPTU->DataExercicio())))
                                 .AddOrder("ValorIptuMinimo")
                                 .ListObjects()) {
            auto regra = o.As<TIptuRegraParcela>();
            lista->push_back({regra->ValorIptuMinimo(), regra->ValorIptuMaximo(), regra->QtdParcelas()});
        }
        FListaQtdParcelas = std::move(lista);
    }
    // Both ends count, and the lowest matching band wins because the list is sorted by minimum.
    // With bands 0 to 100 for 1 installment and 100.01 to 500 for 3, an amount of 250 gives 3, and
    // 600 gives 0, which leaves only the single quota.
    for (const auto& faixa : *FListaQtdParcelas)
        if (faixa.Minimo <= AValor && AValor <= faixa.Maximo)
            return faixa.QtdParcelas;
    return 0;
}

std::string TThreadIPTU::FormatarId(int AId) const {
    return Platform::Rtl::FormatFloat("#,0", TDecimal(AId));
}

// Called after each assessment so that the managers do not collect the objects of the whole batch.
// AManter spares types in FLancamentoDAO only; FDAO is emptied each time, while the batch and the
// parameters stay reachable through the run's own members.
void TThreadIPTU::LimparGerenciadores(const std::vector<std::type_index>& AManter) {
    if (AManter.empty())
        FLancamentoDAO->Manager().Clear();
    else
        FLancamentoDAO->Manager().Clear(AManter);
    FDAO->Manager().Clear();
}

// ---- processing ----

std::shared_ptr<TProcessadorIPTU> TProcessadorIPTU::Create(int id_lote, int id_lancamento) {
    // The object must belong to a shared pointer from the start, because Iniciar and Execute call
    // shared_from_this.
    return std::shared_ptr<TProcessadorIPTU>(new TProcessadorIPTU(id_lote, id_lancamento));
}

TProcessadorIPTU::TProcessadorIPTU(int id_lote, int id_lancamento) : TThreadIPTU(id_lote, id_lancamento) {}

// The base destructor does the same, but by then the formulas and the other members of this class
// are gone. The thread must have ended before that, so the wait is repeated here.
TProcessadorIPTU::~TProcessadorIPTU() {
    Cancelar();
    if (ThreadID() != std::this_thread::get_id())
        WaitFor();
}

void TProcessadorIPTU::LiberarRecursos() {
    // The formula engine's state belongs to this thread; the rate bands go before the IPTU formula.
    TFormulaIPTU_IPTU::LiberarAliquotas();
    Formula_VVT.reset();
    Formula_VVE.reset();
    Formula_VVI.reset();
    Formula_IPTU.reset();
    Formula_TCL.reset();
    Formula_TCC.reset();
    Formula_TLP.reset();
    Formula_TIP.reset();
    TFormulaIPTU_VVI::LiberarMemoria();
    TFormulaIPTU_IPTU::LiberarMemoria();
    TFormulaIPTU::LiberarMemoria();
    FImovelService.reset();
    TThreadIPTU::LiberarRecursos();
}

void TProcessadorIPTU::CarregarParametros() {
    CarregarComum();
    FImovelService = std::make_shared<TImovelService>(FDAO);
    const std::pair<std::unique_ptr<TFormulaIPTU>*, const char*> formulas[] = {
        {&Formula_VVT, "vvt"}, {&Formula_VVE, "vve"}, {&Formula_VVI, "vvi"}, {&Formula_IPTU, "iptu"},
        {&Formula_TCL, "tcl"}, {&Formula_TCC, "tcc"}, {&Formula_TLP, "tlp"}, {&Formula_TIP, "tip"},
    };
    // Runs parallel to the table above: entry i of both must name the same formula, as entry 3
    // pairs "iptu" with FormulaIptu. A formula added to one needs its place in the other.
    const std::string* textos[] = {&FParametrosIPTU->FormulaVvt(), &FParametrosIPTU->FormulaVve(),
                                   &FParametrosIPTU->FormulaVvi(), &FParametrosIPTU->FormulaIptu(),
                                   &FParametrosIPTU->FormulaTcl(), &FParametrosIPTU->FormulaTcc(),
                                   &FParametrosIPTU->FormulaTlp(), &FParametrosIPTU->FormulaTip()};
    for (std::size_t i = 0; i < std::size(formulas); ++i) {
        *formulas[i].first = TFormulaIPTU::FormulaFactory(formulas[i].second, FDAO);
        (*formulas[i].first)->setParametros(FParametrosIPTU);
        (*formulas[i].first)->SetFormula(*textos[i]);
    }
    // The cast counts on FormulaFactory giving a TFormulaIPTU_VVE for the name "vve".
    static_cast<TFormulaIPTU_VVE&>(*Formula_VVE).setSubtiposPorItens(true);
    // The ids arrive as text, and stoi throws on text that does not start with a number, which
    // ends the run before any assessment is touched. ProcessarLancamento compares the property's
    // factors with these ids.
    FIdItemIsentoIptu = std::stoi(FImovelService->GetIdItem("FT_ISE_IPTU", 1));
    FIdItemIsentoTsu = std::stoi(FImovelService->GetIdItem("FT_ISE_TSU", 1));
    FIdItemOcupacao = std::stoi(FImovelService->GetIdItem("FT_OCU", 1));
}

void TProcessadorIPTU::ValidarParametros() {
    ValidarReceitas();
    // Checked here because processing later takes the minimum with Value() for each assessment,
    // without testing for null.
    if (FParametrosIPTU->ValorMinimoIptu().IsNull())
        NotificationInterceptor(M::pmErroParametro, 0,
                                "Valor mínimo do IPTU não definido nos parâmetros do exercício.", nullptr, 0);
    const std::pair<TFormulaIPTU*, const char*> formulas[] = {
        {Formula_VVT.get(), "VVT"},   {Formula_VVE.get(), "VVE"}, {Formula_VVI.get(), "VVI"},
        {Formula_IPTU.get(), "IPTU"}, {Formula_TCL.get(), "TCL"}, {Formula_TCC.get(), "TCC"},
        {Formula_TIP.get(), "TIP"},   {Formula_TLP.get(), "TLP"},
    };
    for (const auto& [formula, nome] : formulas)
        if (!formula->Validar())
            NotificationInterceptor(M::pmErroParametro, 0,
                                    std::string("Fórmula de ") + nome + " inválida: " + formula->ErrorMsg(),
                                    nullptr, 0);
}

void TProcessadorIPTU::ProcessarLote() {
    CarregarParametros();
    FProcessando = true;
    FDataHora = Vantrel::Persistence::TPersistenceUtils::getDataHora(*FQuery);
    NotificationInterceptor(M::pmProcessandoLancamento, 0, "Carregando lançamentos...", nullptr, 0);
    const std::vector<int> ids = SelecionarLancamentos(false);
    const int total = static_cast<int>(ids.size());
    NotificationInterceptor(M::pmProcessamentoIniciado, 0, "", nullptr, total);
    // Set back right before the validation, so the test below sees only errors found in the
    // parameters.
    FContadorErrosGeral = 0;
    FSequencialProcessamento =
        Vantrel::Persistence::TPersistenceUtils::SequenceValue(FConnection, "SEQ_PROCESSAMENTO_IPTU", true);
    NotificationInterceptor(M::pmProcessandoLancamento, 0, "Validando parâmetros...", nullptr, total);
    ValidarParametros();
    if (FContadorErrosGeral == 0) {
        for (int i = 1; i <= total; ++i) {
            const int id = ids[static_cast<std::size_t>(i - 1)];
            auto lancamento = FLancamentoDAO->Find(typeid(TIptuLancamento), TValue(id)).As<TIptuLancamento>();
            // The notifications up to the last assessment's position have run: a Cancelar in that one stops
            // the run here, one in those after it at the next assessment.
            AguardarPosicaoAnterior();
            if (!FProcessando)
                break;
            // Cancelled and issued assessments are passed over without a notification, so the
            // reported positions can skip numbers.
            if (lancamento && lancamento->Status() != "C" && lancamento->Status() != "E") {
                NotificationInterceptor(M::pmProcessandoLancamento, i,
                                        "Processando lançamento " + FormatarId(id), lancamento, total);
                FContadorErrosPorLancamento = 0;
                Vantrel::Persistence::TTransactionGuard transacao(*FLancamentoDAO);
                try {
                    // Passes the status that Find read. If another station changed it in between,
                    // no row matches, and the assessment is reported and left alone while the run
                    // goes on.
                    if (ReservarLancamento(id, lancamento->Status())) {
                        ProcessarLancamento(lancamento);
                        FLancamentoDAO->Flush();
                        transacao.Commit();
                    } else {
                        transacao.Rollback();
                        NotificationInterceptor(M::pmErroLancamento, i,
                                                "O lançamento " + std::to_string(id) +
                                                    " foi alterado em outra estação e não foi processado.",
                                                lancamento, total);
                    }
                } catch (const std::exception& e) {
                    // Only this assessment is undone; those committed earlier keep their results.
                    // An exception also ends the run, unlike a notice such as "VVT Zerado", which
                    // merely gives the assessment the status I.
                    transacao.Rollback();
                    FProcessando = false;
                    NotificationInterceptor(M::pmErroLancamento, i,
                                            "Erro no Processamento do lançamento " + std::to_string(id) +
                                                "\r" + Mensagem(e),
                                            lancamento, total);
                }
            }
            LimparGerenciadores();
            // Only the current property's chained values are needed, so memory does not grow with the batch.
            TFormulaIPTU::LiberarMemoria();
            if (!FProcessando)
                break;
        }
    }
    // Also runs after a cancelled or failed run, so that the batch is refreshed for the
    // assessments already committed.
    TFuncoesCalculoIPTU::ExecuteProcedureIptuLoteProcessa(FIdLote);
    // The receiver may still call Cancelar in one of the last notifications, so all of them have
    // to run before the flag decides between finished and cancelled.
    AguardarNotificacoes();
    if (FProcessando.exchange(false))
        NotificationInterceptor(M::pmProcessamentoFinalizado, 0, "", nullptr, 0);
    else
        NotificationInterceptor(M::pmProcessamentoCancelado, 0, "", nullptr, 0);
}

void TProcessadorIPTU::ProcessarLancamento(const std::shared_ptr<TIptuLancamento>& lancamento) {
    auto imovel = FDAO->Find(typeid(TImovel), TValue(lancamento->IdImovel())).As<TImovel>();
    if (!imovel)
        throw EBusinessException("O imóvel " + std::to_string(lancamento->IdImovel()) + " do lançamento " +
                                 std::to_string(lancamento->IdLancamento()) + " não está cadastrado.");
    FImovelService->SalvarSenhaImovel(imovel->Codigo(), FImovelService->GetSenhaWeb(imovel), FQuery);
    try {
        auto& l = *lancamento;
        l.SetSequencialProcessamento(FSequencialProcessamento);
        if (imovel->FatorIsentoIptu().IsNull() || imovel->FatorIsentoTsu().IsNull())
            throw EBusinessException("Fator de isenção de IPTU/TSU não informado no imóvel " +
                                     std::to_string(imovel->Codigo()));
        // Both flags are set before CalcularLancamento, which reads them to work out the total.
        l.SetIsentoIptu(std::string(imovel->FatorIsentoIptu().Value() == FIdItemIsentoIptu ? "S" : "N"));
        l.SetIsentoTsu(std::string(imovel->FatorIsentoTsu().Value() == FIdItemIsentoTsu ? "S" : "N"));
        CalcularLancamento(l, imovel);
        const TDecimal soma = Ou0(l.IptuValor()) + Ou0(l.TclValor()) + Ou0(l.TccValor()) + Ou0(l.TipValor()) +
                              Ou0(l.TlpValor());
        l.SetQtdParcelas(QtdParcelas(soma));
        // The bands are searched with the full sum of the five amounts, but the minimum is
        // compared with the total after exemptions. With a sum of 400, an IPTU exemption that
        // leaves a total of 20 and a minimum of 30, the band's count is replaced by 0. A total
        // equal to the minimum also gets 0.
        if (Ou0(l.IptuValorTotal()) <= FParametrosIPTU->ValorMinimoIptu().Value())
            l.SetQtdParcelas(0);

        // Sent as an assessment error, which raises FContadorErrosPorLancamento, but nothing is
        // thrown, so the remaining checks still run and report.
        auto aviso = [&](const char* texto) {
            NotificationInterceptor(M::pmErroLancamento, 0, texto, lancamento, 0);
        };
        const bool ocupacaoItem1 =
            imovel->FatorOcupacao().HasValue() && imovel->FatorOcupacao().Value() == FIdItemOcupacao;
        if (Ou0(l.VvtValor()).IsZero())
            aviso("VVT Zerado");
        // Only this check is waived for the occupation item held in FIdItemOcupacao; the others
        // apply to such a property as well.
        if (!ocupacaoItem1 && Ou0(l.VveValor()).IsZero())
            aviso("VVE Zerado");
        if (Ou0(l.VviValor()).IsZero())
            aviso("VVI Zerado");
        if (Ou0(l.IptuValorOriginal()).IsZero())
            aviso("IPTU Zerado");
        if (Ou0(l.IptuValor()).IsZero() && Ou0(l.VviValor()).IsZero())
            aviso("IPTU Zerado");

        if (FContadorErrosPorLancamento != 0)
            l.SetStatus("I");
        else if (l.IsentoIptu().Value() == "S" && l.IsentoTsu().Value() == "S")
            l.SetStatus("Z");
        else
            l.SetStatus("P");
        l.SetStatusDatahora(FDataHora);
        l.SetStatusUsuario(FUsuario);
        l.SetStatusMotivo(nullptr);
        if (l.Status() == "P" || l.Status() == "Z")
            NotificationInterceptor(M::pmValidado, 0, "Lançamento OK", lancamento, 0);
    } catch (const std::exception& e) {
        // Reported here, where the cause is known, and thrown again so that ProcessarLote rolls
        // the assessment back and stops.
        NotificationInterceptor(M::pmErroLancamento, 0, Mensagem(e), lancamento, 0);
        throw;
    }
}

// The order of the calculations matters, since the default VVI formula uses the results of VVT and
// VVE, and the IPTU formula uses VVI. The chained values belong to the current property and are
// cleared by ProcessarLote after each one.
void TProcessadorIPTU::CalcularLancamento(TIptuLancamento& l, const std::shared_ptr<TImovel>& imovel) {
    const TParametroIptu& p = *FParametrosIPTU;
    auto calcular = [&](TFormulaIPTU& formula, const std::string& texto, auto setValor, auto setFormula,
                        auto setVariaveis) {
        // The variables are read after Calcular, which gives them their values. Formula text,
        // variables and result are stored together, so an assessment still shows how it was
        // calculated after the exercise's formulas change.
        const TDecimal valor = TValoresIPTU::DeReal(formula.Calcular(imovel));
        (l.*setValor)(valor);
        (l.*setFormula)(texto);
        (l.*setVariaveis)(formula.VariaveisEValores());
        return valor;
    };
    calcular(*Formula_VVT, p.FormulaVvt(), &TIptuLancamento::SetVvtValor, &TIptuLancamento::SetVvtFormula,
             &TIptuLancamento::SetVvtVariaveis);
    calcular(*Formula_VVE, p.FormulaVve(), &TIptuLancamento::SetVveValor, &TIptuLancamento::SetVveFormula,
             &TIptuLancamento::SetVveVariaveis);
    const TDecimal vvi = calcular(*Formula_VVI, p.FormulaVvi(), &TIptuLancamento::SetVviValor,
                                  &TIptuLancamento::SetVviFormula, &TIptuLancamento::SetVviVariaveis);
    l.SetIptuId(FParametros->IdReceitaIptu());
    const TDecimal original = calcular(*Formula_IPTU, p.FormulaIptu(), &TIptuLancamento::SetIptuValorOriginal,
                                       &TIptuLancamento::SetIptuFormula, &TIptuLancamento::SetIptuVariaveis);
    // The calculated value stays in IptuValorOriginal, and the one raised to the minimum goes to
    // IptuValor: an original of 30 under a minimum of 45 is stored as 30 and 45. The total is
    // built from the raised value.
    const TDecimal iptu = TValoresIPTU::IptuComMinimo(original, p.ValorMinimoIptu().Value());
    l.SetIptuValor(iptu);
    l.SetTclId(FParametros->IdReceitaTcl());
    const TDecimal tcl = calcular(*Formula_TCL, p.FormulaTcl(), &TIptuLancamento::SetTclValor,
                                  &TIptuLancamento::SetTclFormula, &TIptuLancamento::SetTclVariaveis);
    l.SetTccId(FParametros->IdReceitaTcc());
    const TDecimal tcc = calcular(*Formula_TCC, p.FormulaTcc(), &TIptuLancamento::SetTccValor,
                                  &TIptuLancamento::SetTccFormula, &TIptuLancamento::SetTccVariaveis);
    l.SetTipId(FParametros->IdReceitaTip());
    const TDecimal tip = calcular(*Formula_TIP, p.FormulaTip(), &TIptuLancamento::SetTipValor,
                                  &TIptuLancamento::SetTipFormula, &TIptuLancamento::SetTipVariaveis);
    l.SetTlpId(FParametros->IdReceitaTlp());
    const TDecimal tlp = calcular(*Formula_TLP, p.FormulaTlp(), &TIptuLancamento::SetTlpValor,
                                  &TIptuLancamento::SetTlpFormula, &TIptuLancamento::SetTlpVariaveis);
    l.SetIptuValorTotal(TValoresIPTU::Total(iptu, tcl, tcc, tip, tlp, vvi, l.IsentoIptu().Value() == "S",
                                            l.IsentoTsu().Value() == "S"));
}

// ---- issuing ----

std::shared_ptr<TEmissorIPTU> TEmissorIPTU::Create(int id_lote, int id_lancamento) {
    return std::shared_ptr<TEmissorIPTU>(new TEmissorIPTU(id_lote, id_lancamento));
}

TEmissorIPTU::TEmissorIPTU(int id_lote, int id_lancamento) : TThreadIPTU(id_lote, id_lancamento) {}

TEmissorIPTU::~TEmissorIPTU() {
    Cancelar();
    if (ThreadID() != std::this_thread::get_id())
        WaitFor();
}

void TEmissorIPTU::CarregarParametros() {
    CarregarComum();
    TFuncoesCalculoIPTU::AtualizarDataVencimentoParcelasDoLote(FLote->DataExercicio(), FConnection);
    // The due dates were just filled in by SQL, which the loaded batch does not notice. Without
    // this refresh GerarDAMs would put the old null dates on the slips.
    FDAO->Refresh(TObjectRef::Of(FLote));
}

void TEmissorIPTU::ValidarParametros() {
    ValidarReceitas();
    const int maximo =
        TFuncoesCalculoIPTU::getQtdMaximaParcelas(FParametrosIPTU->DataExercicio(), FConnection);
    const Nullable<TDateTime>* datas[] = {&FParametrosIPTU->DataVencimento1aParcela(),
                                          &FParametrosIPTU->DataVencimento2aParcela(),
                                          &FParametrosIPTU->DataVencimento3aParcela()};
    // A due date is required only if some rule of the exercise can reach that installment. With a
    // maximum of 2, the first and second dates must be set and a missing third is accepted.
    for (int k = 0; k < 3; ++k)
        if (maximo > k && datas[k]->IsNull())
            NotificationInterceptor(M::pmErroParametro, 0,
                                    "Data de Vencimento da " + std::to_string(k + 1) +
                                        "a parcela não está definido na tabela de parâmetros do IPTU.",
                                    nullptr, 0);
    // Checked here because GerarDAMs takes the discount with Value().
    if (FParametrosIPTU->DescontoCotaUnica().IsNull())
        NotificationInterceptor(M::pmErroParametro, 0,
                                "Desconto da cota única não definido nos parâmetros do exercício.", nullptr,
                                0);
}

void TEmissorIPTU::EmitirLote() {
    CarregarParametros();
    FProcessando = true;
    NotificationInterceptor(M::pmProcessandoLancamento, 0, "Carregando lançamentos...", nullptr, 0);
    const std::vector<int> ids = SelecionarLancamentos(true);
    const int total = static_cast<int>(ids.size());
    FContadorErrosGeral = 0;
    NotificationInterceptor(M::pmProcessamentoIniciado, 0, "", nullptr, total);
    ValidarParametros();
    if (FContadorErrosGeral == 0) {
        for (int i = 1; i <= total; ++i) {
            const int id = ids[static_cast<std::size_t>(i - 1)];
            auto lancamento = FLancamentoDAO->Find(typeid(TIptuLancamento), TValue(id)).As<TIptuLancamento>();
            // The notifications up to the last assessment's position have run: a Cancelar in that one stops
            // the run here, one in those after it at the next assessment.
            AguardarPosicaoAnterior();
            if (!FProcessando)
                break;
            if (lancamento) {
                NotificationInterceptor(M::pmProcessandoLancamento, i,
                                        "Emitindo lançamento " + FormatarId(id), lancamento, total);
                FContadorErrosPorLancamento = 0;
                try {
                    // A false answer, for an assessment another station has changed, lets the run
                    // go on; only an exception stops it.
                    EmitirLancamento(lancamento, i, total);
                } catch (const std::exception&) {
                    // Reported by EmitirLancamento; a failed assessment ends the run as cancelled.
                    FProcessando = false;
                }
            }
            // The slip type, the revenues and their collection agreements (with their banks) are the same for
            // every assessment: they stay managed for the run instead of being read again for each one.
            LimparGerenciadores({typeid(TDamTipo), typeid(TReceita), typeid(TConvenio), typeid(TBanco)});
            if (!FProcessando)
                break;
        }
    }
    TFuncoesCalculoIPTU::ExecuteProcedureIptuLoteProcessa(FIdLote);
    AguardarNotificacoes();
    if (FProcessando.exchange(false))
        NotificationInterceptor(M::pmProcessamentoFinalizado, 0, "", nullptr, 0);
    else
        NotificationInterceptor(M::pmProcessamentoCancelado, 0, "", nullptr, 0);
}

bool TEmissorIPTU::EmitirLancamento(const std::shared_ptr<TIptuLancamento>& lancamento, int posicao,
                                    int total) {
    Vantrel::Persistence::TTransactionGuard transacao(*FLancamentoDAO);
    try {
        auto& l = *lancamento;
        // Two stations never issue one assessment: the row must still be "P", and stays held until the
        // commit.
        if (l.Status() != "P" || !ReservarLancamento(l.IdLancamento(), "P")) {
            // The refusal is a notification and a false result, not an exception, because an
            // assessment changed elsewhere is no reason to stop the whole batch.
            transacao.Rollback();
            NotificationInterceptor(M::pmErroLancamento, posicao,
                                    "O lançamento " + std::to_string(l.IdLancamento()) +
                                        " foi alterado em outra estação e não foi emitido.",
                                    lancamento, total);
            return false;
        }
        const TDecimal soma = Ou0(l.IptuValor()) + Ou0(l.TclValor()) + Ou0(l.TccValor()) + Ou0(l.TipValor()) +
                              Ou0(l.TlpValor());
        // A count stored by processing is kept, but null or 0 makes it be chosen again from the
        // bands. A 0 that came from the minimum rule is lost in that step, so the minimum is
        // tested again right after.
        if (l.QtdParcelas().ValueOrDefault(0) == 0)
            l.SetQtdParcelas(QtdParcelas(soma));
        if (FParametrosIPTU->ValorMinimoIptu().HasValue() &&
            Ou0(l.IptuValorTotal()) <= FParametrosIPTU->ValorMinimoIptu().Value())
            l.SetQtdParcelas(0);
        // The slips and the status E are committed together, so an error while the slips are made
        // leaves the assessment in P, with none of its slips saved.
        GerarDAMs(l);
        l.SetStatus("E");
        l.SetStatusDatahora(Sql::DataHoraServidor(FConnection));
        l.SetStatusUsuario(FUsuario);
        l.SetStatusMotivo(nullptr);
        FLancamentoDAO->Flush();
        transacao.Commit();
    } catch (const std::exception& e) {
        transacao.Rollback();
        NotificationInterceptor(M::pmErroLancamento, 0, Mensagem(e), lancamento, 0);
        throw;
    }
    // Sent after the commit, so an assessment is never reported as issued and then rolled back.
    NotificationInterceptor(M::pmValidado, 0, "Emissão OK", lancamento, 0);
    return true;
}

// Makes one slip for the single quota and one for each installment, numbered by p: with n at 3
// there are slips 0 to 3, and with n at 0 only slip 0.
void TEmissorIPTU::GerarDAMs(TIptuLancamento& l) {
    const int n = l.QtdParcelas().ValueOrDefault(0);
    const TDecimal desconto = FParametrosIPTU->DescontoCotaUnica().Value();
    const bool isentoIptu = l.IsentoIptu().ValueOrDefault("") == "S";
    const bool isentoTsu = l.IsentoTsu().ValueOrDefault("") == "S";
    // The order IPTU, TCL, TCC, TIP, TLP is shared with receitas and with the lines of the slip.
    // Index 0 alone follows the IPTU exemption; the other four follow the TSU one.
    const TDecimal valores[5] = {Ou0(l.IptuValor()), Ou0(l.TclValor()), Ou0(l.TccValor()), Ou0(l.TipValor()),
                                 Ou0(l.TlpValor())};
    TValoresIPTU::RCotas cotas[5];
    for (int r = 0; r < 5; ++r)
        if (r == 0 ? !isentoIptu : !isentoTsu)
            cotas[r] = TValoresIPTU::Cotas(valores[r], n, desconto);
    // The sum of all five amounts, including those an exemption keeps off the slip.
    const TDecimal baseCalculo = valores[0] + valores[1] + valores[2] + valores[3] + valores[4];
    const Nullable<int> receitas[5] = {l.IptuId(), l.TclId(), l.TccId(), l.TipId(), l.TlpId()};

    auto tipo = FLancamentoDAO->Find(typeid(TDamTipo), TValue(IdTipoDamIptu)).As<TDamTipo>();
    if (!tipo)
        throw EBusinessException("O tipo de DAM " + std::to_string(IdTipoDamIptu) + " não está cadastrado.");
    auto imovel = FLancamentoDAO->Find(typeid(TImovel), TValue(l.IdImovel())).As<TImovel>();
    if (!imovel)
        throw EBusinessException("O imóvel " + std::to_string(l.IdImovel()) + " do lançamento " +
                                 std::to_string(l.IdLancamento()) + " não está cadastrado.");
    std::shared_ptr<TContribuinte> contribuinte;
    if (l.IdContribuinte().HasValue())
        contribuinte = FLancamentoDAO->Find(typeid(TContribuinte), TValue(l.IdContribuinte().Value()))
                           .As<TContribuinte>();
    const Nullable<TDateTime> vencimentos[4] = {
        FLote->DataVencimentoCotaUnica(), FLote->DataVencimento1aParcela(), FLote->DataVencimento2aParcela(),
        FLote->DataVencimento3aParcela()};

    Vantrel::Persistence::TTransactionGuard transacao(*FLancamentoDAO);
    for (int p = 0; p <= n; ++p) {
        auto dam = std::make_shared<TDam>();
        dam->SetDataLancamento(FLote->DataLancamento());
        // The dates are indexed by p, with the single quota at 0. The test keeps the index inside
        // the four entries; a later installment carries a null due date.
        dam->SetDataVencimento(p <= 3 ? vencimentos[p] : Nullable<TDateTime>());
        dam->SetTipoDam(tipo);
        dam->SetIdDocumento(l.IdLancamento());
        if (contribuinte)
            dam->SetContribuinte(contribuinte);
        dam->SetCodigoImovel(imovel->Codigo());
        dam->SetParcelaNum(p);
        dam->SetParcelaQtd(n);
        TDecimal soma(0);
        // The five lines are the assessment's revenues (IPTU, TCL, TCC, TIP, TLP), each a plain value.
        for (int r = 0; r < Zuv::Dam::QtdLinhasReceita; ++r) {
            // For a revenue of 100.00 in 3 installments at a discount of 10, slips 0 to 3 carry
            // 90.00, 33.34, 33.33 and 33.33.
            const TDecimal valor = p == 0 ? cotas[r].Unica : p == 1 ? cotas[r].Primeira : cotas[r].Parcela;
            Zuv::Dam::SetLinhaReceita(*dam, r + 1,
                                      {receitas[r], std::string("V"), TDecimal(0), TDecimal(0), valor});
            soma += valor;
        }
        dam->SetBaseCalculoValor(baseCalculo);
        dam->SetBaseCalculoAliquota(TDecimal(0));
        TDecimal valor = soma;
        // The slip amount is then taken from the assessment's total and not from the sum of its
        // lines, which stay as they are. With a total of 50.00, a minimum of 48.00 and a discount
        // of 10, the single quota's lines come to 45.00, below the minimum, and the amount becomes
        // 50.00 * 0.90 = 45.00.
        if (n == 1 && FParametrosIPTU->ValorMinimoIptu().HasValue() &&
            soma < FParametrosIPTU->ValorMinimoIptu().Value()) {
            const TDecimal total = Ou0(l.IptuValorTotal());
            valor =
                p == 0 ? total * (TDecimal(100) - desconto).Divide(TDecimal(100), 10, TRoundingMode::HalfEven)
                       : total;
        }
        dam->SetValorParcela(TValoresIPTU::Arredondar(valor));
        dam->SetValorTotal(TValoresIPTU::Arredondar(valor));
        dam->SetQtdImpressao(0);
        dam->SetStatus(std::string("L"));
        // The agreement is looked up from the slip itself, so this comes after its type, lines and
        // amounts are set. An id of 0 or below leaves the slip without an agreement.
        if (const int convenio = Zuv::Dam::TFuncoesConvenio::id_convenio(*dam, *FLancamentoDAO); convenio > 0)
            dam->SetConvenio(FLancamentoDAO->Find(typeid(TConvenio), TValue(convenio)).As<TConvenio>());
        // The codes carry the slip's own key: they are made once the save has given it, and go in with the
        // slip's insert (the typed line is cut from the barcode, so that comes first).
        FLancamentoDAO->Save(TObjectRef::Of(dam), [&] {
            dam->SetCodigoBarras(Zuv::Dam::TFuncoesCodigoBarra::CodigoBarra(*dam, *FLancamentoDAO));
            dam->SetLinhaDigitavel(
                Zuv::Dam::TFuncoesCodigoBarra::LinhaDigitavel(*dam, "  ", *FLancamentoDAO));
        });
    }
    transacao.Commit();
}

} // namespace Zuv::Iptu
