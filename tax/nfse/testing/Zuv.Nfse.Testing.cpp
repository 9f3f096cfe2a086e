// Test support of the invoice service and the invoice's tax engine.
#include "Zuv.Nfse.Testing.h"

#include <mutex>
#include "DataService.Interfaces.h"
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Mapping.h"
#include "Vantrel.Persistence.DAO.h"
#include "DataService.Dam.h"
#include "DataService.Receita.h"
#include "Zuv.Dam.Registration.h"
#include "Zuv.Dam.Testing.Processo.h"
#include "Zuv.Model.Registration.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Nfse.Registration.h"
#include "Zuv.Registers.Registration.h"

namespace Zuv::Nfse::Testing {

using namespace Zuv::Model;
using Platform::Db::IDBConnection;
using Zuv::Dam::Testing::Vincular;

namespace {

// Gives the invoice tests a migrated database, a container of services and a printer that records
// calls instead of printing. A TNotaFiscalDatabase registers the classes and services once for the
// process, opens its own database, resets the shared state and runs the seeds; tests then add
// invoices and DAMs through SQL helpers and read the effects back. The container, the printer, the
// dialog form and the DAM host are shared by the whole process, so two of these fixtures must not
// be alive at the same time. The destructor takes the hooks away again before it closes the
// connection and the database.
Zuv::Dam::Testing::TProcessoServicos& ProcessoNotas() {
    static Zuv::Dam::Testing::TProcessoServicos processo("No invoice test database is open");
    return processo;
}

// The container's factory and the fixture both receive this one object, so a failure that a test
// arms is the one the service meets, and the calls the service makes are the ones the test reads.
std::shared_ptr<TImpressoraNotas> ImpressoraDoProcesso() {
    static auto impressora = std::make_shared<TImpressoraNotas>();
    return impressora;
}

// Runs at the first fixture and is skipped by later ones, because the registrations and the built
// container last as long as the process. If the lambda throws, call_once leaves the flag open and
// the next fixture tries again.
void PrepararProcessoNotas() {
    static std::once_flag once;
    std::call_once(once, [] {
        Zuv::Model::RegisterModelClasses();
        Zuv::Dam::RegisterDamClasses();
        Zuv::Registers::RegisterRegistersClasses();
        Zuv::Nfse::RegisterNfseClasses();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
        auto& container = Platform::Di::GlobalContainer();
        // The process services go in first, then the bindings of the invoice code. They are bound
        // to an object that outlives each fixture, so a later database can be opened behind them
        // without registering again.
        ProcessoNotas().Registrar(container);
        Vincular<IDamService, Zuv::Dam::TDamService>(container);
        Vincular<IReceitaService, Zuv::Dam::TReceitaService>(container);
        Vincular<IParametroService, Zuv::Registers::TParametroService>(container);
        Vincular<INotaFiscalService, TNotaFiscalService>(container);
        // The factory hands out the recording printer wherever IDocumentPrinter is resolved, so no
        // report is rendered.
        container.RegisterFactory<IDocumentPrinter>([] { return ImpressoraDoProcesso(); },
                                                    Platform::Di::TLifetime::Singleton);
        // Comes last, when the bindings above are complete; a new binding belongs before this
        // line.
        container.Build();
    });
}

// Run in this order, so rows come before those that refer to them: the city before its street and
// district, service 701 before the contributors, receitas 801 to 804 before the parameters that
// name them. UPDATE OR INSERT tolerates code rows that already exist, while a plain INSERT needs
// its id free. The three DELETEs leave only the 2025 rows in the rate tables. The IR deductions
// make neighbouring bands meet: at 2826.65, 7.5 % less 182.16 and 15 % less 394.16 both give
// 29.84, so limits, rates and deductions change together.
const char* const SeedsNotas[] = {
    "UPDATE OR INSERT INTO TI_NOTA_NUMERACAO (COD_NUMERACAO, DESCRICAO) VALUES ('A', 'AUTOMATICA') "
    "MATCHING (COD_NUMERACAO)",
    "UPDATE OR INSERT INTO TI_NOTA_NUMERACAO (COD_NUMERACAO, DESCRICAO) VALUES ('D', 'DATA') MATCHING "
    "(COD_NUMERACAO)",
    "UPDATE OR INSERT INTO TI_NOTA_NUMERACAO (COD_NUMERACAO, DESCRICAO) VALUES ('N', 'NORMAL') MATCHING "
    "(COD_NUMERACAO)",
    "UPDATE OR INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (1, 'NOTA FISCAL') MATCHING "
    "(COD_DAM_TIPO)",
    "INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (10, '4106902', 'CURITIBA', 'PR')",
    "INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) "
    "VALUES (10, 'Rua XV de Novembro', 1, 10)",
    "INSERT INTO TB_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (10, 'Centro', 10)",
    "INSERT INTO TB_SERVICO (ID_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
    "REDUCAO_BASE_CALCULO) VALUES (701, 'Consultoria', 5, 'S', 'S', 0)",
    "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, "
    "SIMPLES_NACIONAL, "
    "CEP, ENDERECO_NUMERO, ID_LOGRADOURO, ID_BAIRRO, REGIME_ESPECIAL_TRIBUTACAO, ID_SERVICO) VALUES (501, "
    "'02', 'F', "
    "'52998224725', 1, 'Maria Autonoma', 'N', '80020310', '10', 10, 10, 0, 701)",
    "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, "
    "SIMPLES_NACIONAL, "
    "CEP, ENDERECO_NUMERO, ID_LOGRADOURO, ID_BAIRRO, REGIME_ESPECIAL_TRIBUTACAO, ID_SERVICO) VALUES (502, "
    "'02', 'J', "
    "'11222333000181', 1, 'Empresa Normal Ltda', 'N', '80020310', '20', 10, 10, 0, 701)",
    "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, "
    "SIMPLES_NACIONAL, "
    "CEP, ENDERECO_NUMERO, ID_LOGRADOURO, ID_BAIRRO, REGIME_ESPECIAL_TRIBUTACAO, ID_SERVICO) VALUES (503, "
    "'02', 'J', "
    "'11444777000161', 1, 'Empresa Simples ME', 'S', '80020310', '30', 10, 10, 0, 701)",
    "INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, ENDERECO_NUMERO, CEP, CPF_CNPJ, ORGAO_PUBLICO, "
    "ID_LOGRADOURO, "
    "ID_BAIRRO) VALUES (601, 'J', 'Prefeitura Municipal', '1', '80020310', '76417005000186', 'S', 10, 10)",
    "INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, ENDERECO_NUMERO, CEP, CPF_CNPJ, ORGAO_PUBLICO, "
    "ID_LOGRADOURO, "
    "ID_BAIRRO) VALUES (602, 'J', 'Comercio Privado SA', '2', '80020310', '04252011000110', 'N', 10, 10)",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
    "VALUES (801, '11180200', 'ISS', 'I', 0, 'N')",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
    "VALUES (802, '11180300', 'INSS', 'I', 0, 'N')",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
    "VALUES (803, '11130311', 'IRPF', 'I', 0, 'N')",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
    "VALUES (804, '11130312', 'IRPJ', 'I', 0, 'N')",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
    "VALUES (805, '11210100', 'Taxa de Expediente', 'V', 15, 'N')",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO, VALOR_TETO) "
    "VALUES (806, '11210200', 'Taxa Percentual', 'I', 2, 'S', 500)",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
    "VALUES (807, '11210300', 'Taxa em UFM', 'U', 3, 'N')",
    "DELETE FROM TB_IR",
    "DELETE FROM TB_INSS",
    "DELETE FROM TB_UFIR",
    // The monthly income-tax table of 2025 (lower limits of the four taxed bands) and its simplified
    // deduction.
    "INSERT INTO TB_IR (ID_IR, DATA, DEDUCAO_SIMPLIFICADA, FAIXA1, ALIQUOTA1, DEDUCAO1, FAIXA2, ALIQUOTA2, "
    "DEDUCAO2, "
    "FAIXA3, ALIQUOTA3, DEDUCAO3, FAIXA4, ALIQUOTA4, DEDUCAO4, ALIQUOTA_IRPJ) VALUES (1, '2025-01-01', "
    "607.20, "
    "2428.80, 7.5, 182.16, 2826.65, 15, 394.16, 3751.05, 22.5, 675.49, 4664.68, 27.5, 908.73, 1.5)",
    "INSERT INTO TB_INSS (ID_INSS, DATA, ALIQUOTA, VALOR_TETO) VALUES (1, '2025-01-01', 11, 8000)",
    "INSERT INTO TB_UFIR (ID_UFIR, DATA, VALOR) VALUES (1, '2025-01-01', 4.50)",
    "UPDATE TB_PARAMETROS SET ID_RECEITA_ISS = 801, ID_RECEITA_INSS = 802, ID_RECEITA_IRPF = 803, "
    "ID_RECEITA_IRPJ = 804, ID_RECEITA_TAXA = 805, COD_NOTA_NUMERACAO = 'A', NFSE_ADN_API_AMBIENTE = 0, "
    "NOTA_SERIE = 'A'",
};

// The statements of the fixture mark their parameters with "?"; the database layer binds named ones.
std::string ParametrosNomeados(const std::string& ASql) {
    // Numbers the marks from 1 in order of appearance: "A = ? AND B = ?" becomes "A = :P1 AND B =
    // :P2". Text without a mark comes back unchanged.
    std::string sql;
    int n = 0;
    // The scan knows nothing of SQL quoting, so a question mark inside a string literal would
    // become a parameter too; pass such text as a value instead.
    for (char c : ASql)
        if (c == '?')
            sql += ":P" + std::to_string(++n);
        else
            sql += c;
    return sql;
}

} // namespace

