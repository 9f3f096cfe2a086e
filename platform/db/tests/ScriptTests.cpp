// Tests of the script runner: how scripts split into commands and how failed commands are reported.
#include <gtest/gtest.h>
#include "Platform.Db.Query.h"
#include "Platform.Db.Script.h"
#include "Platform.Db.Testing.h"

using namespace Platform::Db;

// Each case pairs a script with the exact commands expected from it, so the table fixes what is
// trimmed as well as where the cut falls. Terminators never appear in the results, empty commands
// vanish, and a comment before a command is dropped while one after it, as in "select 2 -- tail;",
// stays.
TEST(ScriptSplit, SplitsAtTheTerminatorOutsideLiteralsAndComments) {
    struct Case {
        std::string script;
        std::vector<std::string> commands;
    };
    // This body holds semicolons at several depths, plus a CASE ... END and a nested BEGIN ...
    // END, so neither the first ";" nor the first END may close the command. The text stops at the
    // last END without a terminator, which lets the same string serve as both input and expected
    // output.
    const std::string procedure = "CREATE OR ALTER PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS\n"
                                  "DECLARE VARIABLE V INTEGER;\n"
                                  "BEGIN\n"
                                  "  V = CASE WHEN :A > 0 THEN 1 ELSE 2 END;\n"
                                  "  IF (V = 1) THEN BEGIN B = :A; END\n"
                                  "  SUSPEND;\n"
                                  "END";
    // The cases also separate look-alikes. ALTER TRIGGER T1 INACTIVE has no body, so its ";" ends
    // it, unlike CREATE TRIGGER with BEGIN ... END. SET TERM is consumed rather than returned, in
    // either letter case and with a terminator of several characters; under "!!" the text "select
    // 7; select 8" remains one command. A "$$" pair shields the semicolons between its marks,
    // while the single "$" in RDB$RELATION_NAME opens nothing.
    for (const Case& c : std::vector<Case>{
             {"select 1 from a; select 2 from b", {"select 1 from a", "select 2 from b"}},
             {"insert into t values ('a;b'); insert into \"x;y\" values (1);",
              {"insert into t values ('a;b')", "insert into \"x;y\" values (1)"}},
             {"insert into t values ('it''s; here');", {"insert into t values ('it''s; here')"}},
             {"-- first; comment\nselect 1; /* block; */ ;\n ; select 2 -- tail;\n",
              {"select 1", "select 2 -- tail;"}},
             {"  ;\n\n;  -- only comments\n/* and this */", {}},
             {procedure + ";\nselect 3;", {procedure, "select 3"}},
             {"CREATE TRIGGER T1 FOR X ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 1; END; delete from "
              "x",
              {"CREATE TRIGGER T1 FOR X ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 1; END",
               "delete from x"}},
             {"EXECUTE BLOCK AS DECLARE I INTEGER; BEGIN I = 1; END;select 4",
              {"EXECUTE BLOCK AS DECLARE I INTEGER; BEGIN I = 1; END", "select 4"}},
             {"ALTER TRIGGER T1 INACTIVE; select 5", {"ALTER TRIGGER T1 INACTIVE", "select 5"}},
             {"SET TERM ^ ;\nCREATE PROCEDURE Q AS BEGIN EXIT; END^\nSET TERM ; ^\nselect 6;",
              {"CREATE PROCEDURE Q AS BEGIN EXIT; END", "select 6"}},
             {"set term !! ;\nselect 'a;b' from r !!\nselect 7; select 8 !!",
              {"select 'a;b' from r", "select 7; select 8"}},
             {"CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END $$; select 9",
              {"CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END $$", "select 9"}},
             {"select RDB$RELATION_NAME from RDB$RELATIONS; select 10",
              {"select RDB$RELATION_NAME from RDB$RELATIONS", "select 10"}},
         }) {
        EXPECT_EQ(SplitScript(c.script), c.commands) << c.script;
    }
}

