// The payroll uploads over HTTP on the suite's test host: inserts and updates by natural key with their
// answer lines, the company of the call, whole calls rolled back on a missing employee, pay item or company,
// the change log, and two uploads of one new key at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Platform.Db.Query.h"
#include "Suite.Host.Testing.h"
#include "Vantrel.XData.Json.h"

namespace {

using Suite::Host::Testing::TSuiteTestHost;
using Vantrel::XData::TJsonValue;

// Runs the uploads over HTTP against one test host of the tenant demo and checks the answer lines
// and the rows they leave in the database. The host and token are made once and shared, while
// SetUp empties the tables and inserts one company before each test, so row counts start from
// zero. Small helpers build the JSON bodies as text, post them, and reduce an answer or a query to
// one short string to compare. Order matters inside a test: pay items go up before the employees
// that name them, and an employee before its dependants and instalments.
constexpr const char* SCnpj = "11222333000181";

class JuxSyncHttp : public ::testing::Test {
protected:
    // The token is kept in a static member because Enviar takes it as its default argument, and a
    // default argument is read at each call, so the value set here is the one sent.
    static void SetUpTestSuite() {
        FHost = std::make_unique<TSuiteTestHost>(std::vector<std::string>{"demo"});
        FHost->Start();
        FToken = TSuiteTestHost::Token("demo");
    }
    static void TearDownTestSuite() { FHost.reset(); }
    void SetUp() override {
        FDb = FHost->ConnectAsTenant("demo");
        // Tables that hold references come before the ones they point to: pay entries, dependants
        // and instalments before the employee, and the company last. In another order a foreign
        // key between them could refuse the delete.
        for (const char* table :
             {"tb_funcionario_financeiro", "tb_funcionario_dependente", "tb_funcionario_parcelamento",
              "tb_funcionario", "tb_filial", "tb_lotacao", "tb_cargo", "tb_verba", "tb_local_trabalho",
              "tb_convenio_banco", "tb_sindicato", "tb_log", "tc_empresa"})
            Exec(std::string("DELETE FROM juxsync.") + table);
        // The row takes its id from the table's sequence, so no test may count on a fixed company
        // id.
        Exec(std::string("INSERT INTO juxsync.tc_empresa (id, cnpj, razao_social) VALUES "
                         "(nextval('juxsync.tc_empresa_id_seq'), '") +
             SCnpj + "', 'Prefeitura')");
        // The table was emptied above and holds a single row, so this is one id without a comma.
        // It stays text because the tests join it into SQL and compare it with Sql results.
        Empresa = Sql("SELECT id FROM juxsync.tc_empresa");
    }