// Stands in for the real printer and notes what it was asked to print. The document output
// argument is unnamed because it isn't used.
void TImpressoraNotas::ImprimirNotaFiscal(int AId, bool ANota, bool AOp, bool ADam, bool AVias,
                                          const std::string& ATipoRecibo, const TDocumentOutput&) {
    // The failure works once: the flag is cleared before the throw, so a second attempt goes
    // through. The failed call leaves no entry in Notas.
    if (FalharProxima) {
        FalharProxima = false;
        throw Platform::Rtl::EInvalidOperation("Objeto nome_op1 não encontrado no relatório frxNotaFiscal");
    }
    // Read as the printer reads: on the calling thread's connection, inside the transaction.
    const auto linhas = Zuv::Migrations::Testing::Rows(
        *Platform::Di::GlobalContainer().Resolve<IDBConnection>(),
        "SELECT STATUS, QTD_EMITIDA FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID", {TValue(AId)});
    // Status and print count are stored as they stood at the moment of printing. A test can thus
    // tell whether the service updated the invoice before or after it called the printer, which
    // the final row wouldn't show.
    Notas.push_back(
        {AId, ANota, AOp, ADam, AVias, ATipoRecibo, linhas.at(0)[0].AsString(), linhas.at(0)[1].AsInteger()});
}

