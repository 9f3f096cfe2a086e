// The Firebird driver on a fresh database, on the embedded engine and through the loopback server.
#include <gtest/gtest.h>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.DateTime.h"

using namespace Platform::Db;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

// Runs the Firebird driver against a real engine and checks transactions, text and typed values,
// parameters, errors, procedures and the cache of prepared statements. SetUp gives each test a new
// database with one table T that has a column of every type under test, and Exec, Count and Insert
// work on it through short-lived queries. Many tests open a second connection, because what it
// sees tells committed work from pending work, and what it may drop tells whether the first still
// holds a table. The plain tests at the end cover connect strings, the driver registry and forced
// writes.
class FirebirdDriver : public ::testing::TestWithParam<TTempFirebirdDatabase::TKind> {
protected:
    void SetUp() override {
        FDatabase = std::make_unique<TTempFirebirdDatabase>(GetParam());
        FConnection = FDatabase->Connect();
        Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), VALOR NUMERIC(15,2), "
             "DATA DATE, MOMENTO TIMESTAMP, TEXTO BLOB SUB_TYPE 1 SEGMENT SIZE 80, DADOS BLOB SUB_TYPE 0, "
             "SIGLA CHAR(4), GRANDE BIGINT, REAL_ DOUBLE PRECISION, ATIVO BOOLEAN)");
    }

    // Without a connection argument the statement runs on the fixture's own connection. The query
    // is a temporary and is gone when the line ends.
    void Exec(const std::string& sql, IDBConnection* connection = nullptr) {
        (connection ? connection : FConnection.get())->CreateQuery()->ExecSQL(sql);
    }
    // Counts as the given connection sees T, so uncommitted rows are included for the connection
    // that wrote them and left out for another.
    int Count(IDBConnection& connection) {
        auto q = connection.CreateQuery();
        q->SetSQLText("SELECT COUNT(*) FROM T");
        q->Open();
        return q->Fields()[0].AsInteger();
    }
    // Sets nothing but ID; the other columns stay null. Its text is the same for each call, which
    // the statement cache tests rely on when they count statements.
    void Insert(IDBConnection& connection, int id) {
        auto q = connection.CreateQuery();
        q->SetSQLText("INSERT INTO T (ID) VALUES (:ID)");
        q->ParamByName("ID").SetValue(id);
        q->ExecSQL();
    }

    // Declared before FConnection on purpose: members are destroyed in reverse order, so the
    // fixture lets go of its connection before the database is dropped.
    std::unique_ptr<TTempFirebirdDatabase> FDatabase;
    std::shared_ptr<IDBConnection> FConnection;
};

TEST_P(FirebirdDriver, NamesTheDriverAndDialect) {
    EXPECT_EQ(FConnection->DriverID(), "FB");
    EXPECT_EQ(FConnection->SqlDialect(), "Firebird");
    EXPECT_TRUE(FConnection->Connected());
}

TEST_P(FirebirdDriver, StatementOutsideTransactionIsCommittedAtOnce) {
    Insert(*FConnection, 1);
    auto other = FDatabase->Connect();
    // The second connection runs in a transaction of its own and can see the row only if the
    // insert was committed without an explicit Commit.
    EXPECT_EQ(Count(*other), 1);
}

TEST_P(FirebirdDriver, NestedTransactionsReachTheDatabaseOnlyAtTheOutermostLevel) {
    auto outer = FConnection->BeginTransaction();
    EXPECT_TRUE(outer->IsOwner());
    Insert(*FConnection, 1);
    {
        auto inner = FConnection->BeginTransaction();
        EXPECT_FALSE(inner->IsOwner());
        Insert(*FConnection, 2);
        // Ending an inner level, by rollback or by commit, leaves the real transaction open. Row 2
        // therefore stays pending, just like rows 1 and 3.
        inner->Rollback();
        auto inner2 = FConnection->BeginTransaction();
        Insert(*FConnection, 3);
        inner2->Commit();
    }
    EXPECT_TRUE(FConnection->InTransaction());
    auto other = FDatabase->Connect();
    EXPECT_EQ(Count(*other), 0) << "nothing is visible before the outer commit";
    outer->Commit();
    EXPECT_FALSE(FConnection->InTransaction());
    // Rows 1, 2 and 3 all arrive: callers cannot use an inner Rollback to undo part of the work.
    EXPECT_EQ(Count(*other), 3) << "the inner rollback undid nothing";
    // A transaction object can be finished once; a second Commit raises instead of passing
    // silently.
    EXPECT_THROW(outer->Commit(), EDatabaseError);
}

