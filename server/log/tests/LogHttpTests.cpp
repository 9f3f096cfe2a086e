// The central log over HTTP on the suite's test host: what the intake stores from a station's record on both
// ports, who may read the rows, what it refuses, and the three dashboards over rows seeded relative to now.
#include <gtest/gtest.h>

#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Query.h"
#include "Suite.Host.Testing.h"
#include "Vantrel.XData.Json.h"

namespace {

using Suite::Host::Testing::TSuiteTestHost;
using Vantrel::XData::TJsonValue;

// Drives the log over real HTTP on the TLS and the plain port and compares the answers with what
// the database then holds. One host is started for the whole suite and shared through a static
// pointer, while each test opens its own connection and begins with an empty table. EstacaoRecord
// supplies the usual input, Rows reads the result back as text, and Value takes the list out of a
// dashboard's answer.
class LogHttp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FHost = std::make_unique<TSuiteTestHost>(std::vector<std::string>{});
        // Every address, as "server.ini" has it: both families.
        FHost->Settings().Address = "+";
        // Starts after the address is set, so that the listeners open with it.
        FHost->Start();
    }
    // Ends the host with the suite instead of leaving it to the destruction of statics at process
    // exit.
    static void TearDownTestSuite() { FHost.reset(); }
    void SetUp() override {
        FLog = FHost->Log().Connect();
        // Deleting rows does not rewind a sequence, so the tests read an id back rather than
        // expect it to start at 1.
        Exec("DELETE FROM log.log_geral");
    }

    TSuiteTestHost& Host() { return *FHost; }
    void Exec(const std::string& ASql) { FLog->CreateQuery()->ExecSQL(ASql); }
    // The rows of a query, each value as text ("<null>" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string& ASql) {
        auto q = FLog->CreateQuery();
        q->SetSQLText(ASql);
        q->Open();
        std::vector<std::vector<std::string>> rows;
        for (; !q->Eof(); q->Next()) {
            std::vector<std::string> row;
            // NULL gets a marker of its own, so an expected "<null>" cannot be met by an empty
            // text.
            for (int i = 0; i < q->Fields().Count(); ++i)
                row.push_back(q->Fields()[i].IsNull() ? "<null>" : q->Fields()[i].AsString());
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // A count yields one row even over an empty table, so the first cell exists; it is compared as
    // text, "0" or "1".
    std::string Count() { return Rows("SELECT count(*) FROM log.log_geral")[0][0]; }

    // The URL of an operation of the intake on the TLS port or on the plain one.
    std::string Url(bool ATls, const std::string& AOperation) const {
        const std::string path = "logservice/XLog/" + AOperation;
        return ATls ? FHost->GlobalUrl(path) : FHost->PlainUrl(path);
    }
    // Returns a copy, because the parsed answer that Find points into ends with this function. An
    // answer without "value" gives a default JSON value.
    static TJsonValue Value(const std::string& ABody) {
        const TJsonValue answer = TJsonValue::Parse(ABody);
        const TJsonValue* value = answer.Find("value");
        return value ? *value : TJsonValue();
    }

    static inline std::unique_ptr<TSuiteTestHost> FHost;
    std::shared_ptr<Platform::Db::IDBConnection> FLog;
};

// A record as a station sends it: the members of its own local row (with two the server's record lacks), its
// dates as the desktop writes them.
std::string EstacaoRecord(const std::string& AUsuario = "ana") {
    return R"({"Id":77,"Sistema":"ZUV12D","DataHora":"2026-03-05T14:30:15.250","Usuario":")" + AUsuario +
           R"(","Tipo":"LOGIN","Subtipo":"OK","Historico":"a\tb\r\nc","VersaoSistema":"12.4","VersaoBanco":58,)"
           R"("EstacaoSerialHd":"SN\u0000-12\u001b34","EstacaoSistemaOperacional":"Linux","EstacaoIp":"10.0.0.5",)"
           R"("EstacaoHostname":"caixa1","SyncAtivado":"S","SyncRealizado":"N",)"
           R"("SyncDataHora":"2001-01-01T00:00:00","SyncDataHoraCliente":"2026-03-05T14:31:00.000",)"
           R"("SyncQtdTentativas":2,"SyncHistoricoTentativas":"1\tfalhou","Erro":"N","Modulo":"UFPrincipal",)"
           R"("PathBanco":"srv:/dados/zuv.fdb","VersaoSistemaBuild":1234,"EstacaoUsername":"ana",)"
           R"("EstacaoVariaveisAmbiente":"PATH = /bin\tx","StackModulo":null,"StackTrace1":"f1\tf2","StackTrace2":null})";
}