    void Exec(const std::string& ASql) { FDb->CreateQuery()->ExecSQL(ASql); }
    // The first column of the rows, joined by ",".
    std::string Sql(const std::string& ASql) {
        auto q = FDb->CreateQuery();
        q->SetSQLText(ASql);
        q->Open();
        std::string text;
        // Rows 01:1 and 02:1 give "01:1,02:1", and no rows give an empty string. A null is written
        // as <null>, so it cannot pass for an empty value in a comparison.
        for (; !q->Eof(); q->Next())
            text +=
                (text.empty() ? "" : ",") + (q->Fields()[0].IsNull() ? "<null>" : q->Fields()[0].AsString());
        return text;
    }
    // Posts to the operation's path under juxsync/JuxSync for the tenant demo. The access test
    // passes an empty token or another tenant's in place of the default.
    static Platform::Http::Testing::TClientResponse
    Enviar(const std::string& AOperation, const std::string& ABody, const std::string& AToken = FToken) {
        return FHost->PostJson(FHost->TenantUrl("demo", "juxsync/JuxSync/" + AOperation), ABody, AToken);
    }
    // The answer lines as "Codigo:Flag", joined by ","; the status and body when the call failed.
    static std::string Linhas(const Platform::Http::Testing::TClientResponse& AResponse) {
        // A failed call has no answer lines to read. Returning its status and body makes the
        // caller's comparison fail with the server's message in view.
        if (AResponse.Status != 200)
            return std::to_string(AResponse.Status) + " " + AResponse.Body;
        std::string text;
        const TJsonValue answer = TJsonValue::Parse(AResponse.Body);
        for (const auto& line : answer.Find("value")->Items())
            text += (text.empty() ? "" : ",") + line.Find("Codigo")->Text() + ":" + line.Find("Flag")->Text();
        return text;
    }
    // AItems is the inside of the array, so several objects are passed joined by commas. List
    // Cargos with one item gives {"Cnpj":"11222333000181","Cargos":[{"Codigo":"01"}]}. Nothing is
    // escaped, so the arguments must already be valid JSON text.
    static std::string Chamada(const std::string& AList, const std::string& AItems,
                               const std::string& ACnpj = SCnpj) {
        return R"({"Cnpj":")" + ACnpj + R"(",")" + AList + R"(":[)" + AItems + "]}";
    }
    // Stores the pay items that later employees and instalments name by code. ASSERT_EQ leaves
    // only this function, so the calling test goes on after a failure here.
    void Verbas(const std::string& AItems) {
        const auto r = Enviar("EnviarVerbas", Chamada("Verbas", AItems));
        ASSERT_EQ(r.Status, 200) << r.Body;
    }
    // The employee call carries its pay period beside the list, so Chamada does not fit. The
    // period applies to the whole call: the entries' rows are later read back as 202601/1/false.
    static std::string Funcionarios(const std::string& AItems, const std::string& ACompetencia = "202601") {
        return R"({"Cnpj":")" + std::string(SCnpj) + R"(","Competencia":")" + ACompetencia +
               R"(","Periodo":1,"PeriodoFim":false,"Funcionarios":[)" + AItems + "]}";
    }
    // AMatricula holds the registration number and its check digit parted by a bar, as in
    // "123456|7". AVerbas is the inside of the pay entry array, and an empty string makes an
    // employee without entries.
    static std::string Funcionario(const std::string& AMatricula, const std::string& ANome,
                                   const std::string& AVerbas) {
        return R"({"Id":0,"Matricula":")" + AMatricula + R"(","Nome":")" + ANome +
               R"(","NascimentoData":"1980-02-03","SalarioBase":1234.56,"HorasSemanais":40,"Verbas":[)" +
               AVerbas + "]}";
    }
    // AValor goes in without quotes and must be the text of a JSON number, such as "100.10".
    // AVerba is the code of a pay item, which the upload looks up among the stored ones.
    static std::string Lancamento(const std::string& AVerba, const std::string& AValor) {
        return R"({"Id":0,"VerbaCodigo":")" + AVerba + R"(","Referencia":30,"Valor":)" + AValor +
               R"(,"Incidencia":"S"})";
    }

    static inline std::unique_ptr<TSuiteTestHost> FHost;
    static inline std::string FToken;
    std::shared_ptr<Platform::Db::IDBConnection> FDb;
    std::string Empresa;
};

