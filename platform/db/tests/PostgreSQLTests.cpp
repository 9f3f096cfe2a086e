// Tests of the PostgreSQL driver on the loopback server: transactions, bound parameters and typed fields.
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.PostgreSQL.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"

using namespace Platform::Db;
using Platform::Rtl::TBytes;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

class PostgreSQL : public ::testing::Test {
protected:
    void SetUp() override {
        FConnection = FDatabase.Connect();
        Exec(
            "create table item (id int primary key, nome varchar(60), valor numeric(15,2), quando timestamp, "
            "dia date, dados bytea, texto text, ativo boolean, total bigint)");
    }
    void Exec(const std::string& sql) { FConnection->CreateQuery()->ExecSQL(sql); }
    // Read through a second session, so it sees only what is committed.
    std::int64_t CommittedCount(const std::string& table = "item") {
        auto other = FDatabase.Connect();
        auto query = other->CreateQuery();
        query->SetSQLText("select count(*) from " + table);
        query->Open();
        return query->Fields()[0].AsInt64();
    }

    Testing::TTempPostgresDatabase FDatabase;
    IDBConnectionPtr FConnection;
};

} // namespace

TEST_F(PostgreSQL, RegisteredAsPGWithItsDialectAndClonesUnconnected) {
    auto connection = CreateConnection(FDatabase.Params());
    EXPECT_EQ(connection->DriverID(), "PG");
    EXPECT_EQ(connection->SqlDialect(), "PostgreSQL");
    EXPECT_FALSE(connection->Connected());
    connection->Connect();
    auto clone = connection->Clone();
    EXPECT_FALSE(clone->Connected());
    EXPECT_EQ(clone->Params().Value("Database"), FDatabase.Name());
    clone->Connect();
    EXPECT_TRUE(clone->Connected());
}

TEST_F(PostgreSQL, NestedTransactionsCommitOnlyThroughTheOwner) {
    auto outer = FConnection->BeginTransaction();
    EXPECT_TRUE(outer->IsOwner());
    Exec("insert into item (id) values (1)");
    {
        auto inner = FConnection->BeginTransaction();
        EXPECT_FALSE(inner->IsOwner());
        Exec("insert into item (id) values (2)");
        inner->Rollback();
        inner->Commit();
    }
    EXPECT_TRUE(FConnection->InTransaction());
    EXPECT_EQ(CommittedCount(), 0);
    outer->Commit();
    EXPECT_FALSE(FConnection->InTransaction());
    EXPECT_EQ(CommittedCount(), 2);
    EXPECT_THROW(outer->Commit(), EDatabaseError);
}

TEST_F(PostgreSQL, StatementOutsideATransactionCommitsAndAnAbandonedOwnerRollsBack) {
    Exec("insert into item (id) values (1)");
    EXPECT_EQ(CommittedCount(), 1);
    {
        auto transaction = FConnection->BeginTransaction();
        Exec("insert into item (id) values (2)");
    }
    EXPECT_FALSE(FConnection->InTransaction());
    EXPECT_EQ(CommittedCount(), 1);
}

TEST_F(PostgreSQL, CommitAfterAFailedStatementIsReportedAsAnError) {
    auto transaction = FConnection->BeginTransaction();
    Exec("insert into item (id) values (1)");
    EXPECT_THROW(Exec("insert into item (id) values (1)"), EDatabaseError);
    EXPECT_THROW(transaction->Commit(), EDatabaseError);
    EXPECT_FALSE(FConnection->InTransaction());
    EXPECT_EQ(CommittedCount(), 0);
}

