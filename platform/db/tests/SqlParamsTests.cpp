// The :NAME scanner shared by the drivers.
#include <gtest/gtest.h>
#include "Platform.Db.QueryBase.h"

using namespace Platform::Db;

// Runs fixed SQL texts through ParseSqlParams and IsProceduralStatement and compares the results
// with hand-written expectations. The first test parses each text once per placeholder style, so
// one table covers both the rewritten SQL and the name bookkeeping. The other two cover PostgreSQL
// dollar quoting and the telling apart of procedural statements from plain ones.
TEST(SqlParams, ReplacesNamesAndSkipsLiteralsCommentsAndCasts) {
    struct Case {
        std::string sql, question, dollar;
        std::vector<std::string> names;
        // One entry per replaced placeholder, in text order, giving its index in names. In the
        // second case :V and :v differ only in case, so they share index 0 under the first
        // spelling and :Id gets 1, hence {0, 0, 1}; the dollar form prints index plus one, so $1
        // appears twice.
        std::vector<int> occurrences;
    };
    for (const auto& c : std::vector<Case>{
             {"select * from t where a = :A and b = :b",
              "select * from t where a = ? and b = ?",
              "select * from t where a = $1 and b = $2",
              {"A", "b"},
              {0, 1}},
             {"update t set x = :V where y = :v or z = :Id",
              "update t set x = ? where y = ? or z = ?",
              "update t set x = $1 where y = $1 or z = $2",
              {"V", "Id"},
              {0, 0, 1}},
             {"select ':X', \":Y\" from RDB$DATABASE -- :Z\n/* :W */ where a = :P",
              "select ':X', \":Y\" from RDB$DATABASE -- :Z\n/* :W */ where a = ?",
              "select ':X', \":Y\" from RDB$DATABASE -- :Z\n/* :W */ where a = $1",
              {"P"},
              {0}},
             {"select 'it''s :no' from t", "select 'it''s :no' from t", "select 'it''s :no' from t", {}, {}},
             {"select x::text from t", "select x::text from t", "select x::text from t", {}, {}},
         }) {
        const auto q = ParseSqlParams(c.sql, TPlaceholderStyle::Question);
        const auto d = ParseSqlParams(c.sql, TPlaceholderStyle::Dollar);
        EXPECT_EQ(q.Sql, c.question) << c.sql;
        EXPECT_EQ(d.Sql, c.dollar) << c.sql;
        EXPECT_EQ(q.Names, c.names) << c.sql;
        EXPECT_EQ(q.Occurrences, c.occurrences) << c.sql;
    }
}

TEST(SqlParams, DollarQuotedBodiesAreLeftAlone) {
    // The :a inside the quoted body takes no number, so :b becomes $1 and not $2.
    const auto d = ParseSqlParams("select $f$ :a $f$, :b", TPlaceholderStyle::Dollar);
    EXPECT_EQ(d.Sql, "select $f$ :a $f$, $1");
    EXPECT_EQ(d.Names, std::vector<std::string>{"b"});
}

TEST(SqlParams, ProceduralStatementsAreRecognised) {
    struct Case {
        std::string sql;
        bool procedural;
    };
    // Leading blanks, a comment and lower case must not hide the keyword, and the first word alone
    // does not decide: EXECUTE BLOCK counts as procedural, EXECUTE PROCEDURE does not.
    for (const auto& c : std::vector<Case>{
             {"CREATE OR ALTER PROCEDURE P AS BEGIN END", true},
             {"  /* x */ create procedure p as begin end", true},
             {"RECREATE TRIGGER T FOR X BEFORE INSERT AS BEGIN END", true},
             {"alter trigger t inactive", true},
             {"EXECUTE BLOCK AS BEGIN END", true},
             {"EXECUTE PROCEDURE P(:A)", false},
             {"CREATE TABLE T (A INTEGER)", false},
             {"select 1 from rdb$database", false},
         }) {
        EXPECT_EQ(IsProceduralStatement(c.sql), c.procedural) << c.sql;
    }
}