// The order matters: services are registered before a connection is opened for them, and the seeds
// run last because they need that connection.
TNotaFiscalDatabase::TNotaFiscalDatabase() {
    PrepararProcessoNotas();
    FDb = std::make_unique<Zuv::Migrations::Testing::TMigratedDatabase>(58);
    FConexao = FDb->Connect();
    // Hands the fixture's connection to the process services, the same one that Servico and Dao
    // use, so the code under test and the test's own SQL work on one connection.
    ProcessoNotas().Abrir(FConexao);
    // The printer outlives the fixture, so calls and an armed failure left by an earlier test have
    // to be wiped here.
    ImpressoraDoProcesso()->Notas.clear();
    ImpressoraDoProcesso()->FalharProxima = false;
    // Dialogs go to a headless form, so no window waits for an answer; the fixture keeps its own
    // reference to read the messages later.
    FDialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(FDialogos);
    Zuv::Dam::SetDamHost(ProcessoNotas().Host());
    // The seeds hold no question marks, so Exec passes them on as they are. The loop takes the
    // size from the array, and a new statement needs only its comma; without it, two literals
    // would merge into one.
    for (const char* sql : SeedsNotas)
        Exec(sql);
}

// Clears the process-wide hooks first, so nothing reaches a fixture that is going away. The print
// dialog hook is cleared too, although the constructor doesn't set it, because a test may have
// done so. The resets then go from user to used: the parameter service, the connection, the
// database.
TNotaFiscalDatabase::~TNotaFiscalDatabase() {
    Zuv::Dam::SetDamHost({});
    TNotaFiscalService::SetDialogoImpressao(nullptr);
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
    ProcessoNotas().Fechar();
    FParametros.reset();
    FConexao.reset();
    FDb.reset();
}