namespace {

struct RRunResult {
    int errors;
    std::string lastMessage;
    std::vector<std::string> failedCommands;
};

// Runs a whole script and gathers the three ways the runner reports failure: the returned count,
// the last message and the per-command callback. The callback writes into the local result by
// reference, so it is valid only while this function runs, which is enough because ExecuteAll is
// called here.
RRunResult RunScript(const IDBConnectionPtr& connection, const std::string& script) {
    TDBScript runner(connection);
    RRunResult result{0, {}, {}};
    runner.SetOnError(
        [&](const std::string& command, const std::exception&) { result.failedCommands.push_back(command); });
    result.errors = runner.ExecuteAll(script);
    // The returned total and the runner's own counter must agree. EXPECT is used because the
    // ASSERT macros return without a value and cannot compile in a function that returns one.
    EXPECT_EQ(result.errors, runner.ErrorCount());
    result.lastMessage = runner.LastErrorMessage();
    return result;
}

// Returns the first column of the first row as an integer, so it serves for any single-number
// query, such as the procedure results below, and not just for count(*). The query must yield a
// row.
std::int64_t Count(const IDBConnectionPtr& connection, const std::string& sql) {
    auto query = connection->CreateQuery();
    query->SetSQLText(sql);
    query->Open();
    return query->Fields()[0].AsInt64();
}

} // namespace

// The failing insert sits between two good commands, so the test shows both that earlier work
// survives the error and that later work still runs.
TEST(Script, FailedCommandIsReportedAndTheNextOneRunsCommitted) {
    Testing::TTempFirebirdDatabase database;
    auto connection = database.Connect();
    const RRunResult result =
        RunScript(connection, "CREATE TABLE T (ID INTEGER);\ninsert into MISSING_TABLE values (1);\n"
                              "insert into T values (1);");
    EXPECT_EQ(result.errors, 1);
    EXPECT_EQ(result.failedCommands, std::vector<std::string>{"insert into MISSING_TABLE values (1)"});
    EXPECT_NE(result.lastMessage.find("MISSING_TABLE"), std::string::npos) << result.lastMessage;
    // The runner must leave no transaction open on the caller's connection.
    EXPECT_FALSE(connection->InTransaction());
    // Committed: a second connection sees the row.
    EXPECT_EQ(Count(database.Connect(), "select count(*) from T"), 1);
}

// The body's semicolons must reach the engine intact under "^", and the CREATE TABLE after the
// second SET TERM shows that ";" works as terminator again.
TEST(Script, ProcedureBodyUnderSetTermRunsAsOneCommand) {
    Testing::TTempFirebirdDatabase database;
    auto connection = database.Connect();
    const RRunResult result =
        RunScript(connection, "SET TERM ^ ;\n"
                              "CREATE OR ALTER PROCEDURE DOBRO (A INTEGER) RETURNS (B INTEGER) AS\n"
                              "DECLARE VARIABLE V INTEGER;\n"
                              "BEGIN\n"
                              "  V = :A * 2;\n"
                              "  B = V;\n"
                              "  SUSPEND;\n"
                              "END^\n"
                              "SET TERM ; ^\n"
                              "CREATE TABLE T (ID INTEGER);");
    EXPECT_EQ(result.errors, 0) << result.lastMessage;
    // The procedure computes 21 * 2 = 42. SUSPEND in its body is what hands the row to the select.
    EXPECT_EQ(Count(connection, "select B from DOBRO(21)"), 42);
    EXPECT_EQ(Count(connection, "select count(*) from T"), 0);
}

// PostgreSQL rejects further statements in a transaction once one has failed, so the create table
// between the two bad selects succeeds only if the first error does not carry over to it.
TEST(Script, LastErrorWinsAndEveryErrorIsCounted) {
    Testing::TTempPostgresDatabase database;
    auto connection = database.Connect();
    const RRunResult result =
        RunScript(connection, "select * from nada_um; create table t (id int); select * from nada_dois;");
    EXPECT_EQ(result.errors, 2);
    EXPECT_NE(result.lastMessage.find("nada_dois"), std::string::npos) << result.lastMessage;
    // A count of 0, rather than an error, proves that the table was created.
    EXPECT_EQ(Count(connection, "select count(*) from t"), 0);
}