// Leaves out id and sync_data_hora, which differ from row to row, so that two stored rows can be
// compared whole. The order of the columns is the order of the expected list in the test below,
// and sorting by id puts the row sent first at index 0.
constexpr const char* SStoredColumns =
    "SELECT data_hora, usuario, tipo, subtipo, historico, sistema, versao_sistema, versao_banco, ip_externo, "
    "estacao_serial_hd, estacao_sistema_operacional, estacao_ip, estacao_hostname, sync_data_hora_cliente, "
    "sync_qtd_tentativas, sync_historico_tentativas, erro, modulo, path_banco, versao_sistema_build, "
    "estacao_username, estacao_variaveis_ambiente, stack_modulo, stack_trace1, stack_trace2 FROM "
    "log.log_geral "
    "ORDER BY id";

// Sends the same record once per port and expects two rows equal in every selected column.
TEST_F(LogHttp, StationRecordIsStoredCleanedAndStampedAlikeOnBothPorts) {
    for (const bool tls : {false, true}) {
        // The desktop writes the model's name, "LogService", into the address; the module is mounted in lower
        // case.
        const std::string url = tls ? Host().GlobalUrl("LogService/XLog/Log") : Url(false, "Log");
        const auto r = Host().PostJson(url, "{\"ALog\":" + EstacaoRecord() + "}");
        ASSERT_EQ(r.Status, 200) << r.Body;
        EXPECT_EQ(r.Body, "true");
    }
    const auto rows = Rows(SStoredColumns);
    // Stops the test when a row is missing, since the next lines index both.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], rows[1]) << "the two ports store alike";
    const std::vector<std::string> expected{"05/03/2026 14:30:15",
                                            "ana",
                                            "LOGIN",
                                            "OK",
                                            "ab\r\nc",
                                            "ZUV12D",
                                            "12.4",
                                            "58",
                                            "127.0.0.1",
                                            "SN-1234",
                                            "Linux",
                                            "10.0.0.5",
                                            "caixa1",
                                            "05/03/2026 14:31:00",
                                            "2",
                                            "1\tfalhou",
                                            "N",
                                            "UFPrincipal",
                                            "srv:/dados/zuv.fdb",
                                            "1234",
                                            "ana",
                                            "PATH = /bin\tx",
                                            "<null>",
                                            "f1\tf2",
                                            "<null>"};
    EXPECT_EQ(rows[0], expected);
    // The keys are the server's, the reception time its own clock's (the station sent 2001 and Id 77).
    const auto stamp = Rows("SELECT count(DISTINCT id), min(id) <> 77, "
                            "bool_and(abs(extract(epoch FROM sync_data_hora - localtimestamp)) < 600) "
                            "FROM log.log_geral");
    // Two different keys, neither of them the station's 77, and a reception time within 600
    // seconds of the database's clock; the 2001 sent by the station would fail the last test.
    EXPECT_EQ(stamp[0], (std::vector<std::string>{"2", "True", "True"}));
}

