// The IPTU processing and issuing threads: every assessment of a batch (or one of it) computed with the
// exercise's formulas, or issued with its payment slips, on a thread of its own with its own connection, each
// step reported to the main thread; and the decimal rules of the amounts they store.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Threads.h"

namespace Platform::Db {
class IDBConnection;
}
namespace Vantrel::Persistence {
template <class T> class IDAO;
class IQuery;
} // namespace Vantrel::Persistence
namespace Zuv::Model {
class IImovelService;
class TImovel;
class TIptuLancamento;
class TIptuLote;
class TParametro;
class TParametroIptu;
} // namespace Zuv::Model

namespace Zuv::Iptu {

class TFormulaIPTU;
using Platform::Rtl::TDecimal;

// The kinds of progress notification, in this order (ordinal 0 to 6).
enum class TProcessadorTipoMensagem {
    pmProcessamentoIniciado,
    pmProcessamentoFinalizado,
    pmProcessamentoCancelado,
    pmProcessandoLancamento,
    pmValidado,
    pmErroParametro,
    pmErroLancamento
};

// A progress notification, run on the main thread while the worker waits. lancamento_atual is the position in
// the run from 1 (0 when the message concerns no position); the assessment is valid for the call only.
using TProcIPTUNotify = std::function<void(
    TProcessadorTipoMensagem tipo, int lancamento_atual, const std::string& mensagem,
    const std::shared_ptr<Zuv::Model::TIptuLancamento>& lancamento, int total_lancamentos)>;
// How the notifications reach the main thread, in the order they were sent either way.
enum class TEntregaNotificacao {
    // Each one runs there while the thread waits: a receiver may act in it (cancel the run, change the
    // assessment from another connection) before the thread goes on.
    Aguardada,
    // The thread goes on while they run; before it starts an assessment, those up to the last one's position
    // notification have run, so a Cancelar in that one stops the run where a waited one would, one in the
    // notifications after it (its outcome) at the latest one assessment later; all have run before the run
    // decides how it ended. The assessment a notification carries is a copy made when it was sent. The
    // progress windows take them so.
    EmOrdem
};

// The run has ended, however it ended: the last signal of every run, on the main thread, after every
// notification. erro is the exception that ended the run before its own end (loading the batch or the
// parameters, reading the selection), null otherwise.
using TProcIPTUTermino = std::function<void(std::exception_ptr erro)>;

// The amounts' rules: quotas are rounded to 2 decimals to the nearest with ties to even, installments cut; a
// formula's value is rounded as its two-decimal column stores it (half away from zero).
class TValoresIPTU {
public:
    TValoresIPTU() = delete;
    static TDecimal Arredondar(const TDecimal& AValor);
    static TDecimal Truncar(const TDecimal& AValor);
    // A formula's result as the decimal it stands for, rounded.
    static TDecimal DeReal(double AValor);
    // The minimum cut to 2 decimals when it is above the computed value, else the computed value.
    static TDecimal IptuComMinimo(const TDecimal& AOriginal, const TDecimal& AMinimo);
    // The assessment's total: 0 when both exemptions hold or the tax is 0 for a non-zero VVI; without the tax
    // or the fees when only one exemption holds.
    static TDecimal Total(const TDecimal& AIptu, const TDecimal& ATcl, const TDecimal& ATcc,
                          const TDecimal& ATip, const TDecimal& ATlp, const TDecimal& AVvi, bool AIsentoIptu,
                          bool AIsentoTsu);
    // One revenue's slip amounts: the single quota with the discount (percent), the first installment with
    // the cents the others leave out, the regular installment; the installments are 0 when n is 0.
    struct RCotas {
        TDecimal Unica, Primeira, Parcela;
    };
    static RCotas Cotas(const TDecimal& AValor, int n, const TDecimal& ADesconto);
};

// What both threads share: construction, own connection and data-access objects from the container, the
// progress notification, the cancel flag and the installment rules. A thread is started once with Iniciar and
// keeps itself alive until its run-ended signal has been delivered, so the window may hold it or not.
class TThreadIPTU : public Platform::Rtl::TThread, public std::enable_shared_from_this<TThreadIPTU> {
public:
    ~TThreadIPTU() override;

    void setNotifyProc(TProcIPTUNotify ProcIPTUNotify,
                       TEntregaNotificacao AEntrega = TEntregaNotificacao::Aguardada);
    void setTerminoProc(TProcIPTUTermino ProcTermino);
    // From the main thread: the run stops after the assessment in work, which is completed.
    void Cancelar();
    void Iniciar();

protected:
    TThreadIPTU(int id_lote, int id_lancamento);

    // The run; an exception that leaves it reaches the run-ended signal.
    virtual void Executar() = 0;
    // Releases what the run made on its thread (formulas, data-access objects), on that thread.
    virtual void LiberarRecursos();