TEST_F(PostgreSQL, ValuesRoundTripAsBoundParameters) {
    const TDateTime when = Platform::Rtl::EncodeDateTime(2024, 2, 29, 13, 45, 30, 250);
    const TBytes bytes{0, 1, 2, 0xff, '\'', 0};
    auto insert = FConnection->CreateQuery();
    insert->SetSQLText(
        "insert into item (id, nome, valor, quando, dia, dados, texto, ativo, total) "
        "values (:ID, :NOME, :VALOR, :QUANDO, :DIA, :DADOS, :NOME || ' - ' || :TEXTO, :ATIVO, :TOTAL)");
    ASSERT_EQ(insert->ParamCount(), 9);
    insert->ParamByName("id").SetValue(1);
    insert->ParamByName("nome").SetValue("Avaliação");
    insert->ParamByName("valor").SetValue(TDecimal::Parse("1234.56"));
    insert->ParamByName("quando").SetValue(when);
    insert->ParamByName("dia").SetValue(Platform::Rtl::EncodeDate(1999, 12, 31));
    insert->ParamByName("dados").SetValue(bytes);
    insert->ParamByName("texto").SetValue("ÁÉÍÓÚ ção'); drop table item; --");
    insert->ParamByName("ativo").SetValue(true);
    insert->ParamByName("total").SetValue(std::int64_t{9007199254740993});
    insert->ExecSQL();
    EXPECT_EQ(insert->RowsAffected(), 1);

    auto select = FConnection->CreateQuery();
    select->SetSQLText("select * from item where nome = :nome");
    select->ParamByName("nome").SetValue("Avaliação");
    select->Open();
    ASSERT_FALSE(select->Eof());
    EXPECT_EQ(select->FieldByName("nome").AsString(), "Avaliação");
    EXPECT_EQ(select->FieldByName("valor").AsDecimal(), TDecimal::Parse("1234.56"));
    EXPECT_EQ(select->FieldByName("valor").AsDecimal().ToString(), "1234.56");
    EXPECT_EQ(select->FieldByName("quando").AsDateTime(), when);
    EXPECT_EQ(select->FieldByName("dia").AsDateTime(), Platform::Rtl::EncodeDate(1999, 12, 31));
    EXPECT_EQ(select->FieldByName("dados").AsBytes(), bytes);
    EXPECT_EQ(select->FieldByName("texto").AsString(), "Avaliação - ÁÉÍÓÚ ção'); drop table item; --");
    EXPECT_TRUE(select->FieldByName("ativo").AsBoolean());
    EXPECT_EQ(select->FieldByName("total").AsInt64(), 9007199254740993);
    select->Next();
    EXPECT_TRUE(select->Eof());
}

TEST_F(PostgreSQL, TimeStampsBeforeTheDayZeroReadBackAsStored) {
    struct Case {
        TDateTime Value;
        std::string Text;
    };
    int id = 0;
    for (const auto& c : std::vector<Case>{
             {Platform::Rtl::EncodeDateTime(1899, 12, 29, 4, 54, 1, 148), "1899-12-29 04:54:01.148"},
             {Platform::Rtl::EncodeDateTime(1800, 1, 1, 23, 59, 59, 999), "1800-01-01 23:59:59.999"},
             {Platform::Rtl::EncodeDateTime(1899, 12, 30, 0, 0, 0, 1), "1899-12-30 00:00:00.001"},
             {Platform::Rtl::EncodeDateTime(1899, 12, 29, 0, 0, 0, 0), "1899-12-29 00:00:00.000"}}) {
        auto insert = FConnection->CreateQuery();
        insert->SetSQLText("insert into item (id, quando) values (:ID, :QUANDO)");
        insert->ParamByName("ID").SetValue(++id);
        insert->ParamByName("QUANDO").SetValue(c.Value);
        insert->ExecSQL();
        auto select = FConnection->CreateQuery();
        select->SetSQLText(
            "select quando, to_char(quando, 'YYYY-MM-DD HH24:MI:SS.MS') from item where id = :ID");
        select->ParamByName("ID").SetValue(id);
        select->Open();
        EXPECT_EQ(select->Fields()[1].AsString(), c.Text);
        EXPECT_EQ(Platform::Rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", select->Fields()[0].AsDateTime()),
                  c.Text);
    }
}