// Seven operations go through the same steps: two new codes, then the same codes again. This keeps
// their key handling alike; a new register is covered by adding its operation, list name and table
// to the cases.
TEST_F(JuxSyncHttp, RegistersInsertThenUpdateByCodeKeepingOneActiveRowOfTheCallsCompany) {
    struct Case {
        std::string Operation, List, Table;
    };
    // The list name must be the operation's own argument name, since it becomes the JSON field.
    // The table is given without its schema, which is added below.
    for (const auto& c : std::vector<Case>{{"EnviarFiliais", "Filiais", "tb_filial"},
                                           {"EnviarLotacoes", "Lotacoes", "tb_lotacao"},
                                           {"EnviarCargos", "Cargos", "tb_cargo"},
                                           {"EnviarVerbas", "Verbas", "tb_verba"},
                                           {"EnviarLocais", "Locais", "tb_local_trabalho"},
                                           {"EnviarConvenios", "Convenios", "tb_convenio_banco"},
                                           {"EnviarSindicatos", "Sindicatos", "tb_sindicato"}}) {
        // The client's key and company are not the row's: the server makes the key, the call names the
        // company.
        const std::string first = R"({"Id":987654,"Codigo":"01","Empresa":{"Id":424242}},{"Codigo":"02"})";
        EXPECT_EQ(Linhas(Enviar(c.Operation, Chamada(c.List, first))), "01:SYNC:I,02:SYNC:I") << c.Operation;
        // The codes come in the opposite order this time. The answer must follow the order of the
        // items sent, and both must be found as existing rows.
        EXPECT_EQ(
            Linhas(Enviar(c.Operation,
                          Chamada(c.List, R"({"Codigo":"02"},{"Codigo":"01","Empresa":{"Id":424242}})"))),
            "02:SYNC:A,01:SYNC:A")
            << c.Operation;
        const std::string table = "juxsync." + c.Table;
        // Had the second call inserted instead of updating, this would read "01:2,02:2".
        EXPECT_EQ(Sql("SELECT codigo || ':' || count(*) FROM " + table +
                      " WHERE ativo GROUP BY codigo ORDER BY codigo"),
                  "01:1,02:1")
            << c.Operation;
        // DISTINCT leaves one value only if the rows agree, so equality with Empresa shows that
        // 424242 from the item was not stored.
        EXPECT_EQ(Sql("SELECT DISTINCT empresa_id FROM " + table), Empresa) << c.Operation;
        EXPECT_EQ(Sql("SELECT count(*) FROM " + table + " WHERE id = 987654"), "0") << c.Operation;
    }
    // The values of an update are the item's as sent.
    ASSERT_EQ(
        Linhas(Enviar(
            "EnviarCargos",
            Chamada("Cargos", R"({"Codigo":"01","Descricao":"Fiscal","Valor":2500.5,"HorasSemanais":30})"))),
        "01:SYNC:A");
    // The value sent as 2500.5 reads back as 2500.50, because the column shows two decimals.
    EXPECT_EQ(Sql("SELECT descricao || '/' || valor || '/' || horas_semanais FROM juxsync.tb_cargo WHERE "
                  "codigo = '01'"),
              "Fiscal/2500.50/30");
    // An inactive row is invisible: the same code comes in as a new active row beside it.
    Exec("UPDATE juxsync.tb_cargo SET ativo = false WHERE codigo = '02'");
    EXPECT_EQ(Linhas(Enviar("EnviarCargos", Chamada("Cargos", R"({"Codigo":"02"})"))), "02:SYNC:I");
    // The count has no filter on ativo, so it finds the inactive row and the new one: 1 + 1 = 2.
    EXPECT_EQ(Sql("SELECT count(*) FROM juxsync.tb_cargo WHERE codigo = '02'"), "2");
}