// Values match the marks by position, first value to first mark, so both must be kept in the same
// order.
void TNotaFiscalDatabase::Exec(const std::string& ASql, const std::vector<TValue>& AParams) {
    Zuv::Migrations::Testing::Exec(Sql(), ParametrosNomeados(ASql), AParams);
}

// For queries with a single result, with the same marks and value order as Exec.
TValue TNotaFiscalDatabase::Valor(const std::string& ASql, const std::vector<TValue>& AParams) {
    return Zuv::Migrations::Testing::Scalar(Sql(), ParametrosNomeados(ASql), AParams);
}

// Builds a new service at each call, outside the container, over a DAO on the fixture's own
// connection. Two calls give two services that share the data but not the object.
std::shared_ptr<TNotaFiscalService> TNotaFiscalDatabase::Servico() {
    return std::make_shared<TNotaFiscalService>(
        std::make_shared<Vantrel::Persistence::TGenericDAO<TNotaFiscal>>(true, FConexao));
}

// The service is resolved at the first call and reused, while the row is asked of it again at each
// call. The destructor lets go of it before the connection.
std::shared_ptr<TParametro> TNotaFiscalDatabase::Parametros() {
    // The service stays, so that the row's lazy references can still be read.
    if (!FParametros)
        FParametros = Platform::Di::GlobalContainer().Resolve<IParametroService>();
    return FParametros->getParametroFromDB();
}

std::shared_ptr<Vantrel::Persistence::IDAO<void>> TNotaFiscalDatabase::Dao() {
    return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, FConexao);
}

std::vector<std::string> TNotaFiscalDatabase::Mensagens() {
    return FVistas.Novas(*FDialogos);
}

// Goes to the process services and not to a member of the fixture, so the services resolved from
// the container see the refusal.
void TNotaFiscalDatabase::NegarPermissao(const std::string& AChave) {
    ProcessoNotas().Negar(AChave);
}

TImpressoraNotas& TNotaFiscalDatabase::Impressora() {
    return *ImpressoraDoProcesso();
}