TEST_F(PostgreSQL, TextWithANulCharacterIsRefused) {
    auto insert = FConnection->CreateQuery();
    insert->SetSQLText("insert into item (id, nome) values (1, :NOME)");
    insert->ParamByName("NOME").SetValue(std::string("antes\0depois", 12));
    try {
        insert->ExecSQL();
        FAIL() << "stored";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "A text value holding a NUL character cannot be stored in PostgreSQL");
    }
    EXPECT_EQ(CommittedCount(), 0);
}

TEST_F(PostgreSQL, FieldsDeclareTheirTypesAndNullsReadAsNull) {
    Exec("insert into item (id) values (7)");
    auto query = FConnection->CreateQuery();
    query->SetSQLText("select * from item");
    query->Open();
    struct Case {
        std::string name;
        TFieldType type;
        int size, precision, scale;
    };
    for (const Case& c : std::vector<Case>{{"id", TFieldType::Integer, 0, 0, 0},
                                           {"nome", TFieldType::String, 60, 0, 0},
                                           {"valor", TFieldType::Decimal, 0, 15, 2},
                                           {"quando", TFieldType::DateTime, 0, 0, 0},
                                           {"dia", TFieldType::Date, 0, 0, 0},
                                           {"dados", TFieldType::Blob, 0, 0, 0},
                                           {"texto", TFieldType::Memo, 0, 0, 0},
                                           {"ativo", TFieldType::Boolean, 0, 0, 0},
                                           {"total", TFieldType::Int64, 0, 0, 0}}) {
        const TField& field = query->FieldByName(c.name);
        EXPECT_EQ(field.DataType(), c.type) << c.name;
        EXPECT_EQ(field.Size(), c.size) << c.name;
        EXPECT_EQ(field.Precision(), c.precision) << c.name;
        EXPECT_EQ(field.Scale(), c.scale) << c.name;
        if (c.name != "id") {
            EXPECT_TRUE(field.IsNull()) << c.name;
        }
    }
}

TEST_F(PostgreSQL, NullParametersAndAParameterUsedTwice) {
    auto query = FConnection->CreateQuery();
    query->SetSQLText("insert into item (id, nome, texto) values (:ID, :N, :N)");
    EXPECT_EQ(query->ParamCount(), 2);
    query->ParamByName("ID").SetValue(1);
    query->ExecSQL();
    query->SetSQLText("select count(*) as c from item where nome is null and texto is null and id = :ID");
    query->ParamByName("ID").SetValue(1);
    query->Open();
    EXPECT_EQ(query->FieldByName("c").AsInt64(), 1);
}

TEST_F(PostgreSQL, ServerDateTimeAndVersionQueries) {
    auto query = FConnection->CreateQuery();
    query->SetSQLText("select cast(now() as date) as datahora");
    query->Open();
    EXPECT_EQ(query->Fields()[0].DataType(), TFieldType::Date);
    EXPECT_EQ(query->Fields()[0].AsDateTime(), query->Fields()[0].AsDateTime().DatePart());
    EXPECT_GT(query->Fields()[0].AsDateTime().Value(), Platform::Rtl::EncodeDate(2020, 1, 1).Value());

    query->SetSQLText("select cast(now() as timestamp) as datahora");
    query->Open();
    EXPECT_EQ(query->FieldByName("datahora").DataType(), TFieldType::DateTime);
    EXPECT_GT(query->FieldByName("datahora").AsDateTime().Value(),
              Platform::Rtl::EncodeDate(2020, 1, 1).Value());

    query->SetSQLText("select version() as versao");
    query->Open();
    EXPECT_EQ(query->FieldByName("versao").AsString().rfind("PostgreSQL 15.", 0), 0u)
        << query->FieldByName("versao").AsString();
}