// Follows one employee through insert, update and a second pay period, then adds a dependant and
// an instalment, so that the reading checks at the end have stored data of each kind to look for.
TEST_F(JuxSyncHttp, EmployeesAndTheirPayEntriesAreKeptAndUpdated) {
    Verbas(R"({"Codigo":"V1"},{"Codigo":"V2"},{"Codigo":"V3"})");
    const std::string tres =
        Lancamento("V1", "100.10") + "," + Lancamento("V2", "200.20") + "," + Lancamento("V3", "300.30");
    // The number is sent with blanks around both parts. The answer line shows it trimmed and
    // without its check digit.
    EXPECT_EQ(Linhas(Enviar("EnviarFuncionarios", Funcionarios(Funcionario(" 123456 | 7 ", "Ana", tres)))),
              "123456:SYNC:I");
    // The one text " 123456 | 7 " is stored in two columns, 123456 and 7, which the query joins
    // again with a dash.
    EXPECT_EQ(
        Sql("SELECT matricula || '-' || matricula_dv || '/' || nome || '/' || nascimento_data || '/' || "
            "salario_base FROM juxsync.tb_funcionario"),
        "123456-7/Ana/1980-02-03/1234.56");
    // The pay items and the period are the same as before and only the values differ, so the three
    // stored entries must take the new values.
    const std::string again =
        Lancamento("V1", "111.11") + "," + Lancamento("V2", "222.22") + "," + Lancamento("V3", "333.33");
    EXPECT_EQ(Linhas(Enviar("EnviarFuncionarios", Funcionarios(Funcionario("123456|7", "Ana Maria", again)))),
              "123456:SYNC:A");
    EXPECT_EQ(Sql("SELECT count(*) FROM juxsync.tb_funcionario"), "1");
    EXPECT_EQ(Sql("SELECT nome FROM juxsync.tb_funcionario"), "Ana Maria");
    // Ordering by code makes the text stable, and a duplicated entry would show as a second V1, V2
    // or V3.
    EXPECT_EQ(Sql("SELECT v.codigo || '=' || f.valor || '/' || f.competencia || '/' || f.periodo || '/' || "
                  "f.periodo_fim FROM juxsync.tb_funcionario_financeiro f JOIN juxsync.tb_verba v ON v.id = "
                  "f.verba_id ORDER BY v.codigo"),
              "V1=111.11/202601/1/false,V2=222.22/202601/1/false,V3=333.33/202601/1/false");
    // Another competence is another pay entry.
    EXPECT_EQ(
        Linhas(Enviar("EnviarFuncionarios",
                      Funcionarios(Funcionario("123456|7", "Ana Maria", Lancamento("V1", "1")), "202602"))),
        "123456:SYNC:A");
    // Three entries of 202601 and one of 202602 make 4. Uploading only V1 for the new period
    // leaves the earlier entries in place.
    EXPECT_EQ(Sql("SELECT count(*) FROM juxsync.tb_funcionario_financeiro"), "4");
    // One dependant and one instalment of the employee.
    EXPECT_EQ(Linhas(Enviar("EnviarDependentes",
                            Chamada("Dependentes", R"({"Matricula":"123456|7","Codigo":"01","Nome":"Bia",)"
                                                   R"("NascimentoData":"2012-05-06","DepIr":"S"})"))),
              "01:SYNC:I");
    EXPECT_EQ(Linhas(Enviar("EnviarParcelamentos",
                            Chamada("Parcelamentos", R"({"Matricula":"123456|7","Codigo":"P1","DataInicio":)"
                                                     R"("2026-01-01","VerbaCodigo":"V2","Situacao":"A",)"
                                                     R"("ParcelaQtd":10,"ParcelaValor":50.5})"))),
              "P1:SYNC:I");
    // The employees' data is stored, and no caller of the tenant reads it: the employee has no route, and its
    // pay entries, dependants and instalments grant nothing, also through the generic sets and with
    // references expanded.
    const std::string id = Sql("SELECT id FROM juxsync.tb_funcionario");
    const std::string dependente = Sql("SELECT id FROM juxsync.tb_funcionario_dependente");
    struct RCaso {
        std::string Caminho;
        int Status;
    };
    // A 404 stands where the employee's own service operations have no route, and a 403 where a
    // set is reached but refuses the read. The entity set forms cover the whole set, one key and
    // the way from an employee to its dependants.
    for (const auto& c :
         std::vector<RCaso>{{"juxsync/JuxSyncFuncionario/Get?Id=" + id, 404},
                            {"juxsync/JuxSyncFuncionario/List", 404},
                            {"juxsync/JuxSyncFuncionario", 403},
                            {"juxsync/JuxSyncFuncionario(" + id + ")", 403},
                            {"juxsync/JuxSyncFuncionario(" + id + ")/Dependentes", 403},
                            {"juxsync/JuxSyncFuncionarioDependente/List", 403},
                            {"juxsync/JuxSyncFuncionarioDependente/Get?Id=" + dependente, 403},
                            {"juxsync/JuxSyncFuncionarioDependente(" + dependente + ")", 403},
                            {"juxsync/JuxSyncFuncionarioFinanceiro/List", 403},
                            {"juxsync/JuxSyncFuncionarioFinanceiro", 403},
                            {"juxsync/JuxSyncFuncionarioParcelamento/List", 403},
                            {"juxsync/JuxSyncFuncionarioParcelamento", 403}}) {
        const auto r = FHost->Send("GET", FHost->TenantUrl("demo", c.Caminho), FToken);
        EXPECT_EQ(r.Status, c.Status) << c.Caminho << " " << r.Body;
        // Both names are in the database by now, so finding either in a body would mean that a
        // refused answer still carried stored data.
        EXPECT_EQ(r.Body.find("Ana"), std::string::npos) << c.Caminho;
        EXPECT_EQ(r.Body.find("Bia"), std::string::npos) << c.Caminho;
    }
    // The registers stay readable.
    EXPECT_EQ(FHost->Send("GET", FHost->TenantUrl("demo", "juxsync/JuxSyncVerba/List"), FToken).Status, 200);
}