// A crash report's texts have no width on the station: the long-text columns take them whole, however long,
// its control characters stripped only where the intake strips them.
TEST_F(LogHttp, LongTextsOfACrashReportAreStoredWhole) {
    const std::string longo(70000, 'x');
    // 65355 + 1 + 644 gives 66000 characters with a single tab far inside, so the stored length of
    // 65999 shows that the tab alone went and nothing was cut.
    const std::string historico = std::string(65355, 'h') + "\t" + std::string(644, 'i');
    TJsonValue record = TJsonValue::Parse(EstacaoRecord());
    record.Set("Historico", TJsonValue::String(historico));
    for (const char* member :
         {"SyncHistoricoTentativas", "EstacaoVariaveisAmbiente", "StackModulo", "StackTrace1", "StackTrace2"})
        record.Set(member, TJsonValue::String(longo));
    TJsonValue body = TJsonValue::Object();
    body.Set("ALog", record);
    // Building the body through the JSON type writes the tab as an escape, which a raw tab inside
    // a JSON string would not be.
    const auto r = Host().PostJson(Url(false, "Log"), body.ToString());
    // Shortens the message, as an answer to so large a record could be long too.
    ASSERT_EQ(r.Status, 200) << r.Body.substr(0, 500);
    // The five other texts keep their 70000 characters, and strpos answers 0 when no tab is found
    // in historico.
    EXPECT_EQ(
        Rows("SELECT length(historico), length(sync_historico_tentativas), "
             "length(estacao_variaveis_ambiente), length(stack_modulo), length(stack_trace1), "
             "length(stack_trace2), strpos(historico, chr(9)) FROM log.log_geral"),
        (std::vector<std::vector<std::string>>{{"65999", "70000", "70000", "70000", "70000", "70000", "0"}}));
}

TEST_F(LogHttp, CallersOfBothFamiliesAreHeardAndTheirAddressesStoredWhole) {
    {
        // A system without IPv6 loopback has nothing to test here.
        const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so the system picks a free one and the probe
        // cannot clash with the host's listeners.
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        const bool v6 =
            probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Closes the probe before the possible skip, which leaves the test function at once.
        if (probe >= 0)
            ::close(probe);
        // Skips the IPv4 half too, as both run in the loop further down.
        if (!v6)
            GTEST_SKIP() << "no IPv6 loopback";
    }
    const std::string plain = std::to_string(Host().Settings().HttpPort);
    for (const auto& [url, endereco] : std::vector<std::pair<std::string, std::string>>{
             {"http://[::1]:" + plain + "/logservice/XLog/Log", "::1"},
             {"http://127.0.0.1:" + plain + "/logservice/XLog/Log", "127.0.0.1"}}) {
        // Empties the table for each address, so the query below finds exactly the row just sent.
        Exec("DELETE FROM log.log_geral");
        const auto r = Host().PostJson(url, R"({"ALog":)" + EstacaoRecord() + "}");
        ASSERT_EQ(r.Status, 200) << url << " " << r.Body;
        EXPECT_EQ(Rows("SELECT ip_externo FROM log.log_geral"),
                  (std::vector<std::vector<std::string>>{{endereco}}))
            << url;
    }
    // The utility module sees the same address.
    const auto ip = Host().Send("GET", "http://[::1]:" + plain + "/util/XUtil/Ip");
    EXPECT_EQ(ip.Status, 200) << ip.Body;
    // The answer is a JSON string, hence the quotes inside the expected text.
    EXPECT_EQ(ip.Body, "\"::1\"");
    // The column holds an address of any length.
    EXPECT_EQ(Rows("SELECT data_type FROM information_schema.columns WHERE table_schema = 'log' AND "
                   "table_name = 'log_geral' AND column_name = 'ip_externo'"),
              (std::vector<std::vector<std::string>>{{"text"}}));
}