TEST_F(PostgreSQL, ServerErrorsCarryTheServerMessageAndSqlState) {
    try {
        Exec("select * from tabela_que_nao_existe");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "relation \"tabela_que_nao_existe\" does not exist");
        EXPECT_EQ(e.SqlState(), "42P01");
    }
    auto query = FConnection->CreateQuery();
    query->SetSQLText("delete from item");
    EXPECT_THROW(query->Open(), EDatabaseError);
}

TEST_F(PostgreSQL, WrongPasswordIsRefused) {
    TConnectionParams params = FDatabase.Params();
    params.SetValue("Password", params.Value("Password") + "-wrong");
    auto connection = NewPostgreSQLConnection(params);
    EXPECT_THROW(connection->Connect(), EDatabaseError);
    EXPECT_FALSE(connection->Connected());
}

TEST_F(PostgreSQL, QueriesOfAGoneConnectionRaise) {
    auto connection = FDatabase.Connect();
    auto query = connection->CreateQuery();
    connection.reset();
    EXPECT_THROW(query->ExecSQL("select 1"), EDatabaseError);
}

// Statements prepared on the server once per text and parameter types, and dropped when metadata changes.
TEST_F(PostgreSQL, StatementsArePreparedOncePerTextAndParameterTypes) {
    auto insert = [&](TValue id, TValue nome) {
        auto query = FConnection->CreateQuery();
        query->SetSQLText("insert into item (id, nome) values (:id, :nome)");
        query->ParamByName("id").SetValue(std::move(id));
        query->ParamByName("nome").SetValue(std::move(nome));
        query->ExecSQL();
    };
    insert(1, std::string("a"));
    insert(2, std::string("b"));
    EXPECT_EQ(FConnection->CachedStatementCount(), 1u);
    // A null and a text both leave the type to the server; a 64-bit key is another statement.
    insert(3, TValue());
    EXPECT_EQ(FConnection->CachedStatementCount(), 1u);
    insert(TValue(std::int64_t(4)), std::string("d"));
    EXPECT_EQ(FConnection->CachedStatementCount(), 2u);
    EXPECT_EQ(CommittedCount(), 4);
    // Statements that are not queries or changes of rows run as before, unprepared.
    Exec("set search_path to public");
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    FConnection->Disconnect();
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    insert(5, std::string("e"));
    EXPECT_EQ(FConnection->CachedStatementCount(), 1u);
}

TEST_F(PostgreSQL, PreparedStatementsFollowChangesOfTheirTables) {
    auto columns = [](IDBConnection& connection) {
        auto query = connection.CreateQuery();
        query->SetSQLText("select * from item");
        query->Open();
        return query->FieldCount();
    };
    ASSERT_EQ(columns(*FConnection), 9);
    // A change on this connection drops the statements before it runs ...
    Exec("alter table item add column extra1 int");
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    EXPECT_EQ(columns(*FConnection), 10);
    // ... and one rolled back drops those prepared after it.
    {
        auto tx = FConnection->BeginTransaction();
        Exec("alter table item add column extra2 int");
        EXPECT_EQ(columns(*FConnection), 11);
        tx->Rollback();
    }
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    EXPECT_EQ(columns(*FConnection), 10);
    // A change by another session: outside a transaction the statement is prepared again at once.
    auto other = FDatabase.Connect();
    other->CreateQuery()->ExecSQL("alter table item add column extra3 int");
    EXPECT_EQ(columns(*FConnection), 11);
    // A change in a failed transaction: the statements are dropped once the transaction is over.
    {
        auto tx = FConnection->BeginTransaction();
        EXPECT_EQ(columns(*FConnection), 11);
        EXPECT_THROW(Exec("select * from missing_table"), EDatabaseError);
        EXPECT_THROW(Exec("alter table item add column extra4 int"), EDatabaseError);
        EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
        tx->Rollback();
    }
    EXPECT_EQ(columns(*FConnection), 11);
    EXPECT_EQ(FConnection->CachedStatementCount(), 1u);
    FConnection->ReleaseStatements();
    EXPECT_EQ(FConnection->CachedStatementCount(), 0u);
    auto query = FConnection->CreateQuery();
    query->SetSQLText("select count(*) from pg_prepared_statements");
    query->Open();
    EXPECT_EQ(query->Fields()[0].AsInt64(), 1); // this one only
}