// The cases share one database without cleaning between them. That works because each must leave
// the counted tables empty, and V1, which is uploaded first, lies in a table that is not counted.
TEST_F(JuxSyncHttp, AFailingItemStoresNothingOfTheCall) {
    Verbas(R"({"Codigo":"V1"})");
    struct Case {
        std::string What, Operation, Body;
        int Status;
        std::string Message;
    };
    // The first case puts two storable employees before the failing one, so an empty table
    // afterwards shows that finished items are undone too. Status 500 goes with records that
    // cannot be stored, and 400 with input of the wrong form, such as a number without its check
    // digit or an item that is not an object.
    const std::vector<Case> cases{
        {"the third employee's pay item is missing", "EnviarFuncionarios",
         Funcionarios(Funcionario("111111|1", "A", Lancamento("V1", "1")) + "," +
                      Funcionario("222222|2", "B", Lancamento("V1", "2")) + "," +
                      Funcionario("333333|3", "C", Lancamento("V9", "3"))),
         500,
         "Erro ao processar funcionario com matricula 333333: Verba V9 nao localizada na tabela de verbas."},
        {"an unknown company", "EnviarCargos", Chamada("Cargos", R"({"Codigo":"01"})", "99999999000199"), 500,
         "Cnpj 99999999000199 nao localizado na tabela de empresas."},
        {"a registration number without its check digit", "EnviarFuncionarios",
         Funcionarios(Funcionario("111111|1", "A", "") + "," + Funcionario("222222", "B", "")), 400,
         "Erro ao processar funcionario com matricula 222222"},
        {"a dependant of an unknown employee", "EnviarDependentes",
         Chamada("Dependentes",
                 R"({"Matricula":"555555|5","Codigo":"01","Nome":"D","NascimentoData":"2010-01-01"})"),
         500,
         "Erro ao processar dependente com codigo 01: funcionario de matricula 555555|5 nao localizado na "
         "tabela de "
         "funcionarios."},
        // The database's refusal (a competence wider than its column) stays in the module's log.
        {"a value the database refuses", "EnviarFuncionarios",
         Funcionarios(Funcionario("111111|1", "A", Lancamento("V1", "1")), "2026011"), 500,
         "Internal server error"},
        {"an item that is no object", "EnviarCargos", Chamada("Cargos", R"({"Codigo":"01"},"02")"), 400,
         "Cargos"},
        {"a list that is no list", "EnviarCargos", R"({"Cnpj":"11222333000181","Cargos":{"Codigo":"01"}})",
         400, "Cargos"},
    };
    for (const auto& c : cases) {
        const auto r = Enviar(c.Operation, c.Body);
        EXPECT_EQ(r.Status, c.Status) << c.What << ": " << r.Body;
        // Only a part of the body is compared, so a case can name the piece that matters, such as
        // the list Cargos.
        EXPECT_NE(r.Body.find(c.Message), std::string::npos) << c.What << ": " << r.Body;
        // A database error text would name the table with its schema, so this prefix must not
        // appear in the answer.
        EXPECT_EQ(r.Body.find("juxsync."), std::string::npos) << c.What << ": " << r.Body;
        // Counts are never negative, so a sum of 0 means that each of the four tables is empty.
        EXPECT_EQ(
            Sql("SELECT (SELECT count(*) FROM juxsync.tb_funcionario) + (SELECT count(*) FROM "
                "juxsync.tb_funcionario_financeiro) + (SELECT count(*) FROM juxsync.tb_cargo) + (SELECT "
                "count(*) FROM juxsync.tb_funcionario_dependente)"),
            "0")
            << c.What;
    }
}