TEST_F(LogHttp, ReadingTheRowsNeedsALoginOnBothPortsAndWritesOnlyGoThroughLog) {
    // Sent without a token: storing is open, and the row serves the reads and refused writes that
    // follow.
    ASSERT_EQ(Host().PostJson(Url(false, "Log"), "{\"ALog\":" + EstacaoRecord() + "}").Status, 200);
    const std::string id = Rows("SELECT id FROM log.log_geral")[0][0];
    const std::string token = TSuiteTestHost::Token("");
    struct Case {
        std::string Method, Operation, Body, Token;
        int Status;
        std::string Contains;
    };
    // Gives the refused writes a body with an entity in it, so that they are not turned away for
    // lacking one.
    const std::string entity = R"({"Entity":{"DataHora":"2026-01-01","Usuario":"x","Tipo":"y"}})";
    // Three groups: reads without a token answer 401, the same kind of reads with one answer 200
    // or, for an unknown id, 404, and direct writes answer 403 even with a token. The expected
    // "ab\\r\\nc" is the cleaned text as JSON escapes it, with visible backslashes.
    const std::vector<Case> cases{
        {"GET", "List", "", "", 401, "É necessário estar logado"},
        {"GET", "Get?Id=" + id, "", "", 401, "É necessário estar logado"},
        {"POST", "getResumoLogs", "{}", "", 401, "É necessário estar logado"},
        {"POST", "getResumoLogData", "{}", "", 401, "É necessário estar logado"},
        {"POST", "getGraficosLogLine", R"({"qtdDias":7})", "", 401, "É necessário estar logado"},
        {"GET", "List", "", token, 200, "\"Usuario\":\"ana\""},
        {"GET", "Get?Id=" + id, "", token, 200, "\"Historico\":\"ab\\r\\nc\""},
        {"GET", "Get?Id=999999", "", token, 404, "Registro não localizado"},
        {"POST", "Post", entity, token, 403, "Permissão negada."},
        {"PUT", "Put", entity, token, 403, "Permissão negada."},
        {"DELETE", "Delete?Id=" + id, "", token, 403, "Permissão negada."},
    };
    // Runs the eleven cases on both ports, 22 requests in all, since the rules must not depend on
    // the port.
    for (const bool tls : {false, true}) {
        for (const auto& c : cases) {
            Platform::Http::Testing::TClientRequest request(c.Method, Url(tls, c.Operation));
            // The headers are sent only where the case has a body or a token, so the anonymous
            // cases carry no Authorization header at all.
            if (!c.Body.empty())
                request.Headers.emplace_back("Content-Type", "application/json");
            if (!c.Token.empty())
                request.Headers.emplace_back("Authorization", "Bearer " + c.Token);
            request.Body = c.Body;
            request.CaFile = Host().CaFile();
            const auto r = Platform::Http::Testing::Send(request);
            EXPECT_EQ(r.Status, c.Status)
                << c.Method << " " << c.Operation << " tls=" << tls << ": " << r.Body;
            EXPECT_NE(r.Body.find(c.Contains), std::string::npos) << c.Operation << ": " << r.Body;
        }
    }
    // The single row survives both rounds: no Post added one and no Delete removed it.
    EXPECT_EQ(Count(), "1");
}

TEST_F(LogHttp, RefusedRecordsStoreNothing) {
    struct Case {
        std::string What, Body;
        int Status;
    };
    // The cases fail at different steps: broken JSON and a missing parameter before the record is
    // read, text or null in FromJson, and the wide name, the false date and the NUL when ToRow
    // builds the row. The NUL sits in Usuario because in EstacaoSerialHd or Historico it would be
    // stripped and the record accepted.
    const std::vector<Case> cases{
        {"a user name wider than its column", "{\"ALog\":" + EstacaoRecord(std::string(21, 'u')) + "}", 400},
        {"no record", "{}", 400},
        {"a record that is no object", R"({"ALog":"texto"})", 400},
        {"a null record", R"({"ALog":null})", 400},
        {"a date that is no date", R"({"ALog":{"DataHora":"ontem","Usuario":"a","Tipo":"b"}})", 400},
        {"a NUL outside the cleaned members",
         R"({"ALog":{"DataHora":"2026-01-01","Usuario":"a\u0000","Tipo":"b"}})", 400},
        {"a body that is no JSON", "{\"ALog\":", 400},
    };
    for (const auto& c : cases) {
        const auto r = Host().PostJson(Url(false, "Log"), c.Body);
        EXPECT_EQ(r.Status, c.Status) << c.What << ": " << r.Body;
        // Besides the status, the answer must carry an "error" member for the station to read.
        EXPECT_NE(r.Body.find("\"error\""), std::string::npos) << c.What << ": " << r.Body;
    }
    // Above the listener's body limit, refused before any handler runs.
    const auto big = Host().PostJson(Url(false, "Log"), std::string(33 * 1024 * 1024, ' '));
    // 33 MiB of spaces is no JSON either, but the size is judged first, so the status is 413 and
    // not 400.
    EXPECT_EQ(big.Status, 413);
    // One count at the end covers the seven cases and the oversized body together.
    EXPECT_EQ(Count(), "0");
}