TEST_P(FirebirdDriver, OuterRollbackAndReleaseUndoEveryLevel) {
    {
        auto outer = FConnection->BeginTransaction();
        Insert(*FConnection, 1);
        // The inner commit must not make row 1 permanent, since the outer rollback follows.
        FConnection->BeginTransaction()->Commit();
        outer->Rollback();
    }
    {
        // No Commit and no Rollback here: letting go of the outermost object at the end of the
        // scope has to roll back row 2.
        auto released = FConnection->BeginTransaction();
        Insert(*FConnection, 2);
    }
    EXPECT_FALSE(FConnection->InTransaction());
    EXPECT_EQ(Count(*FConnection), 0);
}

TEST_P(FirebirdDriver, QueriesOfOneConnectionShareItsTransaction) {
    auto tx = FConnection->BeginTransaction();
    Insert(*FConnection, 7);
    EXPECT_EQ(Count(*FConnection), 1) << "a second query sees the uncommitted row";
    auto other = FDatabase->Connect();
    EXPECT_EQ(Count(*other), 0);
    tx->Commit();
}

TEST_P(FirebirdDriver, OpenCursorSurvivesTheCommitOfItsTransaction) {
    // More rows than the first fetch of 50 brings, so that 70 of them are still on the server when
    // the transaction commits.
    for (int i = 1; i <= 120; ++i)
        Insert(*FConnection, i);
    auto tx = FConnection->BeginTransaction();
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT ID FROM T ORDER BY ID");
    q->Open();
    EXPECT_EQ(q->RecordCount(), 50) << "visible mode counts what was fetched";
    tx->Commit();
    int n = 0;
    // Comparing with ++n checks the order as well as the number: the IDs must run 1, 2, 3 up to
    // 120 with no gap where the later fetches begin.
    for (; !q->Eof(); q->Next())
        EXPECT_EQ(q->Fields()[0].AsInteger(), ++n);
    EXPECT_EQ(n, 120);
}

TEST_P(FirebirdDriver, TextRoundTripsThroughWin1252) {
    auto q = FConnection->CreateQuery();
    q->SetSQL({"INSERT INTO T (ID, NOME, TEXTO, SIGLA)", "VALUES (:ID, :NOME, :TEXTO, :SIGLA)"});
    int id = 0;
    // The third text uses characters that WIN1252 has and Latin-1 lacks, so a conversion that took
    // one for the other would show.
    for (const std::string text : {"Avaliação", "ÁÉÍÓÚ ção", "€ ‰ œ", ""}) {
        q->ParamByName("ID").SetValue(++id);
        q->ParamByName("NOME").SetValue(text);
        q->ParamByName("TEXTO").SetValue(text + " longo");
        // Two characters in a CHAR(4) column: the server pads them with blanks to four, and the
        // driver has to take the blanks off again.
        q->ParamByName("SIGLA").SetValue("çÃ");
        q->ExecSQL();
        auto r = FConnection->CreateQuery();
        r->SetSQLText("SELECT NOME, TEXTO, SIGLA, CHAR_LENGTH(NOME) FROM T WHERE ID = :ID");
        r->ParamByName("ID").SetValue(id);
        r->Open();
        EXPECT_EQ(r->FieldByName("NOME").AsString(), text);
        EXPECT_EQ(r->FieldByName("TEXTO").AsString(), text + " longo");
        EXPECT_EQ(r->FieldByName("SIGLA").AsString(), "çÃ") << "fixed-length text comes trimmed";
        // The server counts the characters it stored. "Avaliação" has 9 characters but 11 bytes in
        // UTF-8, so a count of 11 would mean that UTF-8 bytes were stored as if they were WIN1252,
        // an error that reading back alone could hide.
        EXPECT_EQ(r->Fields()[3].AsInteger(), static_cast<int>(Platform::Rtl::Utf8Length(text)));
    }
}