// Shows the two different lookups of a pay item: an entry of an employee accepts an inactive one,
// while an instalment needs it active. The employee is stored first, without entries, because
// dependants and instalments are attached to it by registration number.
TEST_F(JuxSyncHttp, DependantsAndInstalmentsFollowTheirEmployeeAndAnInactivePayItemOnlyServesPayEntries) {
    Verbas(R"({"Codigo":"V1"},{"Codigo":"V2"})");
    ASSERT_EQ(Linhas(Enviar("EnviarFuncionarios", Funcionarios(Funcionario("123456|7", "Ana", "")))),
              "123456:SYNC:I");
    // The number has blanks around the bar here, unlike the employee's own upload, and must still
    // reach the same employee.
    const std::string dependente =
        R"({"Matricula":"123456 | 7","Codigo":"01","Nome":"Bia","NascimentoData":"2012-05-06","DepIr":"S"})";
    EXPECT_EQ(Linhas(Enviar("EnviarDependentes", Chamada("Dependentes", dependente))), "01:SYNC:I");
    EXPECT_EQ(Linhas(Enviar("EnviarDependentes", Chamada("Dependentes", dependente))), "01:SYNC:A");
    const std::string parcela =
        R"({"Matricula":"123456|7","Codigo":"P1","DataInicio":"2026-01-01","VerbaCodigo":"V2","Situacao":"A","ParcelaQtd":10,"ParcelaValor":50.5})";
    EXPECT_EQ(Linhas(Enviar("EnviarParcelamentos", Chamada("Parcelamentos", parcela))), "P1:SYNC:I");
    // The instalment is matched by employee and pay item, not by its own code.
    const std::string outraParcela =
        R"({"Matricula":"123456|7","Codigo":"P2","DataInicio":"2026-02-01","VerbaCodigo":"V2","Situacao":"A","ParcelaQtd":5,"ParcelaValor":70})";
    // P2 names the same employee and the same pay item V2 as P1, so it updates that row. The
    // answer line carries the code just sent.
    EXPECT_EQ(Linhas(Enviar("EnviarParcelamentos", Chamada("Parcelamentos", outraParcela))), "P2:SYNC:A");
    // One row is left, and both its code and its number of instalments, 5 in place of 10, come
    // from the second item.
    EXPECT_EQ(Sql("SELECT codigo || '/' || parcela_qtd FROM juxsync.tb_funcionario_parcelamento"), "P2/5");
    // The dependant was sent twice and must exist once, joined to the employee and carrying the
    // company of the call.
    EXPECT_EQ(Sql("SELECT count(*) FROM juxsync.tb_funcionario_dependente d JOIN juxsync.tb_funcionario f ON "
                  "f.id = "
                  "d.funcionario_id WHERE f.matricula = '123456' AND d.empresa_id = " +
                  Empresa),
              "1");

    // The row is switched off directly in the table, so V1 still exists but is no longer active
    // for the uploads below.
    Exec("UPDATE juxsync.tb_verba SET ativo = false WHERE codigo = 'V1'");
    EXPECT_EQ(Linhas(Enviar("EnviarFuncionarios",
                            Funcionarios(Funcionario("123456|7", "Ana", Lancamento("V1", "9"))))),
              "123456:SYNC:A");
    const std::string parcelaV1 =
        R"({"Matricula":"123456|7","Codigo":"P3","DataInicio":"2026-01-01","VerbaCodigo":"V1","Situacao":"A","ParcelaQtd":1,"ParcelaValor":1})";
    // The same inactive V1 that the pay entry just accepted must be refused here, with the message
    // for a pay item that was not found.
    const auto r = Enviar("EnviarParcelamentos", Chamada("Parcelamentos", parcelaV1));
    EXPECT_EQ(r.Status, 500);
    EXPECT_NE(r.Body.find("Erro ao processar parcelamento com codigo P3: verba de codigo V1 nao localizada "
                          "na tabela de verbas."),
              std::string::npos)
        << r.Body;
}