// The procedure comes without SET TERM and without a terminator after its final "end", so the
// split must rely on the block structure and on the end of the input.
TEST(Script, ProcedureWithoutSetTermRunsAsOneCommand) {
    const std::vector<std::string> lines{
        "CREATE OR ALTER PROCEDURE DV_MODULO10(STR varchar(50))",
        "returns (DV integer)",
        "AS",
        "declare variable V_SOMA integer;",
        "declare variable V_REGISTRO integer;",
        "declare variable V_MULTIPLICADOR integer;",
        "declare variable I integer;",
        "declare variable J integer;",
        "declare variable H integer;",
        "declare variable N integer;",
        "begin",
        "V_SOMA = 0;",
        "V_REGISTRO = 0;",
        "V_MULTIPLICADOR = 2;",
        "I = char_length(STR);",
        "H = I;",
        "J = 1;",
        "while (J <= I) do",
        "begin",
        "V_REGISTRO = cast((substring(str from H for 1)) as integer) * V_MULTIPLICADOR;",
        "",
        "if (V_REGISTRO > 9) then",
        "V_REGISTRO = 1 + mod(V_REGISTRO, 10);",
        "",
        "V_SOMA = V_SOMA + V_REGISTRO;",
        "",
        "if (V_MULTIPLICADOR = 2) then",
        "V_MULTIPLICADOR = 1;",
        "else",
        "V_MULTIPLICADOR = V_MULTIPLICADOR + 1;",
        "",
        "J = J + 1;",
        "H = H - 1;",
        "end",
        "",
        "N = V_SOMA;",
        "",
        "while (mod(N, 10) <> 0)do",
        "begin",
        "N = N + 1;",
        "end",
        "DV = abs(N - V_SOMA);",
        "suspend;",
        "end"};
    std::string script;
    for (const std::string& line : lines) {
        // Joining with CR LF also exercises Windows line ends, both in the split and in the text
        // sent to the engine.
        script += line + "\r\n";
    }
    EXPECT_EQ(SplitScript(script).size(), 1u);

    Testing::TTempFirebirdDatabase database;
    auto connection = database.Connect();
    const RRunResult result = RunScript(connection, script);
    // ASSERT stops here because the selects below need the procedure to exist.
    ASSERT_EQ(result.errors, 0) << result.lastMessage;
    // Weights alternate 2, 1 from the right: 4*2 + 3*1 + 2*2 + 1*1 = 16. N climbs to 20, the next
    // multiple of ten, so DV is 4.
    EXPECT_EQ(Count(connection, "select DV from DV_MODULO10('1234')"), 4);
    // Here 3*2 + 2*1 + 1*2 = 10 is already a multiple of ten, so the rounding loop never runs and
    // DV is 0.
    EXPECT_EQ(Count(connection, "select DV from DV_MODULO10('123')"), 0);
}

// The quoting of the texts written out in full: apostrophes doubled and nothing else touched, so that the
// engine reads back the very text (an apostrophe, two, one at either end, UTF-8, a ";" and "--" that a script
// split must leave inside the literal).
TEST(Script, TextLiteralIsReadBackByTheEngineAsTheText) {
    struct Case {
        std::string Text, Literal;
    };
    // Two apostrophes become four when doubled, and the enclosing pair makes six.
    const std::vector<Case> cases = {{"", "''"},
                                     {"ABC", "'ABC'"},
                                     {"D'ÁGUA", "'D''ÁGUA'"},
                                     {"''", "''''''"},
                                     {"'fim'", "'''fim'''"},
                                     {"Não Classificada; -- e /* */", "'Não Classificada; -- e /* */'"}};
    Testing::TTempFirebirdDatabase database;
    auto connection = database.Connect();
    for (const auto& c : cases) {
        EXPECT_EQ(TextLiteral(c.Text), c.Literal) << c.Text;
        // RDB$DATABASE holds exactly one row, so the literal comes back once. The closing ";" lies
        // outside the literal and is the only one that may split.
        const auto commands = SplitScript("SELECT " + TextLiteral(c.Text) + " AS T FROM RDB$DATABASE;");
        // Must be fatal, since front() on an empty vector is undefined.
        ASSERT_EQ(commands.size(), 1u) << c.Text;
        auto query = connection->CreateQuery();
        query->SetSQLText(commands.front());
        query->Open();
        EXPECT_EQ(query->Fields()[0].AsString(), c.Text) << c.Text;
    }
}