TEST_P(FirebirdDriver, TypedValuesRoundTripExactly) {
    const auto moment = Platform::Rtl::EncodeDateTime(2024, 12, 25, 13, 45, 30, 250);
    // Zero bytes at the start and in the middle would cut the value short if it were handled as a
    // C string.
    const Platform::Rtl::TBytes bytes{0, 1, 2, 255, 0, 128};
    auto q = FConnection->CreateQuery();
    q->SetSQLText("INSERT INTO T (ID, VALOR, DATA, MOMENTO, DADOS, GRANDE, REAL_, ATIVO) "
                  "VALUES (:ID, :VALOR, :DATA, :MOMENTO, :DADOS, :GRANDE, :REAL, :ATIVO)");
    q->ParamByName("ID").SetValue(1);
    q->ParamByName("VALOR").SetValue(TDecimal::Parse("1234.56"));
    q->ParamByName("DATA").SetValue(Platform::Rtl::EncodeDate(2024, 2, 29));
    q->ParamByName("MOMENTO").SetValue(moment);
    q->ParamByName("DADOS").SetValue(bytes);
    // This is 2^53 + 1, which a double cannot hold; a detour through floating point would return
    // 9007199254740992.
    q->ParamByName("GRANDE").SetValue(static_cast<std::int64_t>(9007199254740993LL));
    // 0.125 is a power of two and exact in binary, so the check below may compare with plain
    // equality.
    q->ParamByName("REAL").SetValue(0.125);
    q->ParamByName("ATIVO").SetValue(true);
    q->ExecSQL();
    EXPECT_EQ(q->RowsAffected(), 1);

    q->SetSQLText("SELECT * FROM T");
    q->Open();
    // Lower case on purpose: field names are found without regard to case.
    const TField& valor = q->FieldByName("valor");
    EXPECT_EQ(valor.DataType(), TFieldType::Decimal);
    EXPECT_EQ(valor.Scale(), 2);
    EXPECT_EQ(valor.AsDecimal(), TDecimal::Parse("1234.56"));
    EXPECT_EQ(valor.AsDecimal().ToString(), "1234.56");
    EXPECT_EQ(q->FieldByName("DATA").DataType(), TFieldType::Date);
    EXPECT_EQ(q->FieldByName("DATA").AsDateTime(), Platform::Rtl::EncodeDate(2024, 2, 29));
    EXPECT_EQ(q->FieldByName("MOMENTO").DataType(), TFieldType::DateTime);
    // The difference in milliseconds has to be 0, so the 250 ms part must survive the trip.
    EXPECT_EQ(Platform::Rtl::MilliSecondsBetween(q->FieldByName("MOMENTO").AsDateTime(), moment), 0);
    EXPECT_EQ(q->FieldByName("DADOS").DataType(), TFieldType::Blob);
    EXPECT_EQ(q->FieldByName("DADOS").AsBytes(), bytes);
    EXPECT_EQ(q->FieldByName("TEXTO").DataType(), TFieldType::Memo);
    // TEXTO was left out of the insert, so this checks that a null text blob still reports its
    // type.
    EXPECT_TRUE(q->FieldByName("TEXTO").IsNull());
    EXPECT_EQ(q->FieldByName("GRANDE").AsInt64(), 9007199254740993LL);
    EXPECT_EQ(q->FieldByName("REAL_").AsFloat(), 0.125);
    EXPECT_TRUE(q->FieldByName("ATIVO").AsBoolean());
    EXPECT_EQ(q->FieldByName("NOME").DataType(), TFieldType::String);
    // The size is the declared number of characters.
    EXPECT_EQ(q->FieldByName("NOME").Size(), 60);
    EXPECT_EQ(q->FieldByName("ID").DataType(), TFieldType::Integer);
    // An unknown field name raises; there is no empty field to fall back on.
    EXPECT_THROW(q->FieldByName("NADA"), EDatabaseError);
}

