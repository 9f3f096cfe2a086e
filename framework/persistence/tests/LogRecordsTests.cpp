// Log records: their messages, stored texts, and saving through the database appender on PostgreSQL.
#include <gtest/gtest.h>
#include "Log.Entidades.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Audit.Reflection.h"
#include "Vantrel.Logging.Appenders.Database.h"
#include "Vantrel.Persistence.DAO.h"

using namespace Vantrel::Persistence;
using Platform::Orm::TMappingExplorer;

TEST(LogRecords, MessagesOfEachKind) {
    // Each case pairs a record, held as its base type TLog, with the full text expected from its
    // Message function.
    struct Case {
        std::shared_ptr<TLog> record;
        std::string message;
    };
    // Request and response start with their first line, path and query being joined without a
    // separator; headers and content each add a line, and an empty one adds none. SQL parameters
    // follow the command under a heading, each of their lines prefixed as an SQL comment, so "a=1"
    // and "b=2" give two such lines. In an audit record, action 3 gives the word EXCLUSÃO, while 9
    // matches no known action and leaves the word out, which is why that text starts with a blank.
    for (const auto& c : std::vector<Case>{
             {std::make_shared<THttpRequestLog>("s", "L", "GET", "/api/x", "?a=1", "HTTP/1.1", "10.0.0.1", "",
                                                "", 0),
              "GET /api/x?a=1 HTTP/1.1\r\n"},
             {std::make_shared<THttpRequestLog>("s", "L", "POST", "/p", "", "HTTP/1.1", "", "H: 1", "{}", 2),
              "POST /p HTTP/1.1\r\nH: 1\r\n{}\r\n"},
             {std::make_shared<THttpResponseLog>("s", "L", "HTTP/1.1", 404, "Not Found", "", "x", 1),
              "HTTP/1.1 404 Not Found\r\nx\r\n"},
             {std::make_shared<TSQLLog>("s", "L", "SELECT 1", ""), "SELECT 1\r\n"},
             {std::make_shared<TSQLLog>("s", "L", "SELECT 1", "a=1\r\nb=2"),
              "SELECT 1\r\n\r\n-- Params:\r\n-- a=1\r\n-- b=2\r\n"},
             {std::make_shared<TAuditDataLog>("s", "L", "TB_X", "5", "", "", 3, "[]", "", "u", false, false),
              "EXCLUSÃO na tabela TB_X (Id 5) pelo usuário u\r\n\r\nDados:\r\n[]"},
             {std::make_shared<TAuditDataLog>("s", "L", "TB_X", "5", "", "", 9, "[]", "", "u", false, false),
              " na tabela TB_X (Id 5) pelo usuário u\r\n\r\nDados:\r\n[]"}})
        EXPECT_EQ(c.record->Message(), c.message);
}

TEST(LogRecords, KindsAndLevelsAreStoredAsText) {
    EXPECT_EQ(LogTypeText(TLogType::NotIdentified), "UNKNOWN");
    EXPECT_EQ(LogTypeText(TLogType::AuditOperation), "AUDIT_OPERATION");
    EXPECT_EQ(LogLevelText(TLogLevel::Warn), "WARN");
    TSQLLog record("slug", "SqlLogger", "SELECT 1", "");
    // Neither level nor kind was passed to the constructor; the record class sets both itself.
    EXPECT_EQ(record.Level(), TLogLevel::Debug);
    EXPECT_EQ(record.LogType(), TLogType::SQL);
    // Exclusion from the audit is visible in two places, the flag of the mapping and the
    // reflection on the class, and both must agree.
    EXPECT_TRUE(Platform::Orm::TMappingRegistry::FindClass(typeid(TSQLLog))->NotAudit);
    EXPECT_FALSE(Vantrel::Core::TAuditReflection::isAuditClass<TSQLLog>());
}