TEST_F(PostgreSQL, APooledConnectionKeepsItsStatementsForItsNextUserAndTheyFollowChanges) {
    TDBConnectionPool pool([this] { return FDatabase.Connect(); }, 1);
    auto names = [](IDBConnection& connection) {
        auto query = connection.CreateQuery();
        query->SetSQLText("select nome from item where id = :id");
        query->ParamByName("id").SetValue(1);
        query->Open();
        return query->FieldCount();
    };
    auto prepared = [](IDBConnection& connection) {
        auto query = connection.CreateQuery();
        query->SetSQLText("select count(*) from pg_prepared_statements where statement like 'select nome%'");
        query->Open();
        return query->Fields()[0].AsInt64();
    };
    IDBConnection* pooled = nullptr;
    {
        auto c = pool.GetConnection();
        pooled = c.get();
        EXPECT_EQ(names(*c), 1);
    }
    // Another session changes the table while the connection is idle.
    Exec("alter table item add column extra int");
    auto c = pool.GetConnection();
    ASSERT_EQ(c.get(), pooled);
    EXPECT_EQ(prepared(*c), 1);
    EXPECT_EQ(names(*c), 1);
    EXPECT_EQ(prepared(*c), 1);
}

// A session the server ended while the connection was idle in its pool (a restart, a killed backend) is found
// before the connection is handed out again: the pool closes it and hands out a working one, with and without
// a limit, whose count stays true.
TEST_F(PostgreSQL, APooledConnectionWhoseSessionTheServerEndedIsReplacedBeforeItsNextUse) {
    auto limit = std::make_shared<TConnectionLimit>(
        RConnectionLimitSettings{4, std::chrono::seconds(60), std::chrono::seconds(5)});
    TDBConnectionPool plain([this] { return FDatabase.Connect(); }, 2);
    TDBConnectionPool limited([this] { return FDatabase.Connect(); }, 2, limit);
    auto backend = [](IDBConnection& connection) {
        auto query = connection.CreateQuery();
        query->SetSQLText("select pg_backend_pid()");
        query->Open();
        return query->Fields()[0].AsInt64();
    };
    for (TDBConnectionPool* pool : {&plain, &limited}) {
        std::int64_t ended = 0;
        {
            auto c = pool->GetConnection();
            ended = backend(*c);
        }
        ASSERT_EQ(pool->IdleCount(), 1);
        Exec("select pg_terminate_backend(" + std::to_string(ended) + ")");
        // The server ends the backend a moment after the signal.
        for (int i = 0; i < 500; ++i) {
            auto query = FConnection->CreateQuery();
            query->SetSQLText("select count(*) from pg_stat_activity where pid = " + std::to_string(ended));
            query->Open();
            if (query->Fields()[0].AsInt64() == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        auto c = pool->GetConnection();
        std::int64_t now = 0;
        EXPECT_NO_THROW(now = backend(*c));
        EXPECT_NE(now, ended);
        EXPECT_FALSE(c->Lost());
    }
    EXPECT_EQ(limit->OpenCount(), 1);
}

// A server that cannot be reached, or that refuses the login, is told apart from the failures of a session.
TEST_F(PostgreSQL, AConnectionThatCannotBeMadeIsUnreachable) {
    TConnectionParams wrongPassword = FDatabase.Params();
    wrongPassword.SetValue("Password", wrongPassword.Value("Password") + "-wrong");
    TConnectionParams noServer = FDatabase.Params();
    noServer.SetValue("Port", "1");
    for (const auto& params : {wrongPassword, noServer}) {
        auto connection = NewPostgreSQLConnection(params);
        try {
            connection->Connect();
            ADD_FAILURE() << "connected";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), TDatabaseErrorKind::Unreachable) << e.what();
        }
    }
}