TEST_P(FirebirdDriver, DecimalsBeyondEighteenDigitsAreRoundedToTheColumnScale) {
    struct Case {
        std::string Sent, Stored;
    };
    int id = 0;
    // The first value has 20 digits, and as a whole number without its point it exceeds a 64-bit
    // integer, so it cannot be sent with its own scale. The second lies just beyond the half cent
    // and rounds away from zero to .33. 12.345 is an exact tie and becomes 12.35, where rounding
    // to even would give 12.34. 7 comes back with the two places of the column.
    for (const auto& c : std::vector<Case>{{"9070485948385.3270655", "9070485948385.33"},
                                           {"-9070485948385.3250001", "-9070485948385.33"},
                                           {"12.345", "12.35"},
                                           {"7", "7.00"}}) {
        auto q = FConnection->CreateQuery();
        q->SetSQLText("INSERT INTO T (ID, VALOR) VALUES (:ID, :VALOR)");
        q->ParamByName("ID").SetValue(++id);
        q->ParamByName("VALOR").SetValue(TDecimal::Parse(c.Sent));
        ASSERT_NO_THROW(q->ExecSQL()) << c.Sent;
        q->SetSQLText("SELECT VALOR FROM T WHERE ID = :ID");
        q->ParamByName("ID").SetValue(id);
        q->Open();
        EXPECT_EQ(q->Fields()[0].AsDecimal().ToString(), c.Stored) << c.Sent;
    }
}

TEST_P(FirebirdDriver, FixedLengthTextIsToldFromVariableText) {
    Exec("INSERT INTO T (ID, NOME, SIGLA) VALUES (1, 'a', 'b')");
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT NOME, SIGLA FROM T");
    q->Open();
    EXPECT_FALSE(q->FieldByName("NOME").IsFixedLength());
    EXPECT_TRUE(q->FieldByName("SIGLA").IsFixedLength());
    EXPECT_FALSE(q->FieldByName("SIGLA").IsWideText()); // the connection speaks WIN1252
    // Stored as "b" and three blanks, returned without them.
    EXPECT_EQ(q->FieldByName("SIGLA").AsString(), "b");
}

TEST_P(FirebirdDriver, SameParameterNameUsedTwiceIsOneParameter) {
    Insert(*FConnection, 5);
    auto q = FConnection->CreateQuery();
    // The name appears once in each case, so the scan must treat :X and :x as the same parameter.
    // The single value 5 then fills both places, and row 5 satisfies the condition.
    q->SetSQLText("SELECT COUNT(*) FROM T WHERE ID = :X OR ID + 1 = :x + 1");
    ASSERT_EQ(q->ParamCount(), 1);
    q->Params()[0].SetValue(5);
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsInteger(), 1);
    EXPECT_THROW(q->ParamByName("Y"), EDatabaseError);
    // The index starts at 0, so with one parameter 1 is already out of range and raises.
    EXPECT_THROW(q->Params()[1], EDatabaseError);
}

TEST_P(FirebirdDriver, ValueTextNeverBecomesSql) {
    Insert(*FConnection, 1);
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT COUNT(*) FROM T WHERE NOME = :N");
    // Pasted into the statement, this text would make the condition true for the one row and the
    // count 1. As a bound value it is compared with NOME and matches nothing.
    q->ParamByName("N").SetValue("x' OR '1'='1");
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsInteger(), 0);
}

TEST_P(FirebirdDriver, RecordCountVisibleAndTotal) {
    for (int i = 1; i <= 75; ++i)
        Insert(*FConnection, i);
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT ID FROM T");
    q->Open();
    // The first fetch brings 50 of the 75 rows, and the default mode counts no further.
    EXPECT_EQ(q->RecordCount(), 50);
    q->Close();
    q->SetRecordCountMode(TRecordCountMode::Total);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 75);
    // Finding the total must not move the cursor from the first row.
    EXPECT_EQ(q->RecNo(), 1);
}