namespace {

// The log tables the records of these tests are written to.
void CreateLogTables(Platform::Db::Testing::TTempPostgresDatabase& db) {
    {
        auto connection = db.Connect();
        // The schema comes first because the tables lie in it. A record takes one row in LOG and
        // one in the table of its kind, tied by LOG_ID holding the same key as ID. The columns
        // refuse nulls, so empty texts must arrive as empty strings. EMPRESA_SLUG holds 30
        // characters, a limit the last test exceeds on purpose.
        for (const char* sql :
             {"CREATE SCHEMA log",
              "CREATE TABLE log.LOG (ID VARCHAR(36) NOT NULL PRIMARY KEY, DATETIME TIMESTAMP NOT NULL, "
              "EMPRESA_SLUG VARCHAR(30) NOT NULL, LOGGER_NAME VARCHAR(255) NOT NULL, LOG_TYPE VARCHAR(20) "
              "NOT NULL, "
              "LEVEL VARCHAR(20) NOT NULL, MESSAGE TEXT NOT NULL)",
              "CREATE TABLE log.LOG_HTTP_REQUEST (LOG_ID VARCHAR(36) NOT NULL PRIMARY KEY, METHOD "
              "VARCHAR(10) NOT NULL, "
              "URI_PATH VARCHAR(255) NOT NULL, URI_QUERY TEXT NOT NULL, PROTOCOL VARCHAR(10) NOT NULL, "
              "REMOTE_IP VARCHAR(20) NOT NULL, HEADERS TEXT NOT NULL, CONTENT TEXT NOT NULL, "
              "CONTENT_LENGTH BIGINT NOT NULL)",
              "CREATE TABLE log.LOG_AUDIT_DATA (LOG_ID VARCHAR(36) NOT NULL PRIMARY KEY, TABELA VARCHAR(255) "
              "NOT NULL, "
              "CHAVE VARCHAR(255) NOT NULL, TABELA_ASSOCIADA VARCHAR(255) NOT NULL, "
              "REGISTRO_ASSOCIADO_CHAVE VARCHAR(255) NOT NULL, TIPO_ACAO INTEGER NOT NULL, DADOS TEXT NOT "
              "NULL, "
              "EMPRESA_ID VARCHAR(36) NOT NULL, USUARIO VARCHAR(100) NOT NULL, SUPORTE BOOLEAN NOT NULL, "
              "ADMINISTRADOR BOOLEAN NOT NULL)",
              "CREATE TABLE log.LOG_SQL (LOG_ID VARCHAR(36) NOT NULL PRIMARY KEY, COMMAND TEXT NOT NULL, "
              "PARAMS TEXT NOT NULL)"}) {
            auto q = connection->CreateQuery();
            q->SetSQLText(sql);
            q->ExecSQL();
        }
    }
}

} // namespace