TEST_F(LogHttp, DashboardsOfAnEmptyLog) {
    const std::string token = TSuiteTestHost::Token("");
    // With no rows there is no product to group by, so both summaries are empty lists rather than
    // lines of zeros.
    EXPECT_EQ(Value(Host().PostJson(Url(true, "getResumoLogs"), "{}", token).Body).Items().size(), 0u);
    EXPECT_EQ(Value(Host().PostJson(Url(true, "getResumoLogData"), "{}", token).Body).Items().size(), 0u);
    // Takes the day in Brasília's time zone as the chart does; late in the evening there, the date
    // in UTC is already the next one.
    const std::string today =
        Rows("SELECT to_char((now() at time zone 'America/Sao_Paulo')::date, 'YYYY-MM-DD')")[0][0];
    struct Case {
        std::string Dias;
        std::size_t Rows;
    };
    // The chart has today plus the days asked for: 7 gives 8 rows and 0 gives 1. Negative counts
    // give none, and 1000000000 is cut to the limit of 3660, which makes 3661.
    for (const auto& c : std::vector<Case>{{"7", 8}, {"0", 1}, {"-1", 0}, {"-30", 0}, {"1000000000", 3661}}) {
        const auto r =
            Host().PostJson(Url(true, "getGraficosLogLine"), "{\"qtdDias\":" + c.Dias + "}", token);
        ASSERT_EQ(r.Status, 200) << c.Dias << ": " << r.Body;
        const TJsonValue rows = Value(r.Body);
        ASSERT_EQ(rows.Items().size(), c.Rows) << c.Dias;
        // Days without log rows still appear, with 0 in every product column, so a chart has no
        // gaps.
        for (const auto& row : rows.Items()) {
            for (const char* column :
                 {"SistBelmora", "SistKuz", "SistWox", "SistJux", "SistZuv", "SistCorvento"})
                ASSERT_EQ(row.Find(column)->ToString(), "0") << c.Dias << " " << column;
        }
        // Calling back() on an empty list is undefined, so the negative counts are left out. The
        // last row being today shows that the days run from oldest to newest.
        if (c.Rows > 0) {
            EXPECT_EQ(rows.Items().back().Find("Data")->Text(), today) << c.Dias;
        }
    }
}