TEST_P(FirebirdDriver, EmptyResultAndClosedQuery) {
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT ID FROM T");
    q->Open();
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(q->IsEmpty());
    // With no current row the fields still exist, described by the statement, and read as null.
    EXPECT_TRUE(q->Fields()[0].IsNull());
    q->Close();
    EXPECT_FALSE(q->Active());
    EXPECT_THROW(q->Next(), EDatabaseError);
    q->SetSQLText("DELETE FROM T");
    // Open is for statements that return rows; a DELETE raises.
    EXPECT_THROW(q->Open(), EDatabaseError);
}

TEST_P(FirebirdDriver, ServerErrorsCarryTheServerMessage) {
    auto q = FConnection->CreateQuery();
    try {
        q->ExecSQL("INSERT INTO NAO_EXISTE VALUES (1)");
        FAIL();
    } catch (const EDatabaseError& e) {
        // The name of the missing table is known from the server's text, so finding it shows that
        // the message was passed on.
        EXPECT_NE(std::string(e.what()).find("NAO_EXISTE"), std::string::npos) << e.what();
        EXPECT_NE(e.ErrorCode(), 0);
    }
    // A transaction cannot be ended through SQL text, which would leave the connection's own
    // nesting level out of step with the server.
    EXPECT_THROW(q->ExecSQL("COMMIT"), EDatabaseError);
}

TEST_P(FirebirdDriver, ExecutableAndSelectableProcedures) {
    auto q = FConnection->CreateQuery();
    // The colons in both procedure bodies mark PSQL variables. They must reach the server as
    // written and not be taken for query parameters.
    q->ExecSQL("CREATE OR ALTER PROCEDURE DOBRA (A INTEGER) RETURNS (B INTEGER) AS\n"
               "BEGIN\n  B = :A * 2;\n  INSERT INTO T (ID) VALUES (:A);\nEND");
    q->ExecSQL("CREATE OR ALTER PROCEDURE SERIE (N INTEGER) RETURNS (I INTEGER) AS\n"
               "BEGIN\n  I = 1;\n  WHILE (I <= :N) DO BEGIN SUSPEND; I = I + 1; END\nEND");
    // Run without asking for the result: the returned B is dropped, but the insert of row 315
    // inside the procedure takes effect.
    q->ExecSQL("EXECUTE PROCEDURE DOBRA(315)");
    EXPECT_EQ(Count(*FConnection), 1);

    q->SetSQLText("EXECUTE PROCEDURE DOBRA(:A)");
    // A different argument from the 315 above, because DOBRA inserts its argument as the primary
    // key of T.
    q->ParamByName("A").SetValue(21);
    q->Open();
    // Opened as a query, EXECUTE PROCEDURE gives its output values as a result of exactly one row.
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("B").AsInteger(), 42);

    q->SetSQLText("SELECT I FROM SERIE(:N)");
    q->ParamByName("N").SetValue(4);
    q->Open();
    int sum = 0;
    for (; !q->Eof(); q->Next())
        sum += q->FieldByName("I").AsInteger();
    // SUSPEND hands out one row per pass, here 1, 2, 3 and 4.
    EXPECT_EQ(sum, 10);
}

TEST_P(FirebirdDriver, ServerInformationQueries) {
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION'), CURRENT_DATE, CURRENT_TIMESTAMP "
                  "FROM rdb$database");
    q->Open();
    // Both the embedded engine and the server have to be Firebird 3.
    EXPECT_EQ(q->Fields()[0].AsString().substr(0, 2), "3.");
    EXPECT_EQ(q->Fields()[1].AsDateTime(), Platform::Rtl::Today());
    EXPECT_EQ(q->Fields()[2].DataType(), TFieldType::DateTime);
}