// Rows inserted together (one COPY) are stored as the same rows inserted through bound parameters would be:
// texts with the characters COPY escapes, a line that reads as COPY's end mark, nulls in every column, bytes,
// dates, decimals, a double, booleans and large integers. A key met twice inserts none of the rows, a text
// with a NUL is refused before anything is stored, and the connection goes on in both cases.
TEST_F(PostgreSQL, RowsInsertedTogetherAreStoredAsBoundParametersStoreThem) {
    const std::vector<std::string> columns{"id",    "nome",  "valor", "quando", "dia",
                                           "dados", "texto", "ativo", "total"};
    const auto rows = [](int AFirstId) {
        const TDateTime when = Platform::Rtl::EncodeDateTime(2024, 2, 29, 13, 45, 30, 250);
        return std::vector<std::vector<TValue>>{
            {AFirstId, std::string("Avaliação"), TDecimal::Parse("1234.56"), when,
             Platform::Rtl::EncodeDate(1999, 12, 31), TBytes{0, 1, '\\', 0xff, '\t', 0},
             std::string("tab\there\nnova linha\r\nbarra \\ e \\N fim"), true,
             std::int64_t{9007199254740993}},
            {AFirstId + 1, TValue(), TValue(), TValue(), TValue(), TValue(), TValue(), TValue(), TValue()},
            {AFirstId + 2, std::string("\\."), TValue(2.5), when, when, TBytes{}, std::string("\\.\n\\.\n"),
             false, std::int64_t{-1}},
            {AFirstId + 3, std::string(""), TDecimal::Parse("-0.01"), TValue(), TValue(), TValue(),
             std::string(""), TValue(), TValue()}};
    };
    // The same rows through bound parameters, and through InsertRows 100 keys further.
    auto insert = FConnection->CreateQuery();
    insert->SetSQLText("insert into item (id, nome, valor, quando, dia, dados, texto, ativo, total) "
                       "values (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9)");
    for (const auto& row : rows(1)) {
        for (std::size_t c = 0; c < row.size(); ++c)
            insert->Params()[static_cast<int>(c)].SetValue(row[c]);
        insert->ExecSQL();
    }
    std::vector<TValue> values;
    for (const auto& row : rows(101))
        values.insert(values.end(), row.begin(), row.end());
    FConnection->InsertRows("item", columns, values);

    const auto stored = [&](int AFrom, int ATo) {
        auto query = FConnection->CreateQuery();
        query->SetSQLText(
            "select string_agg(concat_ws('|', id % 100, coalesce(nome, '<null>'), valor, quando, dia, "
            "encode(dados, 'hex'), replace(replace(texto, E'\\n', '<lf>'), E'\\r', '<cr>'), ativo, total), "
            "' / ' order by id) as r from item where id between :A and :B");
        query->ParamByName("A").SetValue(AFrom);
        query->ParamByName("B").SetValue(ATo);
        query->Open();
        return query->FieldByName("r").AsString();
    };
    EXPECT_EQ(stored(101, 104), stored(1, 4));
    EXPECT_EQ(stored(101, 101).substr(0, 60), "1|Avaliação|1234.56|2024-02-29 13:45:30.25|1999-12-31|0001");

    // The error the rows in values are refused with.
    const auto refusal = [&]() -> EDatabaseError {
        try {
            FConnection->InsertRows("item", columns, values);
        } catch (const EDatabaseError& e) {
            return e;
        }
        ADD_FAILURE() << "the rows were accepted";
        return EDatabaseError("none");
    };
    // A key met twice (the second row repeats the first's): none of the rows is stored.
    values.clear();
    for (int id : {201, 202, 201})
        values.insert(values.end(), {TValue(id), std::string("x"), TValue(), TValue(), TValue(), TValue(),
                                     TValue(), TValue(), TValue()});
    const auto repeated = refusal();
    EXPECT_EQ(repeated.Kind(), TDatabaseErrorKind::UniqueViolation) << repeated.what();
    EXPECT_EQ(CommittedCount(), 8);
    // A text with a NUL: refused before the server stores anything, the connection fit for what follows.
    values = {TValue(301), std::string("a\0b", 3), TValue(), TValue(), TValue(), TValue(), TValue(), TValue(),
              TValue()};
    const auto nul = refusal();
    EXPECT_EQ(nul.Kind(), TDatabaseErrorKind::Unrepresentable) << nul.what();
    EXPECT_EQ(CommittedCount(), 8);
    values = {TValue(302), std::string("depois"), TValue(), TValue(), TValue(), TValue(), TValue(), TValue(),
              TValue()};
    FConnection->InsertRows("item", columns, values);
    EXPECT_EQ(CommittedCount(), 9);
    // Inside a transaction the rows are its own until it commits.
    {
        auto transaction = FConnection->BeginTransaction();
        values = {TValue(303), std::string("na transação"),
                  TValue(),    TValue(),
                  TValue(),    TValue(),
                  TValue(),    TValue(),
                  TValue()};
        FConnection->InsertRows("item", columns, values);
        EXPECT_EQ(CommittedCount(), 9);
        transaction->Commit();
    }
    EXPECT_EQ(CommittedCount(), 10);
    std::vector<TValue> uneven(10);
    EXPECT_THROW(FConnection->InsertRows("item", columns, uneven), EDatabaseError);
}

