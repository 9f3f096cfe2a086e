// Test support of the IPTU services and threads: a database of the current schema version as the container's
// connection of every thread, the services' doubles of the neighbouring subsystems (revenue UFM, payment
// slips), the shell's hooks answered by the test, the fiscal year 2024 with the fixture house, and a
// main-thread dispatcher that a test drains while a thread runs.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Migrations::Testing {
class TMigratedDatabase;
}
namespace Zuv::Iptu {
class TThreadIPTU;
enum class TEntregaNotificacao;
} // namespace Zuv::Iptu

namespace Zuv::Iptu::Testing {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// A property of the fixture: the house whose default formulas give VVT 18000, VVE 2399.44, VVI 20399.44,
// IPTU 203.99 and the fees 5, 12, 18 and 9 in 2024, at the given inscription.
struct RImovelTeste {
    int Distrito = 1, Setor = 1, Quadra = 1, Lote = 1, Unidade = 1;
    int Codigo = 0; // 0: the next code of the sequence
    int Sequencial = 1;
    std::string Comando = "I";
    bool IsentoIptu = false, IsentoTsu = false;
    bool SemFatorIsencao = false; // FATOR_ISENTO_IPTU left null
    std::string SenhaWeb;         // empty: none stored
};

// One test's world. Made on the main thread; everything it installs is removed again by its destructor.
class TIptuAmbiente {
public:
    TIptuAmbiente();
    ~TIptuAmbiente();
    TIptuAmbiente(const TIptuAmbiente&) = delete;
    TIptuAmbiente& operator=(const TIptuAmbiente&) = delete;

    Zuv::Migrations::Testing::TMigratedDatabase& Db() { return *FDb; }
    // A connection of the test's own, outside the services' transactions.
    std::shared_ptr<Platform::Db::IDBConnection> Conexao();
    Vantrel::Core::THeadlessDialogForm& Dialogos() { return *FDialogos; }
    // The permission check refuses these keys with EBusinessException "Permissão negada: <key>".
    void NegarPermissao(const std::string& AChave);
    static const char* Usuario() { return "teste"; }

    static TDateTime Exercicio2024();
    // The exercise 2024 seeded by the fiscal-year service, then the house's factor values, the rate band 0 to
    // 100000 at 1 %, the installment rules (up to 100: 1, to 300: 2, above: 3), the fees, minimum 25,
    // discount 10 %, the due dates 10/03, 10/04, 10/05 and 10/06/2024, and the UFM 100; a FEBRABAN agreement
    // on the IPTU revenue when told, so that slips get barcodes.
    void CriarExercicio2024(bool AComConvenio = true);
    // A property row; its id.
    int NovoImovel(const RImovelTeste& AImovel = {});
    // A new batch of 2024 over the whole range; its id.
    int NovoLote();
    // A payment slip of type 3 for an assessment.
    int NovoDam(int AIdLancamento, const std::string& AStatus, int ACodigoImovel = 0);

private:
    std::unique_ptr<Zuv::Migrations::Testing::TMigratedDatabase> FDb;
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> FDialogos;
    std::shared_ptr<Platform::Db::IDBConnection> FConexao;
};

// One notification as the window receives it.
struct RNotificacao {
    int Tipo;
    int Posicao;
    std::string Mensagem;
    int IdLancamento; // 0 without an assessment
    int Total;
    friend bool operator==(const RNotificacao&, const RNotificacao&) = default;
};

// Runs a thread with the main-thread dispatcher installed: records every notification, lets the test act in
// them (cancel), and returns once the run-ended signal came and the thread has gone. The thread waits for
// each notification when the test acts in them, else they come in order as the progress windows take them,
// unless told otherwise.
class TExecucao {
public:
    using TAcao = std::function<void(const RNotificacao&, Zuv::Iptu::TThreadIPTU&)>;
    std::vector<RNotificacao> Executar(std::shared_ptr<Zuv::Iptu::TThreadIPTU> AThread,
                                       TAcao AAcao = nullptr);
    // Keeps no notification (a long run's list would be the largest thing in memory); Executar answers none.
    void SemRegistro() { FRegistrar = false; }
    void Entrega(Zuv::Iptu::TEntregaNotificacao AEntrega) {
        FEntrega = AEntrega;
        FEntregaDada = true;
    }
    // The exception of the run-ended signal.
    std::exception_ptr Erro() const { return FErro; }

private:
    std::exception_ptr FErro;
    bool FRegistrar = true;
    bool FEntregaDada = false;
    Zuv::Iptu::TEntregaNotificacao FEntrega{};
};

} // namespace Zuv::Iptu::Testing