TEST_P(FirebirdDriver, CloneHasTheSameParametersAndIsNotConnected) {
    auto clone = FConnection->Clone();
    // Cloning copies the settings, not the session; the clone needs its own Connect.
    EXPECT_FALSE(clone->Connected());
    for (const auto& name : FConnection->Params().Names())
        EXPECT_EQ(clone->Params().Value(name), FConnection->Params().Value(name)) << name;
    clone->Connect();
    Insert(*clone, 1);
    // The original sees the clone's row, so both work on the same database.
    EXPECT_EQ(Count(*FConnection), 1);
}

TEST_P(FirebirdDriver, QueryConnectsItsConnectionAndOutlivesIt) {
    FConnection->Disconnect();
    EXPECT_FALSE(FConnection->Connected());
    EXPECT_EQ(Count(*FConnection), 0) << "a query opens the connection on first use";
    auto q = FConnection->CreateQuery();
    // This was the fixture's hold on the connection. The query object lives on, and using it has
    // to raise rather than reach for a connection that is gone.
    FConnection.reset();
    EXPECT_THROW(q->ExecSQL("DELETE FROM T"), EDatabaseError);
}

// Prepared statements kept for reuse: shared by the queries of a connection, and never in the way of a
// statement that drops or recreates their tables.
TEST_P(FirebirdDriver, QueriesOfOneTextShareOnePreparedStatement) {
    for (int id = 1; id <= 3; ++id)
        Insert(*FConnection, id);
    // Three query objects ran the same text one after another, and each gave its statement back
    // for the next, so one is kept.
    EXPECT_EQ(FConnection->CachedStatementCount(), 1u);
    EXPECT_EQ(Count(*FConnection), 3);
    EXPECT_EQ(FConnection->CachedStatementCount(), 2u);
    // Values of other types than the last run's get a message of their own.
    auto q = FConnection->CreateQuery();
    q->SetSQLText("INSERT INTO T (ID, NOME) VALUES (:ID, :NOME)");
    q->ParamByName("ID").SetValue(4);
    // The statement first runs with a null NOME and then with text, and ID changes from a 32-bit
    // to a 64-bit integer. Reusing the parameter layout of the first run would send wrong data.
    q->ParamByName("NOME").SetValue(TValue());
    q->ExecSQL();
    q->ParamByName("ID").SetValue(TValue(std::int64_t(5)));
    q->ParamByName("NOME").SetValue(std::string("Jo\xc3\xa3o"));
    q->ExecSQL();
    q->SetSQLText("SELECT NOME FROM T WHERE ID = :ID");
    q->ParamByName("ID").SetValue(5);
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsString(), "Jo\xc3\xa3o");
}

TEST_P(FirebirdDriver, CachedStatementsGiveWayToMetadataChanges) {
    Insert(*FConnection, 1);
    EXPECT_EQ(Count(*FConnection), 1);
    // One statement for Insert's text and one for Count's.
    ASSERT_EQ(FConnection->CachedStatementCount(), 2u);
    // Outside a transaction and inside one: the statements on T go before the statement that drops it.
    Exec("RECREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60))");
    // A kept statement would hold T in use and block the drop, so the cache has to be emptied
    // before the RECREATE runs.
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    Insert(*FConnection, 2);
    {
        auto tx = FConnection->BeginTransaction();
        EXPECT_EQ(Count(*FConnection), 1);
        Exec("CREATE TABLE U (ID INTEGER)");
        // Prepared after the change, in the transaction that made it: dropped when the transaction ends.
        EXPECT_EQ(Count(*FConnection), 1);
        // CREATE TABLE U emptied the cache, so the one statement kept is that of the Count just
        // above.
        EXPECT_EQ(FConnection->CachedStatementCount(), 1u);
        Exec("DROP TABLE T");
        tx->Commit();
    }
    // The commit leaves nothing cached, so no statement prepared under the old T can meet the new
    // T created next.
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    Insert(*FConnection, 3);
    EXPECT_EQ(Count(*FConnection), 1);
    {
        auto tx = FConnection->BeginTransaction();
        Exec("DROP TABLE U");
        // Prepared while the drop of U was still pending, so it belongs to a state that the
        // rollback takes back.
        EXPECT_EQ(Count(*FConnection), 1);
        tx->Rollback();
    }
    // A rollback after a metadata change clears the cache just as a commit does.
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    EXPECT_EQ(Count(*FConnection), 1);
}