// Writes an invoice straight into the table, bypassing the service, so a test can start from a
// state of its choosing.
int TNotaFiscalDatabase::NovaNota(const RNovaNota& ANota) {
    // An id of 0 means the next number of the counter. A given id doesn't move the counter, so it
    // must stay clear of the numbers the counter will still reach, or the insert collides.
    const int id = ANota.Id ? ANota.Id : ++FProximaNota;
    // Empty text becomes a null and not a zero, so a test can tell a tax that is missing from one
    // that amounts to 0.
    const auto valor = [](const std::string& AValor) {
        return AValor.empty() ? TValue() : TValue(D(AValor.c_str()));
    };
    // Follows the same rule as the amount, so a tax has its receita id, its type and its value
    // together, or has none of them.
    const auto receita = [](const std::string& AValor, int AId) {
        return AValor.empty() ? TValue() : TValue(AId);
    };
    const auto tipo = [](const std::string& AValor, const char* ATipo) {
        return AValor.empty() ? TValue() : TValue(std::string(ATipo));
    };
    // The amounts are taken as given, not calculated from the fixed base and rates: for an Iss of
    // "50" the row agrees, as 1000 at 5 % is 50, but another text is stored just the same. Bases
    // and rates stay filled when a tax is left out. Taxa appears twice among the values because it
    // fills both reference and amount. Keep the 23 marks and the 23 values in step when a column
    // is added.
    Exec("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, DATA_LANCAMENTO, DATA_VENCIMENTO, "
         "QTD_EMITIDA, "
         "TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, ALIQUOTA_BASE_CALCULO, STATUS, ID_PRESTADOR, "
         "ID_TOMADOR, "
         "ID_SERVICO, NOTA_SERIE, NFSE_API_ATTEMPTS, NFSE_API_ADN_STATUS, "
         "ISS_ID, ISS_TIPO_VALOR, ISS_BASE_CALCULO, ISS_REFERENCIA, ISS_VALOR, "
         "TAXA_ID, TAXA_TIPO_VALOR, TAXA_BASE_CALCULO, TAXA_REFERENCIA, TAXA_VALOR, "
         "IR_ID, IR_TIPO_VALOR, IR_BASE_CALCULO, IR_REFERENCIA, IR_VALOR, "
         "INSS_ID, INSS_TIPO_VALOR, INSS_BASE_CALCULO, INSS_REFERENCIA, INSS_VALOR) VALUES (?, ?, ?, ?, ?, "
         "?, 1000, "
         "1000, 100, ?, ?, ?, 701, 'A', 0, ?, ?, ?, 1000, 5, ?, ?, ?, 0, ?, ?, ?, ?, 1000, 1.5, ?, ?, ?, "
         "1000, 11, ?)",
         {TValue(id),
          TValue(ANota.Codigo ? ANota.Codigo : id),
          TValue(ANota.Data),
          TValue(ANota.Data),
          TValue(ANota.QtdEmitida),
          TValue(ANota.TipoRecibo),
          TValue(ANota.Status),
          TValue(ANota.Prestador),
          TValue(ANota.Tomador),
          ANota.AdnStatus.empty() ? TValue() : TValue(ANota.AdnStatus),
          receita(ANota.Iss, ReceitaIss),
          tipo(ANota.Iss, "I"),
          valor(ANota.Iss),
          receita(ANota.Taxa, TaxaV),
          tipo(ANota.Taxa, "V"),
          valor(ANota.Taxa),
          valor(ANota.Taxa),
          receita(ANota.Ir, ReceitaIrpf),
          tipo(ANota.Ir, "I"),
          valor(ANota.Ir),
          receita(ANota.Inss, ReceitaInss),
          tipo(ANota.Inss, "I"),
          valor(ANota.Inss)});
    return id;
}

// Adds a DAM tied to the invoice through ID_DOCUMENTO with type 1, which the seeds name NOTA
// FISCAL. The contributor is fixed at 501, whatever the invoice's provider is.
int TNotaFiscalDatabase::NovoDam(int ANota, const std::string& AStatus, const std::string& AValor) {
    const int id = ++FProximoDam;
    // One amount fills the total, the instalment and the single receita, so the three agree.
    // Unlike in NovaNota, empty text isn't turned into null here, so AValor needs a number.
    Exec("INSERT INTO TB_DAM (ID_DAM, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_DOCUMENTO, ID_TIPO_DAM, "
         "ID_CONTRIBUINTE, "
         "PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_TOTAL, VALOR_PARCELA, "
         "REC1_ID, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, STATUS, QTD_IMPRESSAO, "
         "PIX) "
         "VALUES (?, '2025-06-10', '2025-06-10', ?, 1, 501, 0, 1, 1000, 100, ?, ?, 801, 'I', 1000, 5, ?, ?, "
         "0, 'N')",
         {TValue(id), TValue(ANota), TValue(D(AValor.c_str())), TValue(D(AValor.c_str())),
          TValue(D(AValor.c_str())), TValue(AStatus)});
    return id;
}

// Reads the column by SQL and not through an entity, so it shows what is stored and not what a
// loaded object remembers.
std::string TNotaFiscalDatabase::Status(int ANota) {
    return Valor("SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(ANota)}).AsString();
}

} // namespace Zuv::Nfse::Testing