TEST(LogRecords, DatabaseAppenderSavesTheRecordsAndNothingElse) {
    Platform::Db::Testing::TTempPostgresDatabase db;
    CreateLogTables(db);
    // The pool opens connections through this function, which refers to db; the pool is declared
    // later and so goes first.
    auto pool = std::make_shared<Platform::Db::TDBConnectionPool>([&] { return db.Connect(); });
    auto explorer = TMappingExplorer::Get("Log");
    TSaveLogInDatabaseAppender appender(pool, explorer);

    Vantrel::Core::TLogEvent request(Vantrel::Core::TLogLevel::Debug, Vantrel::Core::TLogEventType::Text,
                                     "r");
    // The record travels inside the event, which owns it; the appender saves this object and not
    // the text of the event.
    request.DataObject = std::make_unique<THttpRequestLog>("slug", "Http", "GET", "/api/x", "?a=1",
                                                           "HTTP/1.1", "10.0.0.1", "", "", 0);
    appender.Send(request);
    Vantrel::Core::TLogEvent audit(Vantrel::Core::TLogLevel::Info, Vantrel::Core::TLogEventType::Text, "a");
    audit.DataObject = std::make_unique<TAuditDataLog>("slug", "AuditDataLogger", "TB_X", "5", "", "", 2,
                                                       "[{\"Column\":\"NOME\",\"Old\":\"a\",\"New\":\"b\"}]",
                                                       "e1", "(anônimo)", false, true);
    appender.Send(audit);
    Vantrel::Core::TLogEvent plain(Vantrel::Core::TLogLevel::Info, Vantrel::Core::TLogEventType::Text,
                                   "no record");
    // An event without a record is passed over without an error, so the count below stays at 2.
    appender.Send(plain);

    // The casts are valid because each event was given a record of exactly that type above. The
    // keys are read after sending and must be the ones under which the rows were stored.
    const auto& requestId = static_cast<THttpRequestLog&>(*request.DataObject).Id();
    const auto& auditId = static_cast<TAuditDataLog&>(*audit.DataObject).Id();
    EXPECT_EQ(requestId.size(), 36u);

    // Reads on a connection of its own. The DAO has no entity type, so each call names the class
    // it wants.
    TGenericDAO<> reader(true, db.Connect(), explorer);
    EXPECT_EQ(reader.CountAll(typeid(TLog)), 2);
    // The same key is asked twice, first as TLog for the part common to all kinds, then as
    // THttpRequestLog for the columns of its own table.
    auto common = reader.Find(typeid(TLog), TValue(requestId)).As<TLog>();
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->LogType(), TLogType::HttpRequest);
    EXPECT_EQ(common->Level(), TLogLevel::Debug);
    EXPECT_EQ(common->EmpresaSlug(), "slug");
    EXPECT_EQ(common->Message(), "GET /api/x?a=1 HTTP/1.1\r\n");
    auto http = reader.Find(typeid(THttpRequestLog), TValue(requestId)).As<THttpRequestLog>();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->UriQuery(), "?a=1");
    EXPECT_EQ(http->RemoteIp(), "10.0.0.1");
    auto data = reader.Find(typeid(TAuditDataLog), TValue(auditId)).As<TAuditDataLog>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->TipoAcao(), 2);
    EXPECT_EQ(data->Usuario(), "(anônimo)");
    EXPECT_TRUE(data->Administrador());
    EXPECT_EQ(data->Dados(), "[{\"Column\":\"NOME\",\"Old\":\"a\",\"New\":\"b\"}]");
}