// Inside a transaction rows whose values all have their columns' binary form go in COPY's binary format: they
// are stored as bound parameters store them, every integer width, the edges of each range, timestamps of both
// precisions before and after 1900, padded and varying texts, bytes and nulls. A row holding any other value
// (a text for a number, a decimal for a double, a number beyond its column) sends the whole copy in the text
// format, where the server converts or refuses it as it does a parameter; a refusal stores none of the rows.
TEST_F(PostgreSQL, RowsCopiedInATransactionAreStoredAsBoundParametersStoreThem) {
    Exec("create table tipos (id int primary key, pequeno smallint, inteiro int, grande bigint, "
         "ativo boolean, razao float8, quando timestamp, segundo timestamp(0), curto varchar(10), "
         "fixo char(5), texto text, dados bytea)");
    const std::vector<std::string> columns{"id",     "pequeno", "inteiro", "grande", "ativo", "razao",
                                           "quando", "segundo", "curto",   "fixo",   "texto", "dados"};
    using Platform::Rtl::EncodeDateTime;
    const std::vector<std::vector<TValue>> rows{
        {1, TValue(-32768), TValue(std::int64_t{-2147483648LL}), TValue(42), true, TValue(0.1),
         EncodeDateTime(2024, 2, 29, 13, 45, 30, 250), EncodeDateTime(1899, 12, 30, 23, 59, 59, 999),
         std::string("Avaliação"), std::string("ab"),
         std::string("tab\there\nnova linha\r\nbarra \\ e \\N fim \\.\n"), TBytes{0, 1, '\\', 0xff, '\t', 0}},
        {2, TValue(), TValue(), TValue(), TValue(), TValue(), TValue(), TValue(), TValue(), TValue(),
         TValue(), TValue()},
        {3, TValue(std::int64_t{32767}), TValue(2147483647), TValue(std::int64_t{INT64_MIN}), false,
         TValue(-1e308), EncodeDateTime(1600, 3, 1, 0, 0, 0, 1), EncodeDateTime(2000, 1, 1, 0, 0, 0, 500),
         std::string(""), std::string(""), std::string(""), TBytes{}}};

    auto insert = FConnection->CreateQuery();
    insert->SetSQLText("insert into tipos (id, pequeno, inteiro, grande, ativo, razao, quando, segundo, "
                       "curto, fixo, texto, dados) "
                       "values (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12)");
    // A row through bound parameters; the error it is refused with, if it is.
    const auto bound = [&](const std::vector<TValue>& ARow) -> std::string {
        try {
            for (std::size_t c = 0; c < ARow.size(); ++c)
                insert->Params()[static_cast<int>(c)].SetValue(ARow[c]);
            insert->ExecSQL();
            return {};
        } catch (const EDatabaseError& e) {
            return e.SqlState();
        }
    };
    // Rows through InsertRows in a transaction of their own, ids moved by AShift.
    const auto copied = [&](const std::vector<std::vector<TValue>>& ARows, int AShift) -> std::string {
        std::vector<TValue> values;
        for (auto row : ARows) {
            row[0] = TValue(row[0].AsInteger() + AShift);
            values.insert(values.end(), row.begin(), row.end());
        }
        try {
            auto transaction = FConnection->BeginTransaction();
            FConnection->InsertRows("tipos", columns, values);
            transaction->Commit();
            return {};
        } catch (const EDatabaseError& e) {
            return e.SqlState();
        }
    };
    const auto stored = [&](int AFrom, int ATo) {
        auto query = FConnection->CreateQuery();
        query->SetSQLText(
            "select string_agg(concat_ws('|', id % 50, pequeno, inteiro, grande, ativo, razao, "
            "quando, segundo, coalesce(curto, '<null>'), '[' || fixo || ']', "
            "replace(replace(texto, E'\\n', '<lf>'), E'\\r', '<cr>'), encode(dados, 'hex')), ' / ' "
            "order by id) as r from tipos where id between :A and :B");
        query->ParamByName("A").SetValue(AFrom);
        query->ParamByName("B").SetValue(ATo);
        query->Open();
        return query->FieldByName("r").AsString();
    };
    for (const auto& row : rows)
        ASSERT_EQ(bound(row), "");
    ASSERT_EQ(copied(rows, 100), "");
    EXPECT_EQ(stored(101, 103), stored(1, 3));
    EXPECT_EQ(stored(101, 101).substr(0, 89),
              "1|-32768|-2147483648|42|t|0.1|2024-02-29 13:45:30.25|1899-12-31 00:00:00|Avaliação|[ab]");
    EXPECT_EQ(stored(103, 103), "3|32767|2147483647|-9223372036854775808|f|-1e+308|1600-03-01 00:00:00.001|"
                                "2000-01-01 00:00:01||[]||");

    // One value of another kind in one column of the rows above; the same rows through bound parameters
    // are stored alike, or refused with the same error.
    struct RCase {
        std::size_t Column;
        TValue Value;
        const char* Refusal;
    };
    const std::vector<RCase> cases{
        {2, std::string("42"), ""},                  // a text for an integer
        {5, TDecimal::Parse("1.25"), ""},            // a decimal for a double
        {6, std::string("2024-01-02 03:04:05"), ""}, // a text for a timestamp
        {1, TValue(std::int64_t{70000}), "22003"},   // beyond a smallint
        {2, TValue(std::int64_t{1} << 40), "22003"}, // beyond an integer
        {8, std::string("longo demais"), "22001"},   // longer than its varchar
        {10, std::string("\xc3\x28"), "22021"},      // not UTF-8
        {10, std::string("a\0b", 3), "22021"},       // a NUL
    };
    int shift = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        std::vector<std::vector<TValue>> changed = rows;
        changed[0][c.Column] = c.Value;
        const std::int64_t before = CommittedCount("tipos");
        EXPECT_EQ(copied(changed, shift), c.Refusal);
        EXPECT_EQ(bound([&] {
                      auto row = changed[0];
                      row[0] = TValue(shift + 51);
                      return row;
                  }()),
                  c.Refusal);
        if (*c.Refusal) {
            EXPECT_EQ(CommittedCount("tipos"), before);
        } else {
            EXPECT_EQ(stored(shift + 1, shift + 1), stored(shift + 51, shift + 51));
            EXPECT_EQ(stored(shift + 2, shift + 3), stored(2, 3));
        }
        shift += 100;
    }
}
