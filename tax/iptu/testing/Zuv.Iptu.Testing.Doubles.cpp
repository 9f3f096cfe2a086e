// The doubles of the revenue and payment-slip services for the IPTU tests.
#include "Zuv.Iptu.Testing.Doubles.h"
#include <atomic>
#include <mutex>
#include "Entidades.Zuv.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Core.Interfaces.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Iptu.Sql.h"

namespace Zuv::Iptu::Testing {

using namespace Zuv::Model;
using Platform::Rtl::TValue;

namespace {

// Stands in for the revenue and payment-slip services so the IPTU code can run against a test
// database without them. The few methods that code needs work on real tables through the Sql
// helpers; the others throw ENotImplemented, so an unexpected dependency shows up at once. A test
// may first choose the revenue service's connection and later switch its failure on or off, both
// through process-wide state shared by the instances. RegistrarDuplos then puts the doubles in the
// container where nothing else is registered.
std::mutex GConexaoLock;
// Null means the container's connection is used. Read and written under GConexaoLock, since
// services may be built on a worker thread while the test runs on another.
std::shared_ptr<Platform::Db::IDBConnection> GConexaoReceita;
// Atomic because a test can flip it while a processing thread is asking for the UFIR value.
std::atomic<bool> GFalhar{false};

// Reports a desktop application and does nothing else, for code that asks the container what kind
// of application it runs in.
class TControladorDesktop : public Vantrel::Core::IApplicationController {
public:
    bool Initialize() override { return true; }
    Vantrel::Core::TApplicationType GetApplicationType() override {
        return Vantrel::Core::TApplicationType::atDesktopApplication;
    }
    void Terminate() override {}
};

// Returns the exception instead of throwing it, so that the methods below write the throw
// themselves and the compiler sees that those with a result need no return statement.
Platform::Rtl::ENotImplemented NaoUsado() {
    return Platform::Rtl::ENotImplemented("not used by the IPTU code");
}

} // namespace

// ---- revenue ----

namespace {

// The lock is held through Resolve as well, so a connection factory in the container must not call
// SetConexao or build this service: the mutex is not recursive.
std::shared_ptr<Platform::Db::IDBConnection> ConexaoReceita() {
    std::lock_guard lock(GConexaoLock);
    if (GConexaoReceita)
        return GConexaoReceita;
    return Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

} // namespace

// The connection is chosen once, at construction. A later SetConexao affects services built
// afterwards and leaves existing ones on the connection they have.
TReceitaServiceTeste::TReceitaServiceTeste()
    : TGenericDataService<TReceita>(
          std::make_shared<Vantrel::Persistence::TGenericDAO<>>(false, ConexaoReceita())) {}

// Passing null goes back to the container's connection. The shared pointer kept here holds the
// connection alive until it is replaced, so a test that wants it closed has to clear it.
void TReceitaServiceTeste::SetConexao(std::shared_ptr<Platform::Db::IDBConnection> AConexao) {
    std::lock_guard lock(GConexaoLock);
    GConexaoReceita = std::move(AConexao);
}

// Applies to existing instances too, and stays in force until it is set back to false; a test that
// leaves it on makes the next one fail as well.
void TReceitaServiceTeste::SetFalhar(bool AFalhar) {
    GFalhar = AFalhar;
}

TDecimal TReceitaServiceTeste::getValorUFIR(TDateTime data) {
    // Raised before any SQL runs, as a database error, so the caller goes through its handling of
    // a lost connection while the real one stays usable.
    if (GFalhar)
        throw Platform::Db::EDatabaseError("connection lost");
    // The value in force is the latest dated on or before the day asked: with rows for 01/01 and
    // 01/02, 15/01 takes the one of 01/01, and 01/02 itself takes the second.
    const TValue v =
        Sql::Valor(*Connection(), "SELECT FIRST 1 VALOR FROM TB_UFIR WHERE DATA <= :DATA ORDER BY DATA DESC",
                   {{"DATA", TValue(data)}});
    // A day before the first row, or a null value, gives a default TDecimal and no error.
    return v.IsNull() ? TDecimal() : v.AsDecimal();
}

std::string TReceitaServiceTeste::getNome(int) {
    throw NaoUsado();
}
TDecimal TReceitaServiceTeste::getValorTetoINSS(TDateTime) {
    throw NaoUsado();
}
TDecimal TReceitaServiceTeste::getValorAliquotaINSS(TDateTime) {
    throw NaoUsado();
}
TDecimal TReceitaServiceTeste::getValorDeducaoSimplificada(TDateTime) {
    throw NaoUsado();
}
TDecimal TReceitaServiceTeste::getValorAliquotaIRPJ(TDateTime) {
    throw NaoUsado();
}
TDecimal TReceitaServiceTeste::getValorAliquotaIRPF(TDateTime, const TDecimal&) {
    throw NaoUsado();
}
TDecimal TReceitaServiceTeste::getValorDeducaoIRPF(TDateTime, const TDecimal&) {
    throw NaoUsado();
}
std::string TReceitaServiceTeste::getMotivoNaoCobrancaINSS(TDateTime) {
    throw NaoUsado();
}
std::string TReceitaServiceTeste::getMotivoNaoCobrancaIRPF(TDateTime, const TDecimal&) {
    throw NaoUsado();
}
std::string TReceitaServiceTeste::getMotivoNaoCobrancaIRPJ(TDateTime) {
    throw NaoUsado();
}
bool TReceitaServiceTeste::ExisteReceita(std::optional<int>, const std::string&) {
    throw NaoUsado();
}
bool TReceitaServiceTeste::ExisteTabelaIR(TDateTime, int) {
    throw NaoUsado();
}
bool TReceitaServiceTeste::ExisteTabelaINSS(TDateTime, int) {
    throw NaoUsado();
}
bool TReceitaServiceTeste::ExisteTabelaUFIR(TDateTime, int) {
    throw NaoUsado();
}

// ---- payment slips ----

bool TDamServiceTeste::ExisteDAM(int id_documento, int id_tipo_dam) {
    // Follows QtdDAM, so a document whose slips were all cancelled still counts as having them.
    return QtdDAM(id_documento, id_tipo_dam) > 0;
}

// No filter on status: open, paid and cancelled slips are counted alike.
int TDamServiceTeste::QtdDAM(int id_documento, int id_tipo_dam) {
    return Sql::Inteiro(*Connection(),
                        "SELECT COUNT(*) FROM TB_DAM WHERE ID_DOCUMENTO = :DOC AND ID_TIPO_DAM = :TIPO",
                        {{"DOC", TValue(id_documento)}, {"TIPO", TValue(id_tipo_dam)}});
}

// One paid slip is enough: a document with ten installments and a single one at 'P' answers true.
bool TDamServiceTeste::DAMPago(int id_documento, int id_tipo_dam) {
    return Sql::Inteiro(*Connection(),
                        "SELECT COUNT(*) FROM TB_DAM WHERE ID_DOCUMENTO = :DOC AND ID_TIPO_DAM = :TIPO "
                        "AND STATUS = 'P'",
                        {{"DOC", TValue(id_documento)}, {"TIPO", TValue(id_tipo_dam)}}) > 0;
}

// Acts on the document's slips of that type together. Those already at 'C' are skipped, so their
// first reason and date are kept, as are those with a paid amount; with nothing left to cancel it
// does nothing and raises no error.
void TDamServiceTeste::CancelarDAM(int id_documento, int id_tipo_dam, const std::string& motivo) {
    Sql::Executar(
        *Connection(),
        "UPDATE TB_DAM SET STATUS = 'C', CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_DATA = CURRENT_DATE "
        "WHERE ID_DOCUMENTO = :DOC AND ID_TIPO_DAM = :TIPO AND STATUS <> 'C' "
        "AND (VALOR_PAGO IS NULL OR VALOR_PAGO = 0)",
        {{"MOTIVO", TValue(motivo)}, {"DOC", TValue(id_documento)}, {"TIPO", TValue(id_tipo_dam)}});
}

// Narrower than CancelarDAM: a slip must be at 'L' to be cancelled here. The batch is reached
// through its assessments, whose ids are the ID_DOCUMENTO of the type 3 slips.
void TDamServiceTeste::CancelarDAMsIPTU(int id_lote_iptu, const std::string& motivo) {
    Sql::Executar(
        *Connection(),
        "UPDATE TB_DAM SET STATUS = 'C', CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_DATA = CURRENT_DATE "
        "WHERE ID_TIPO_DAM = 3 AND STATUS = 'L' AND (VALOR_PAGO IS NULL OR VALOR_PAGO = 0) AND ID_DOCUMENTO "
        "IN "
        "(SELECT ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :LOTE)",
        {{"MOTIVO", TValue(motivo)}, {"LOTE", TValue(id_lote_iptu)}});
}

// Counts slips, not assessments: one assessment with three paid installments adds 3.
int TDamServiceTeste::QtdDAMsPagosIPTULote(int id_lote_iptu) {
    return Sql::Inteiro(
        *Connection(),
        "SELECT COUNT(*) FROM TB_DAM WHERE ID_TIPO_DAM = 3 AND STATUS = 'P' AND ID_DOCUMENTO IN "
        "(SELECT ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :LOTE)",
        {{"LOTE", TValue(id_lote_iptu)}});
}

void TDamServiceTeste::MostrarDAMsIPTU() {
    throw NaoUsado();
}
void TDamServiceTeste::MostrarDAMsIPTU(const std::string&, int) {
    throw NaoUsado();
}
void TDamServiceTeste::IncrementarQtdEmissoes(int, int) {
    throw NaoUsado();
}
void TDamServiceTeste::IncrementarQtdEmissoes(int) {
    throw NaoUsado();
}
void TDamServiceTeste::AlterarVencimentoGerandoNovoDAM(int&, TDateTime, const TDecimal&, const TDecimal&,
                                                       const TDecimal&, bool) {
    throw NaoUsado();
}
// The overload by a single id, distinct from the one by document and type above, which does work.
void TDamServiceTeste::CancelarDAM(int, const std::string&) {
    throw NaoUsado();
}
void TDamServiceTeste::DesfazerCancelamentoDAM(int, const std::string&) {
    throw NaoUsado();
}
void TDamServiceTeste::DesfazerCancelamentoDAM(int, int, const std::string&) {
    throw NaoUsado();
}
bool TDamServiceTeste::PossuiReceita(const std::shared_ptr<TDam>&) {
    throw NaoUsado();
}
void TDamServiceTeste::ImprimirDAM(int, bool) {
    throw NaoUsado();
}
int TDamServiceTeste::getQtdDAMsPagos(const std::string&) {
    throw NaoUsado();
}
int TDamServiceTeste::getQtdDAMsEmitidos(const std::string&) {
    throw NaoUsado();
}
int TDamServiceTeste::getQtdDAMsLancados(const std::string&) {
    throw NaoUsado();
}
int TDamServiceTeste::getQtdDAMsCancelados(const std::string&) {
    throw NaoUsado();
}
void TDamServiceTeste::ExportarReceitasTributarias(TDateTime, TDateTime) {
    throw NaoUsado();
}
std::string TDamServiceTeste::PixQRCodeStatus(int) {
    throw NaoUsado();
}
void TDamServiceTeste::PixGerarQRCode(int) {
    throw NaoUsado();
}
void TDamServiceTeste::PixGerarQRCode(int, int) {
    throw NaoUsado();
}
void TDamServiceTeste::PixCancelarQRCode(int) {
    throw NaoUsado();
}
bool TDamServiceTeste::PixDarBaixaQRCode(int) {
    throw NaoUsado();
}

// What is already registered wins, so a test that wants its own double registers it before this
// call, and calling twice adds nothing new.
void RegistrarDuplos() {
    auto& container = Platform::Di::GlobalContainer();
    if (!container.IsRegistered<Vantrel::Core::IApplicationController>())
        container.RegisterFactory<Vantrel::Core::IApplicationController>(
            [] { return std::make_shared<TControladorDesktop>(); }, Platform::Di::TLifetime::Singleton);
    // The constructor runs inside the factory, so the connection is picked when the service is
    // resolved; SetConexao has to come before that, not before this registration.
    if (!container.IsRegistered<IReceitaService>())
        container.RegisterFactory<IReceitaService>([] { return std::make_shared<TReceitaServiceTeste>(); });
    if (!container.IsRegistered<IDamService>())
        container.RegisterFactory<IDamService>([] { return std::make_shared<TDamServiceTeste>(); });
    // Comes after the registrations so that they are part of what is built, and runs even when
    // none was added.
    container.Build();
}

} // namespace Zuv::Iptu::Testing