// Seeds rows whose counts are known and checks them against the summary, the windows and the chart
// in turn.
TEST_F(LogHttp, DashboardsCountByProductFlagAndWindow) {
    // Times relative to now in Brasília: today, yesterday at 10:00, ten and forty days back.
    const std::string hoje = "(now() at time zone 'America/Sao_Paulo')";
    const std::string ontem10 = "((now() at time zone 'America/Sao_Paulo')::date - 1 + time '10:00')";
    const std::string dias10 = "((now() at time zone 'America/Sao_Paulo')::date - 10 + time '12:00')";
    const std::string dias40 = "((now() at time zone 'America/Sao_Paulo')::date - 40 + time '12:00')";
    struct Seed {
        const char* Sistema;
        const char* Erro;
        std::string Quando;
    };
    // Quando goes into sync_data_hora while data_hora is the present moment for every row, so the
    // windows come out right only if they go by the reception time. KUZ12D has a flag that is
    // neither N nor S, and OUTRO is a product without a chart column.
    for (const auto& s : std::vector<Seed>{{"BELMORA", "N", hoje},
                                           {"BELMORA", "N", hoje},
                                           {"BELMORA", "S", hoje},
                                           {"BELMORA", "N", ontem10},
                                           {"BELMORA", "N", dias10},
                                           {"BELMORA", "S", dias40},
                                           {"KUZ12D", "X", hoje},
                                           {"OUTRO", "N", hoje}})
        Exec("INSERT INTO log.log_geral (id, data_hora, usuario, tipo, sistema, erro, sync_data_hora) VALUES "
             "(nextval('log_geral_id_seq'), localtimestamp, 'u', 't', '" +
             std::string(s.Sistema) + "', '" + s.Erro + "', " + s.Quando + ")");
    const std::string token = TSuiteTestHost::Token("");

    // Keyed by product, so the order of the answer's rows does not matter.
    std::map<std::string, std::string> resumo;
    const TJsonValue resumoRows = Value(Host().PostJson(Url(false, "getResumoLogs"), "{}", token).Body);
    for (const auto& row : resumoRows.Items())
        resumo[row.Find("Sistema")->Text()] = row.Find("QtdErroNao")->ToString() + "/" +
                                              row.Find("QtdErroSim")->ToString() + "/" +
                                              row.Find("TotalErros")->ToString();
    // BELMORA has four N rows (two today, yesterday, ten days back) and two S rows (today, forty
    // days back), so 4/2/6: the total is the sum of both counts. KUZ12D is missing because its X
    // falls under neither.
    EXPECT_EQ(resumo, (std::map<std::string, std::string>{{"BELMORA", "4/2/6"}, {"OUTRO", "1/0/1"}}));

    std::map<std::string, std::string> janelas;
    const TJsonValue janelaRows = Value(Host().PostJson(Url(false, "getResumoLogData"), "{}", token).Body);
    // Builds one text per product, the windows from day to month, each as the count without error,
    // a slash and the count with error.
    for (const auto& row : janelaRows.Items()) {
        std::string text;
        for (const char* janela : {"Dia", "Ontem", "Semana", "Mes"})
            text += std::string(text.empty() ? "" : " ") +
                    row.Find(std::string("QtdErro") + janela + "Nao")->ToString() + "/" +
                    row.Find(std::string("QtdErro") + janela + "Sim")->ToString();
        janelas[row.Find("Sistema")->Text()] = text;
    }
    // For BELMORA today gives 2/1, yesterday's row raises the next window to 3/1, the week adds
    // nothing, and the row ten days back makes the month 4/1. The error forty days back lies
    // outside every window.
    EXPECT_EQ(janelas, (std::map<std::string, std::string>{{"BELMORA", "2/1 3/1 3/1 4/1"},
                                                           {"OUTRO", "1/0 1/0 1/0 1/0"}}));

    // Seven days back plus today, so the rows seeded ten and forty days ago must not show.
    const TJsonValue grafico =
        Value(Host().PostJson(Url(false, "getGraficosLogLine"), R"({"qtdDias":7})", token).Body);
    ASSERT_EQ(grafico.Items().size(), 8u);
    std::vector<std::string> linhas;
    // Joins the six counts of a day into one text; with counts below ten, each digit is one
    // product.
    for (const auto& row : grafico.Items()) {
        std::string text;
        for (const char* column : {"SistBelmora", "SistKuz", "SistWox", "SistJux", "SistZuv", "SistCorvento"})
            text += row.Find(column)->ToString();
        linhas.push_back(text);
    }
    // The last text is today: three BELMORA rows, with and without error, and one KUZ12D, which
    // the chart counts whatever its flag. The text before it is yesterday with one BELMORA row.
    // OUTRO shows nowhere, as it has no column.
    EXPECT_EQ(linhas, (std::vector<std::string>{"000000", "000000", "000000", "000000", "000000", "000000",
                                                "100000", "310000"}));
}

} // namespace