// A query kept for the next run of its text (the mapper keeps one per statement) gives its statement back,
// and with it the table, while it waits; the scan of its text is shared with the connection's other queries.
TEST_P(FirebirdDriver, UnpreparedQueryHoldsNoStatementAndRunsAgain) {
    Insert(*FConnection, 1);
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT ID FROM T WHERE ID = :ID");
    q->ParamByName("ID").SetValue(1);
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsInteger(), 1);
    // At this point q holds its statement itself, and a statement in use is not counted.
    const std::size_t cached = FConnection->CachedStatementCount();
    q->Unprepare();
    EXPECT_FALSE(q->Active());
    // The statement is kept and not thrown away: Unprepare moves it from the query to the
    // connection's cache, which grows by one.
    EXPECT_EQ(FConnection->CachedStatementCount(), cached + 1);
    // The same text scanned for another query, with and without parameters looked for.
    auto same = FConnection->CreateQuery();
    same->SetSQLText("SELECT ID FROM T WHERE ID = :ID");
    EXPECT_EQ(same->ParamCount(), 1);
    auto raw = FConnection->CreateQuery();
    // Set before the text, so that :ID is left alone when the text is taken in and no parameter is
    // made of it.
    raw->SetParamCheck(false);
    raw->SetSQLText("SELECT ID FROM T WHERE ID = :ID");
    EXPECT_EQ(raw->ParamCount(), 0);
    same.reset();
    raw.reset();
    // Nothing holds the table while the query waits: another connection drops and recreates it.
    FConnection->ReleaseStatements();
    auto other = FDatabase->Connect();
    // Firebird refuses to drop a table that a prepared statement of another connection still uses,
    // so this line is the real check that q holds nothing.
    Exec("DROP TABLE T", other.get());
    Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)", other.get());
    Insert(*other, 2);
    // The text and the value set stay with the query; it prepares again.
    q->ParamByName("ID").SetValue(2);
    q->Open();
    ASSERT_FALSE(q->Eof());
    // The old table held row 1 and the new one holds row 2, so the answer must come from a
    // statement prepared again.
    EXPECT_EQ(q->Fields()[0].AsInteger(), 2);
    q->Close();
}

TEST_P(FirebirdDriver, ClosingOrReleasingFreesTheCachedStatements) {
    Insert(*FConnection, 1);
    FConnection->Disconnect();
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    EXPECT_EQ(Count(*FConnection), 1); // connects again and prepares again
    // One and not two: the statement for the insert went with the closed session, and only Count's
    // has been prepared since.
    EXPECT_EQ(FConnection->CachedStatementCount(), 1u);

    // Another connection drops the table once this one has let go of its statements.
    FConnection->ReleaseStatements();
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    auto other = FDatabase->Connect();
    Exec("DROP TABLE T", other.get());
    // With nothing cached, Count has to prepare its text again and finds that the table no longer
    // exists.
    EXPECT_THROW(Count(*FConnection), EDatabaseError);

    // A pooled connection gives its statements up when it goes back to the pool.
    Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)", other.get());
    TDBConnectionPool pool([&] { return FDatabase->Connect(); }, 2);
    // A plain pointer, to look at the connection after it has gone back without keeping it out of
    // the pool.
    IDBConnection* pooled = nullptr;
    {
        auto c = pool.GetConnection();
        pooled = c.get();
        Insert(*c, 7);
        EXPECT_EQ(c->CachedStatementCount(), 1u);
    }
    // An ASSERT, because the pointer is valid only while the pool keeps the connection.
    ASSERT_EQ(pool.IdleCount(), 1);
    EXPECT_EQ(pooled->CachedStatementCount(), 0u);
    // Succeeds only if the idle connection in the pool no longer holds a statement on T.
    Exec("DROP TABLE T", other.get());
}