    void NotificationInterceptor(TProcessadorTipoMensagem tipo, int lancamento_atual,
                                 const std::string& mensagem,
                                 const std::shared_ptr<Zuv::Model::TIptuLancamento>& lancamento,
                                 int total_lancamentos);
    // Returns once every notification sent so far has run on the main thread (at once when they are waited
    // for); raises the error of one that failed since the last call.
    void AguardarNotificacoes();
    // The same for those sent up to the last position notification (pmProcessandoLancamento with a position):
    // before an assessment the thread waits for those of the one before only up to its position, so the main
    // thread has the whole of that assessment's work to run them.
    void AguardarPosicaoAnterior();
    // The thread's connection and data-access objects, the batch, the municipality's parameters and those of
    // the batch's exercise; unknown batch or exercise are business errors.
    void CarregarComum();
    // The assessments of the run in ascending id order (only "P" ones when told); the ids first, so that no
    // cursor stays open across the assessments' commits.
    std::vector<int> SelecionarLancamentos(bool ASomenteProcessados);
    // Checks inside the assessment's transaction that its status is still the one read, and holds the row.
    bool ReservarLancamento(int AIdLancamento, const std::string& AStatus);
    void ValidarReceitas();
    int QtdParcelas(const TDecimal& AValor);
    std::string FormatarId(int AId) const;
    // Releases what the managers loaded for the last assessment; the assessments' manager keeps the entities
    // of the classes given (the reference rows every assessment finds again).
    void LimparGerenciadores(const std::vector<std::type_index>& AManter = {});

    int FIdLote;
    int FIdLancamento;
    std::string FUsuario; // the logged user's login, taken when the thread was made
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::shared_ptr<Vantrel::Persistence::IDAO<void>> FDAO;
    std::shared_ptr<Vantrel::Persistence::IDAO<void>> FLancamentoDAO;
    std::shared_ptr<Vantrel::Persistence::IQuery> FQuery;
    std::shared_ptr<Zuv::Model::TParametro> FParametros;
    std::shared_ptr<Zuv::Model::TParametroIptu> FParametrosIPTU;
    std::shared_ptr<Zuv::Model::TIptuLote> FLote;
    std::atomic<bool> FProcessando{false};
    int FContadorErrosGeral = 0;
    int FContadorErrosPorLancamento = 0;

private:
    void Execute() final;
    // The run-ended signal: the end procedure with the run's error, then the release.
    void Terminou();
    void Liberar();

    struct TFaixaParcelas {
        TDecimal Minimo, Maximo;
        int QtdParcelas;
    };
    std::unique_ptr<std::vector<TFaixaParcelas>> FListaQtdParcelas;
    TProcIPTUNotify FProcIPTUNotify;
    // The notifications sent in order and not waited for, shared with the main thread's calls that run them.
    struct TCanal;
    std::shared_ptr<TCanal> FCanal;
    std::uint64_t FMarcoNotificacoes = 0; // how many were sent up to the last position notification
    TProcIPTUTermino FProcTermino;
    std::exception_ptr FErro; // the run's error, written before the run-ended signal is queued
};

// Computes the assessments of a batch (id_lancamento 0) or one assessment of it: exemptions, the eight
// formulas, minimum, installment count and status, each assessment in its own transaction.
class TProcessadorIPTU : public TThreadIPTU {
public:
    static std::shared_ptr<TProcessadorIPTU> Create(int id_lote, int id_lancamento = 0);
    ~TProcessadorIPTU() override;

protected:
    TProcessadorIPTU(int id_lote, int id_lancamento);
    // The thread's body is the batch's processing.
    void Executar() override { ProcessarLote(); }
    void LiberarRecursos() override;

private:
    void ProcessarLote();
    void CarregarParametros();
    void ValidarParametros();
    void ProcessarLancamento(const std::shared_ptr<Zuv::Model::TIptuLancamento>& lancamento);
    void CalcularLancamento(Zuv::Model::TIptuLancamento& lancamento,
                            const std::shared_ptr<Zuv::Model::TImovel>& imovel);

    std::shared_ptr<Zuv::Model::IImovelService> FImovelService;
    int FSequencialProcessamento = 0;
    Platform::Rtl::TDateTime FDataHora;
    int FIdItemIsentoIptu = 0, FIdItemIsentoTsu = 0, FIdItemOcupacao = 0;
    std::unique_ptr<TFormulaIPTU> Formula_VVT, Formula_VVE, Formula_VVI, Formula_IPTU, Formula_TCL,
        Formula_TCC, Formula_TLP, Formula_TIP;
};

// Issues the processed ("P") assessments of a batch, or one of it: the single-quota slip and one slip per
// installment with their barcodes, and the assessment "E", each assessment in one transaction.
class TEmissorIPTU : public TThreadIPTU {
public:
    static std::shared_ptr<TEmissorIPTU> Create(int id_lote, int id_lancamento = 0);
    ~TEmissorIPTU() override;

protected:
    TEmissorIPTU(int id_lote, int id_lancamento);
    // The thread's body is the batch's issue.
    void Executar() override { EmitirLote(); }

private:
    void EmitirLote();
    void CarregarParametros();
    void ValidarParametros();
    // False when the assessment was changed by another station and left alone.
    bool EmitirLancamento(const std::shared_ptr<Zuv::Model::TIptuLancamento>& lancamento, int posicao,
                          int total);
    void GerarDAMs(Zuv::Model::TIptuLancamento& lancamento);
};

} // namespace Zuv::Iptu