TEST(LogRecords, DatabaseAppenderWritesARunAsTheRowsOfOneSaveARecord) {
    Platform::Db::Testing::TTempPostgresDatabase each, run;
    CreateLogTables(each);
    CreateLogTables(run);
    auto explorer = TMappingExplorer::Get("Log");
    // Both appenders get the same events, one by single sends and the other as one run, each into
    // its own database, so that the two results can be compared row by row.
    TSaveLogInDatabaseAppender oneByOne(
        std::make_shared<Platform::Db::TDBConnectionPool>([&] { return each.Connect(); }), explorer);
    TSaveLogInDatabaseAppender atOnce(
        std::make_shared<Platform::Db::TDBConnectionPool>([&] { return run.Connect(); }), explorer);
    // 300 events: enough for the run to be shared among connections and for every size of statement; a few
    // without a record, and records of three kinds (the SQL ones hold line breaks and quotes).
    std::vector<Vantrel::Core::TLogEvent> events;
    for (int i = 0; i < 300; ++i) {
        Vantrel::Core::TLogEvent e(Vantrel::Core::TLogLevel::Debug, Vantrel::Core::TLogEventType::Text, "e");
        const std::string n = std::to_string(i);
        // Each remainder occurs 75 times in 300 events: requests, SQL and audit records make 225
        // records, and the last 75 events carry none. The number in every text keeps the records
        // apart.
        switch (i % 4) {
        case 0:
            e.DataObject = std::make_unique<THttpRequestLog>("slug", "Http", "GET", "/api/" + n, "?a=" + n,
                                                             "HTTP/1.1", "10.0.0.1", "H: 1", "", 0);
            break;
        case 1:
            e.DataObject = std::make_unique<TSQLLog>("slug", "Wox", "SELECT '" + n + "'\r\nFROM T",
                                                     "P1 = \"" + n + "\" (ftString)\r\n");
            break;
        case 2:
            // Audit records have i = 2, 6, 10 and so on, so i % 8 == 2 makes the support flag
            // alternate: true for 2, false for 6, true for 10.
            e.DataObject = std::make_unique<TAuditDataLog>("slug", "AuditDataLogger", "TB_X", n, "", "", 2,
                                                           "[]", "e1", "u" + n, i % 8 == 2, false);
            break;
        default:
            break;
        }
        // Events are moved because the record they own cannot be copied.
        events.push_back(std::move(e));
    }
    std::vector<const Vantrel::Core::TLogEvent*> all;
    for (const auto& e : events) {
        oneByOne.Send(e);
        // The pointers lead into the events vector, which must not grow from here on, or they
        // would be left dangling.
        all.push_back(&e);
    }
    // The records' keys are made anew for the second database.
    atOnce.SendAll(all);

    const auto rows = [](Platform::Db::Testing::TTempPostgresDatabase& db) {
        auto connection = db.Connect();
        auto q = connection->CreateQuery();
        // The key is left out, as it differs between the two databases, while the time is compared
        // and so must not depend on the moment of writing. The left joins keep records of all
        // kinds, with empty fields for the tables they do not use. Each message contains its
        // number, so the order is the same on both sides.
        q->SetSQLText(
            "SELECT l.DATETIME, l.EMPRESA_SLUG, l.LOGGER_NAME, l.LOG_TYPE, l.LEVEL, l.MESSAGE, r.METHOD, "
            "r.URI_PATH, r.URI_QUERY, r.HEADERS, a.TABELA, a.CHAVE, a.USUARIO, a.SUPORTE, s.COMMAND, "
            "s.PARAMS "
            "FROM log.LOG l LEFT JOIN log.LOG_HTTP_REQUEST r ON r.LOG_ID = l.ID LEFT JOIN "
            "log.LOG_AUDIT_DATA a ON a.LOG_ID = l.ID LEFT JOIN log.LOG_SQL s ON s.LOG_ID = l.ID "
            "ORDER BY l.MESSAGE, l.LOGGER_NAME, a.USUARIO");
        q->Open();
        std::vector<std::string> text;
        for (; !q->Eof(); q->Next()) {
            std::string row;
            for (int c = 0; c < q->Fields().Count(); ++c)
                row += q->Fields()[c].AsString() + "|";
            text.push_back(row);
        }
        return text;
    };
    const auto expected = rows(each);
    // Three kinds of 75 records; this also makes sure that the comparison below is not between two
    // empty lists.
    EXPECT_EQ(expected.size(), 225u);
    EXPECT_EQ(rows(run), expected);
    TGenericDAO<> reader(true, run.Connect(), explorer);
    EXPECT_EQ(reader.CountAll(typeid(TSQLLog)), 75);

    // A record the table refuses loses only itself: the rest of its run is written.
    std::vector<Vantrel::Core::TLogEvent> more;
    for (int i = 0; i < 100; ++i) {
        Vantrel::Core::TLogEvent e(Vantrel::Core::TLogLevel::Info, Vantrel::Core::TLogEventType::Text, "m");
        // Record 50 gets a slug of 40 characters, too long for the 30 of its column, so PostgreSQL
        // refuses that row.
        e.DataObject = std::make_unique<TSQLLog>(i == 50 ? std::string(40, 's') : std::string("slug"), "Wox",
                                                 "SELECT " + std::to_string(i), "");
        more.push_back(std::move(e));
    }
    std::vector<const Vantrel::Core::TLogEvent*> some;
    for (const auto& e : more)
        some.push_back(&e);
    // The refusal is reported on the error stream and does not reach the caller as an exception,
    // so the stream is captured around the call.
    testing::internal::CaptureStderr();
    atOnce.SendAll(some);
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Log event could not be written"), std::string::npos);
    // The 75 SQL records of the first run and 99 of these 100 make 174.
    EXPECT_EQ(reader.CountAll(typeid(TSQLLog)), 174);
}