// Log records have no natural key: a repeated Id adds a row instead of updating one. The table
// name may carry a description after a bar, which is stored apart from it.
TEST_F(JuxSyncHttp, ChangeLogRecordsAreAlwaysInsertedWithTheirTableSplit) {
    const std::string log =
        R"({"Id":"L-1","DataHora":"2026-03-05T10:11:12","Usuario":"ana","Tabela":"TB_CARGO","Operacao":1,"OperacaoTipo":"INSERT","Codigo":"01","Dados":"x","OutrasInformacoes":"y"})";
    const std::string comAlias =
        R"({"Id":"L-2","DataHora":"2026-03-05T10:11:12","Usuario":"ana","Tabela":" TB_VERBA  |  Verbas da folha ","Operacao":2})";
    EXPECT_EQ(Linhas(Enviar("EnviarLogs", Chamada("Logs", log + "," + log + "," + comAlias))),
              "L-1:SYNC:I,L-1:SYNC:I,L-2:SYNC:I");
    // " TB_VERBA  |  Verbas da folha " is split at the bar and both parts are trimmed. A name
    // without a bar gets an empty alias, not a null one: a null would turn the whole joined text
    // into <null>.
    EXPECT_EQ(Sql("SELECT tabela || '[' || alias || ']' || processado FROM juxsync.tb_log ORDER BY id"),
              "TB_CARGO[]false,TB_CARGO[]false,TB_VERBA[Verbas da folha]false");
}

// Both calls may look for the code before either has stored it. The pair of answers must still be
// one insert and one update, which requires the later call to see the row of the earlier one.
TEST_F(JuxSyncHttp, TwoUploadsOfOneNewKeyAtOnceLeaveOneActiveRow) {
    // A code is new only once, so each round uses its own, from C0 to C4. Several rounds give the
    // two calls more chances to overlap.
    for (int round = 0; round < 5; ++round) {
        const std::string codigo = "C" + std::to_string(round);
        // Each thread writes only its own element, and both are read after the joins, so no lock
        // is needed.
        std::string linhas[2];
        std::thread a([&] {
            linhas[0] = Linhas(Enviar("EnviarCargos", Chamada("Cargos", R"({"Codigo":")" + codigo + "\"}")));
        });
        std::thread b([&] {
            linhas[1] = Linhas(Enviar("EnviarCargos", Chamada("Cargos", R"({"Codigo":")" + codigo + "\"}")));
        });
        a.join();
        b.join();
        std::vector<std::string> got{linhas[0], linhas[1]};
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{codigo + ":SYNC:A", codigo + ":SYNC:I"})) << round;
        // The flags alone would not reveal a second active row, so the table is counted as well.
        EXPECT_EQ(Sql("SELECT count(*) FROM juxsync.tb_cargo WHERE ativo AND codigo = '" + codigo + "'"),
                  "1");
    }
}

TEST_F(JuxSyncHttp, TheUploadsNeedTheTenantsTokenAndTheEntitySetsOnlyRead) {
    // Without a token the caller is unknown and gets 401. The next call has a token, but of
    // another tenant, and gets 403.
    EXPECT_EQ(Enviar("EnviarCargos", Chamada("Cargos", R"({"Codigo":"01"})"), "").Status, 401);
    EXPECT_EQ(Enviar("EnviarCargos", Chamada("Cargos", R"({"Codigo":"01"})"), TSuiteTestHost::Token("outra"))
                  .Status,
              403);
    const auto list = FHost->Send("GET", FHost->TenantUrl("demo", "juxsync/JuxSyncCargo/List"), FToken);
    EXPECT_EQ(list.Status, 200) << list.Body;
    // The register's set can be listed with this token, as checked above, but writing through it
    // is refused, so the upload operations stay the way in.
    const auto post = FHost->PostJson(FHost->TenantUrl("demo", "juxsync/JuxSyncCargo/Post"),
                                      R"({"Entity": {"Codigo": "01"}})", FToken);
    EXPECT_EQ(post.Status, 403);
    EXPECT_NE(post.Body.find("Permissão negada."), std::string::npos) << post.Body;
    // None of the three refused writes, two uploads and one Post, may have left a row.
    EXPECT_EQ(Sql("SELECT count(*) FROM juxsync.tb_cargo"), "0");
}

} // namespace