// Runs each test of the fixture twice, once per engine; the function turns the parameter into a
// readable suffix for the test name.
INSTANTIATE_TEST_SUITE_P(Engines, FirebirdDriver,
                         ::testing::Values(TTempFirebirdDatabase::TKind::Embedded,
                                           TTempFirebirdDatabase::TKind::Server),
                         [](const auto& info) {
                             return info.param == TTempFirebirdDatabase::TKind::Embedded ? "Embedded"
                                                                                         : "Server";
                         });

TEST(FirebirdTarget, ReadsServerPortAndProtocol) {
    struct Case {
        TConnectionParams params;
        std::string connect, service;
    };
    // A port written into Server, "db/3050", wins over the Port setting. With no port at all the
    // host stands alone before the colon. Without a server, or with the protocol Local even when a
    // server is named, the target is the bare file path and the local service manager.
    for (const auto& c : std::vector<Case>{
             {{{"Server", "localhost"}, {"Port", "3055"}, {"Database", "/d/zuv.fdb"}},
              "localhost/3055:/d/zuv.fdb",
              "localhost/3055:service_mgr"},
             {{{"Server", "db/3050"}, {"Port", "3055"}, {"Database", "/d/zuv.fdb"}},
              "db/3050:/d/zuv.fdb",
              "db/3050:service_mgr"},
             {{{"Server", "db"}, {"Database", "z.fdb"}}, "db:z.fdb", "db:service_mgr"},
             {{{"Database", "/tmp/z.fdb"}}, "/tmp/z.fdb", "service_mgr"},
             {{{"Server", "db"}, {"Protocol", "Local"}, {"Database", "/tmp/z.fdb"}},
              "/tmp/z.fdb",
              "service_mgr"},
         }) {
        const auto t = ResolveFirebirdTarget(c.params);
        EXPECT_EQ(t.ConnectString(), c.connect);
        EXPECT_EQ(t.ServiceManagerName(), c.service);
    }
    // A port that is not a number raises at once and is not replaced by a default.
    EXPECT_THROW(ResolveFirebirdTarget({{"Server", "db"}, {"Port", "x"}}), Platform::Rtl::EConvertError);
}

TEST(FirebirdDriverRegistry, MakesConnectionsByDriverId) {
    TTempFirebirdDatabase db;
    auto connection = CreateConnection(db.Params());
    EXPECT_EQ(connection->SqlDialect(), "Firebird");
    connection->Connect();
    EXPECT_TRUE(connection->Connected());
    EXPECT_THROW(CreateConnection({{"DriverID", "XX"}}), EDatabaseError);
    // Asked in lower case, so the lookup of driver ids ignores case.
    EXPECT_TRUE(TDBDriverRegistry::Instance().IsRegistered("pg"));
}

} // namespace

TEST(FirebirdCreate, ScratchDatabasesAreMadeWithoutForcedWritesOthersWithThem) {
    TTempFirebirdDatabase scratch;
    auto connection = scratch.Connect();
    auto query = connection->CreateQuery();
    query->SetSQLText("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    query->Open();
    // 0 means that the engine does not force each page to disk: faster, at the price of durability
    // in a crash, which a database thrown away after the test does not need.
    EXPECT_EQ(query->Fields()[0].AsInteger(), 0);
    query->Close();
    connection->Disconnect();

    TConnectionParams params = scratch.Params();
    // Placed in the scratch database's folder; the remaining settings are the same, so the forced
    // writes can differ only through the way the database is made.
    params.SetValue("Database", (scratch.FilePath().parent_path() / "durable.fdb").string());
    CreateFirebirdDatabase(params);
    auto durable = CreateConnection(params);
    durable->Connect();
    auto check = durable->CreateQuery();
    check->SetSQLText("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    check->Open();
    EXPECT_EQ(check->Fields()[0].AsInteger(), 1);
    check->Close();
    // The database must have no attachment left before it is dropped, so the query and the
    // connection are closed first.
    durable->Disconnect();
    DropFirebirdDatabase(params);
}
