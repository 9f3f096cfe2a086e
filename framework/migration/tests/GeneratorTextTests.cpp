// Golden statement texts of the three SQL generators, their type mapping and their refusals.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Migration.Firebird3Generator.h"
#include "Migration.FirebirdGenerator.h"
#include "Migration.PostgreSqlGenerator.h"
#include "Platform.Rtl.Exceptions.h"

using namespace Vantrel::Migration;
using DT = TDefine::DataTypes;

namespace {

// Checks the SQL generators by comparing whole statement texts with literals. A case pairs a
// builder, called through IGenerator, with the text it must return, so one list can run against
// several dialects: the shared list runs on the three generators, the Firebird list on both
// Firebird ones, and the PostgreSQL texts sit inside their test. ExpectTexts walks such a list,
// ExpectTypes walks the type table and checks accepted and refused types, and MessageOf turns a
// thrown exception into text that can be compared. The generators are built with a null argument,
// so the tested texts have to come from the call's arguments alone.
struct RCase {
    // Printed when the comparison fails; it is the sole clue to which row of a list broke.
    std::string Name;
    // Takes the interface rather than a concrete generator, which is what lets the same row run on
    // another dialect.
    std::function<std::string(IGenerator&)> Build;
    // Compared character by character, so line breaks, doubled blanks and a trailing blank are
    // part of the expectation.
    std::string Text;
};

// The statements every dialect writes alike.
std::vector<RCase> SharedCases() {
    // The lambdas below capture this table by value because they run after this function has
    // returned; a capture by reference would dangle.
    const TTable table =
        NewTable("TB_X", {NewColumn("ID", DT::dtINTEGER, false), NewColumn("NOME", DT::dtVARCHAR, 60)});
    // The expected texts fix a few rules for the three dialects: columns are separated by a comma
    // and CRLF, the table text ends in CRLF, names are written as passed without quotes, and the
    // table options given as "WITH OIDS" leave no trace.
    return {
        {"CreateTable", [=](IGenerator& g) { return g.CreateTableStatement(table); },
         "CREATE TABLE TB_X(\r\nID INTEGER NOT NULL,\r\nNOME VARCHAR(60)\r\n)\r\n"},
        {"CreateTableIgnoresOptions",
         [=](IGenerator& g) { return g.CreateTableStatement(table, "WITH OIDS"); },
         "CREATE TABLE TB_X(\r\nID INTEGER NOT NULL,\r\nNOME VARCHAR(60)\r\n)\r\n"},
        {"CreateTableOneColumn",
         [](IGenerator& g) {
             // With a single column there is no comma. Length 15 and precision 2 become
             // NUMERIC(15,2), and the final false adds NOT NULL.
             return g.CreateTableStatement(NewTable("TB_Y", {NewColumn("V", DT::dtNUMERIC, 15, 2, false)}));
         },
         "CREATE TABLE TB_Y(\r\nV NUMERIC(15,2) NOT NULL\r\n)\r\n"},
        {"CreateTableWritesNoDefaultAndNoSizeWithoutLength",
         [](IGenerator& g) {
             // Column A has length 0 and precision 2 and yields a bare DECIMAL: without a positive
             // length the precision is dropped too. Its auto-increment flag and the two default
             // values, 5 and "S", do not reach the text either.
             return g.CreateTableStatement(NewTable(
                 "TB_Z", {TColumn("A", DT::dtDECIMAL, 0, 2, true, true, Platform::Rtl::TValue(5)),
                          TColumn("B", DT::dtCHAR, 1, -1, false, false, Platform::Rtl::TValue("S"))}));
         },
         "CREATE TABLE TB_Z(\r\nA DECIMAL,\r\nB CHAR(1) NOT NULL\r\n)\r\n"},
        {"DropTable", [](IGenerator& g) { return g.DropTableStatement("TB_X"); }, "DROP TABLE TB_X"},
        {"AddColumnAtPositionZero",
         [](IGenerator& g) { return g.AddColumnStatement(NewColumn("NOME", DT::dtVARCHAR, 100), "TB_X", 0); },
         "ALTER TABLE TB_X ADD NOME VARCHAR(100)"},
        {"AddColumnAtNegativePosition",
         [](IGenerator& g) {
             // Position -3 is treated like position 0: a plain ADD with no position clause. The
             // false binds to the nullable argument, not to a length, hence NOT NULL and no size
             // after SMALLINT.
             return g.AddColumnStatement(NewColumn("QTD", DT::dtSMALLINT, false), "TB_X", -3);
         },
         "ALTER TABLE TB_X ADD QTD SMALLINT NOT NULL"},
        {"DropColumn", [](IGenerator& g) { return g.DropColumnStatement("NOME", "TB_X"); },
         "ALTER TABLE TB_X DROP NOME"},
        {"AddUniqueIndex",
         [](IGenerator& g) {
             // A unique index is written as a table constraint, not as CREATE UNIQUE INDEX. That
             // is why the drop calls below need the unique flag: a constraint goes with DROP
             // CONSTRAINT on its table, a plain index with DROP INDEX.
             return g.AddIndexStatement(NewIndex("UK_X", "TB_X", {"A", "B"}, true));
         },
         "ALTER TABLE TB_X ADD CONSTRAINT UK_X UNIQUE(A,B)"},
        {"AddPlainIndex",
         [](IGenerator& g) {
             // This constructor gets no index name, so the name is derived from the table and the
             // columns: TB_X with A and B gives IDX_TB_X_A_B. The index is not unique and takes
             // the CREATE INDEX form.
             return g.AddIndexStatement(TIndex("TB_X", {"A", "B"}));
         },
         "CREATE INDEX IDX_TB_X_A_B ON TB_X(A,B)"},
        {"DropUniqueIndexByName", [](IGenerator& g) { return g.DropIndexStatement("UK_X", "TB_X", true); },
         "ALTER TABLE TB_X DROP CONSTRAINT UK_X"},
        {"DropPlainIndexByName", [](IGenerator& g) { return g.DropIndexStatement("IDX_X", "TB_X", false); },
         "DROP INDEX IDX_X"},
        {"DropUniqueIndex",
         [](IGenerator& g) { return g.DropIndexStatement(NewIndex("UK_X", "TB_X", {"A"}, true)); },
         "ALTER TABLE TB_X DROP CONSTRAINT UK_X"},
        {"DropPlainIndex",
         [](IGenerator& g) { return g.DropIndexStatement(NewIndex("IDX_X", "TB_X", {"A"}, false)); },
         "DROP INDEX IDX_X"},
        {"AddPrimaryKey",
         [](IGenerator& g) {
             // The name is left out here too, but the derived one uses the table alone: PKY_TB_X,
             // without ID and ANO.
             return g.AddPrimaryKeyStatement(NewPrimaryKey("TB_X", {"ID", "ANO"}));
         },
         "ALTER TABLE TB_X ADD CONSTRAINT PKY_TB_X PRIMARY KEY (ID,ANO)"},
        {"DropPrimaryKey",
         [](IGenerator& g) { return g.DropPrimaryKeyStatement(NewPrimaryKey("PK_X", "TB_X", "ID")); },
         "ALTER TABLE TB_X DROP CONSTRAINT PK_X"},
        {"DropPrimaryKeyByName", [](IGenerator& g) { return g.DropPrimaryKeyStatement("PK_X", "TB_X"); },
         "ALTER TABLE TB_X DROP CONSTRAINT PK_X"},
        {"AddCheckEndsWithABlank",
         [](IGenerator& g) { return g.AddCheckStatement("CK_X", "TB_X", "VALOR > 0"); },
         "ALTER TABLE TB_X ADD CONSTRAINT CK_X CHECK (VALOR > 0) "},
        {"DropCheck", [](IGenerator& g) { return g.DropCheckStatement("CK_X", "TB_X"); },
         "ALTER TABLE TB_X DROP CONSTRAINT CK_X"},
        {"CreateSequence", [](IGenerator& g) { return g.CreateSequenceStatement(NewSequence("TB_X_PK")); },
         "CREATE SEQUENCE TB_X_PK"},
        {"DropSequence", [](IGenerator& g) { return g.DropSequenceStatement(NewSequence("TB_X_PK")); },
         "DROP SEQUENCE TB_X_PK"},
        {"SetSequenceValueEndsWithABlank",
         [](IGenerator& g) { return g.SetSequenceValueStatement(NewSequence("TB_X_PK"), 1250); },
         "ALTER SEQUENCE TB_X_PK RESTART WITH 1250 "},
        {"WrapNameIsEmpty", [](IGenerator& g) { return g.WrapName("TB_X"); }, ""},
    };
}

// The Firebird texts that differ from the PostgreSQL ones; the same for 2.5 and 3.
std::vector<RCase> FirebirdCases() {
    // These rows differ from PostgreSQL in three ways: a foreign key comes without an index of its
    // own, a column position adds a second statement after "; ", and a sequence is read with
    // GEN_ID and step 0, which returns the current value without advancing it.
    return {
        {"AddForeignKey",
         [](IGenerator& g) {
             // The arguments are key name, parent table and columns, then child table and columns.
             // The statement alters the child TB_X and references the parent TB_Y, so swapping the
             // two pairs would reverse the key.
             return g.AddForeignKeyStatement(
                 NewForeignKey("FK_X_Y", "TB_Y", {"ID", "ANO"}, "TB_X", {"ID_Y", "ANO_Y"}));
         },
         "ALTER TABLE TB_X ADD CONSTRAINT FK_X_Y FOREIGN KEY (ID_Y,ANO_Y) REFERENCES TB_Y(ID,ANO)"},
        {"AddForeignKeyWithEmptyName",
         [](IGenerator& g) {
             // An empty name is not replaced by a derived one; the two blanks after CONSTRAINT are
             // where it would stand.
             return g.AddForeignKeyStatement(NewForeignKey("", "TB_Y", "ID", "TB_X", "ID_Y"));
         },
         "ALTER TABLE TB_X ADD CONSTRAINT  FOREIGN KEY (ID_Y) REFERENCES TB_Y(ID)"},
        {"DropForeignKey",
         [](IGenerator& g) {
             // The drop text uses the key's name and child table and ignores the parent and the
             // columns, so it equals the text of the call by name below.
             return g.DropForeignKeyStatement(NewForeignKey("FK_X_Y", "TB_Y", "ID", "TB_X", "ID_Y"));
         },
         "ALTER TABLE TB_X DROP CONSTRAINT FK_X_Y"},
        {"DropForeignKeyByName", [](IGenerator& g) { return g.DropForeignKeyStatement("FK_X_Y", "TB_X"); },
         "ALTER TABLE TB_X DROP CONSTRAINT FK_X_Y"},

        {"AddColumnAtPosition",
         [](IGenerator& g) { return g.AddColumnStatement(NewColumn("NOME", DT::dtVARCHAR, 100), "TB_X", 3); },
         "ALTER TABLE TB_X ADD NOME VARCHAR(100); ALTER TABLE TB_X ALTER NOME POSITION 3"},
        {"RenameColumn", [](IGenerator& g) { return g.RenameColumnStatement("NOVO", "VELHO", "TB_X"); },
         "ALTER TABLE TB_X ALTER VELHO TO NOVO"},
        {"GetSequenceValue",
         [](IGenerator& g) { return g.GetSequenceValueStatement(NewSequence("TB_X_PK")); },
         "SELECT GEN_ID(TB_X_PK, 0) AS VALOR FROM RDB$DATABASE "},
    };
}

// Uses EXPECT rather than ASSERT, so one wrong text does not hide the rows after it. An exception
// thrown by a builder is not caught here and ends the test.
void ExpectTexts(IGenerator& generator, const std::vector<RCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(c.Build(generator), c.Text) << c.Name;
}

// One row holds a data type and what each dialect family makes of it. A leading '!' marks a
// refusal, and the rest is then the exact exception message.
struct RTypeCase {
    DT Type;
    std::string Firebird; // the SQL type, or the refusal
    std::string PostgreSQL;
};

// The table is built on the first call and shared by later ones, so callers receive a const
// reference. Refusals come in two wordings: a type refused by name, such as BIT, and the general
// UNKNOWN message. The latter covers CLOB and the value cast from 99 on both sides, and also BLOB
// and TEXT on PostgreSQL, where Firebird writes a BLOB with a subtype.
const std::vector<RTypeCase>& TypeCases() {
    static const std::vector<RTypeCase> cases{
        {DT::dtBIT, "!BIT type not valid for firebird database.",
         "!BIT type not valid for postgresql database."},
        {DT::dtTINYINT, "!TINYINT type not valid for firebird database.",
         "!TINYINT type not valid for postgresql database."},
        {DT::dtSMALLINT, "SMALLINT", "SMALLINT"},
        {DT::dtINTEGER, "INTEGER", "INTEGER"},
        {DT::dtBIGINT, "BIGINT", "BIGINT"},
        {DT::dtFLOAT, "FLOAT", "FLOAT"},
        {DT::dtREAL, "!REAL type not valid for firebird database.",
         "!REAL type not valid for postgresql database."},
        {DT::dtDOUBLE, "DOUBLE PRECISION", "DOUBLE PRECISION"},
        {DT::dtNUMERIC, "NUMERIC", "NUMERIC"},
        {DT::dtDECIMAL, "DECIMAL", "DECIMAL"},
        {DT::dtCHAR, "CHAR", "CHAR"},
        {DT::dtVARCHAR, "VARCHAR", "VARCHAR"},
        {DT::dtLONGVARCHAR, "!LONGVARCHAR type not valid for firebird database.",
         "!LONGVARCHAR type not valid for postgresql database."},
        {DT::dtDATE, "DATE", "DATE"},
        {DT::dtTIME, "TIME", "TIME"},
        {DT::dtTIMESTAMP, "TIMESTAMP", "TIMESTAMP"},
        {DT::dtBINARY, "!BINARY type not valid for firebird database.",
         "!BINARY type not valid for postgresql database."},
        {DT::dtVARBINARY, "!VARBINARY type not valid for firebird database.",
         "!VARBINARY type not valid for postgresql database."},
        {DT::dtLONGVARBINARY, "!LONGVARBINARY type not valid for firebird database.",
         "!LONGVARBINARY type not valid for postgresql database."},
        {DT::dtBLOB, "BLOB SUB_TYPE 0 SEGMENT SIZE 80", "!UNKNOWN type for column."},
        {DT::dtCLOB, "!UNKNOWN type for column.", "!UNKNOWN type for column."},
        {DT::dtBOOLEAN, "!BOOLEAN type not valid for firebird database.",
         "!BOOLEAN type not valid for postgresql database."},
        {DT::dtTEXT, "BLOB SUB_TYPE 1 SEGMENT SIZE 80", "!UNKNOWN type for column."},
        {static_cast<DT>(99), "!UNKNOWN type for column.", "!UNKNOWN type for column."},
    };
    return cases;
}

// A refused type stops the table text and the positioned column text alike; no partial text comes back.
void ExpectTypes(IGenerator& generator, bool postgres) {
    for (const auto& c : TypeCases()) {
        // Both Firebird generators share one expectation, so a flag is enough to choose between
        // the two texts.
        const std::string& expected = postgres ? c.PostgreSQL : c.Firebird;
        // No length is given, so the column text is the bare type: CHAR and VARCHAR appear without
        // parentheses.
        const TColumn column = NewColumn("C", c.Type);
        if (expected[0] == '!') {
            // A try block is used instead of EXPECT_THROW because the class name and the message
            // are checked as well.
            try {
                generator.CreateTableStatement(NewTable("T", {column}));
                // Reached when the generator accepted a type it should refuse; the expected
                // refusal is printed to identify the row.
                ADD_FAILURE() << expected;
            } catch (const Platform::Rtl::Exception& e) {
                // The handler also accepts derived classes, so the name is compared to make sure
                // the plain base exception was thrown.
                EXPECT_STREQ(e.ClassName(), "Exception");
                // Drops the '!' marker: "!BIT type not valid for firebird database." is compared
                // from "BIT" on.
                EXPECT_EQ(e.Message(), expected.substr(1));
            }
            // Position 0 adds no clause of its own, so the exception here can be put down to the
            // column's type.
            EXPECT_THROW(generator.AddColumnStatement(column, "T", 0), Platform::Rtl::Exception) << expected;
        } else {
            // For dtBIGINT the whole text must be CREATE TABLE T( CRLF C BIGINT CRLF ) CRLF, which
            // also shows that the column is nullable by default.
            EXPECT_EQ(generator.CreateTableStatement(NewTable("T", {column})),
                      "CREATE TABLE T(\r\nC " + expected + "\r\n)\r\n");
        }
    }
}

// Runs the callable and returns "class: message" for an exception of the Platform hierarchy, so
// class and wording are checked in one comparison. Exceptions of another kind pass through and
// fail the test.
template <class F> std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const Platform::Rtl::Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    // Matches none of the expected texts, so a call that fails to refuse shows up as a readable
    // mismatch.
    return "no exception";
}

} // namespace

TEST(FirebirdGeneratorText, WritesEveryStatementOfTheContract) {
    TFirebirdGenerator generator(nullptr);
    ExpectTexts(generator, SharedCases());
    ExpectTexts(generator, FirebirdCases());
    // This generator changes nullability by updating the system table: a null flag of NULL allows
    // nulls, 1 forbids them. The column and table names are string literals here, not identifiers,
    // so their letter case has to match the stored names.
    EXPECT_EQ(generator.SetNullableColumnStatement("NOME", "TB_X", true),
              "update RDB$RELATION_FIELDS set RDB$NULL_FLAG = NULL  where (RDB$FIELD_NAME = 'NOME') and "
              "(RDB$RELATION_NAME = 'TB_X')");
    EXPECT_EQ(generator.SetNullableColumnStatement("NOME", "TB_X", false),
              "update RDB$RELATION_FIELDS set RDB$NULL_FLAG = 1  where (RDB$FIELD_NAME = 'NOME') and "
              "(RDB$RELATION_NAME = 'TB_X')");
}

TEST(FirebirdGeneratorText, MapsEveryDataType) {
    TFirebirdGenerator generator(nullptr);
    // The false selects the Firebird half of the type table.
    ExpectTypes(generator, false);
}

TEST(FirebirdGeneratorText, RefusesDatabaseAndExtensionOperations) {
    TFirebirdGenerator generator(nullptr);
    // The lambda discards the returned value; what counts is that the call throws. The wording
    // names the refused method, and DatabaseExists is the one that adds the word "function".
    EXPECT_EQ(MessageOf([&] { generator.CreateDatabaseStatement("X"); }),
              "Exception: CreateDatabaseStatement not allowed in Firebird.");
    EXPECT_EQ(MessageOf([&] { generator.DropDatabaseStatement("X"); }),
              "Exception: DropDatabaseStatement not allowed in Firebird.");
    EXPECT_EQ(MessageOf([&] { generator.DatabaseExists("X"); }),
              "Exception: DatabaseExists function not allowed in Firebird.");
    EXPECT_EQ(MessageOf([&] { generator.InstallExtensionStatement("X"); }),
              "Exception: InstallExtensionStatement not allowed in Firebird.");
    EXPECT_EQ(MessageOf([&] { generator.RemoveExtensionStatement("X"); }),
              "Exception: RemoveExtensionStatement not allowed in Firebird.");
}

// Nullability is the one statement whose text differs from the other Firebird generator. Running
// the same lists and type table again guards against the two drifting apart elsewhere.
TEST(Firebird3GeneratorText, AltersNullabilityAndOtherwiseWritesTheFirebird25Texts) {
    TFirebird3Generator generator(nullptr);
    EXPECT_EQ(generator.SetNullableColumnStatement("NOME", "TB_X", true),
              "ALTER TABLE TB_X ALTER NOME DROP NOT NULL");
    EXPECT_EQ(generator.SetNullableColumnStatement("NOME", "TB_X", false),
              "ALTER TABLE TB_X ALTER NOME SET NOT NULL");
    ExpectTexts(generator, SharedCases());
    ExpectTexts(generator, FirebirdCases());
    ExpectTypes(generator, false);
    // The refusal reads the same as in the other Firebird generator and names no version.
    EXPECT_EQ(MessageOf([&] { generator.InstallExtensionStatement("X"); }),
              "Exception: InstallExtensionStatement not allowed in Firebird.");
}

TEST(PostgreSqlGeneratorText, WritesEveryStatementOfTheContract) {
    TPostgreSqlGenerator generator(nullptr);
    ExpectTexts(generator, SharedCases());
    // Written in place because no other generator shares these texts. Several rows repeat a
    // Firebird call with the same arguments, so the two lists show the dialects' differences side
    // by side.
    ExpectTexts(
        generator,
        {
            {"CreateDatabase", [](IGenerator& g) { return g.CreateDatabaseStatement("ZUV"); },
             "CREATE DATABASE ZUV;"},
            {"DropDatabase", [](IGenerator& g) { return g.DropDatabaseStatement("ZUV"); },
             "DROP DATABASE ZUV;"},
            {"InstallExtension", [](IGenerator& g) { return g.InstallExtensionStatement("pgcrypto"); },
             "CREATE EXTENSION IF NOT EXISTS pgcrypto;"},
            {"RemoveExtension", [](IGenerator& g) { return g.RemoveExtensionStatement("pgcrypto"); },
             "DROP EXTENSION IF EXISTS pgcrypto;"},
            {"AddColumnAtTheEnd",
             [](IGenerator& g) {
                 return g.AddColumnStatement(NewColumn("NOME", DT::dtVARCHAR, 100), "TB_X");
             },
             "ALTER TABLE TB_X ADD NOME VARCHAR(100)"},
            {"AddColumnAfterAnotherGoesToTheEnd",
             [](IGenerator& g) {
                 // The third argument names the column to follow. It is accepted, but "ID" does
                 // not appear in the text.
                 return g.AddColumnStatement(NewColumn("NOME", DT::dtVARCHAR, 100), "TB_X",
                                             std::string("ID"));
             },
             "ALTER TABLE TB_X ADD NOME VARCHAR(100)"},
            {"AddColumnAtPositionGoesToTheEnd",
             [](IGenerator& g) {
                 // The same call gives Firebird a second statement with POSITION 3; PostgreSQL
                 // appends new columns at the end, so the position is dropped without an error.
                 return g.AddColumnStatement(NewColumn("NOME", DT::dtVARCHAR, 100), "TB_X", 3);
             },
             "ALTER TABLE TB_X ADD NOME VARCHAR(100)"},
            {"RenameColumn", [](IGenerator& g) { return g.RenameColumnStatement("NOVO", "VELHO", "TB_X"); },
             "ALTER TABLE TB_X RENAME COLUMN VELHO TO NOVO"},
            {"SetNullable", [](IGenerator& g) { return g.SetNullableColumnStatement("NOME", "TB_X", true); },
             "ALTER TABLE TB_X ALTER COLUMN NOME DROP NOT NULL"},
            {"SetNotNull", [](IGenerator& g) { return g.SetNullableColumnStatement("NOME", "TB_X", false); },
             "ALTER TABLE TB_X ALTER COLUMN NOME SET NOT NULL"},
            {"GetSequenceValue",
             [](IGenerator& g) { return g.GetSequenceValueStatement(NewSequence("TB_X_PK")); },
             "SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END AS VALOR FROM TB_X_PK"},
            {"AddForeignKeyWithItsIndex",
             [](IGenerator& g) {
                 // PostgreSQL does not index the referencing columns by itself, so a second
                 // statement creates that index on the child's columns. Its name is the key's name
                 // behind IX_.
                 return g.AddForeignKeyStatement(
                     NewForeignKey("FK_X_Y", "TB_Y", {"ID", "ANO"}, "TB_X", {"ID_Y", "ANO_Y"}));
             },
             "ALTER TABLE TB_X ADD CONSTRAINT FK_X_Y FOREIGN KEY (ID_Y,ANO_Y) REFERENCES TB_Y(ID,ANO); "
             "CREATE INDEX IF NOT EXISTS IX_FK_X_Y ON TB_X(ID_Y,ANO_Y)"},
            {"AddForeignKeyWithEmptyNameNamesTheIndexByTheColumns",
             [](IGenerator& g) {
                 // Without a key name the index still needs one, so it is built from the child
                 // table and column: IX_TB_X_ID_Y. The constraint's own name stays empty.
                 return g.AddForeignKeyStatement(NewForeignKey("", "TB_Y", "ID", "TB_X", "ID_Y"));
             },
             "ALTER TABLE TB_X ADD CONSTRAINT  FOREIGN KEY (ID_Y) REFERENCES TB_Y(ID); "
             "CREATE INDEX IF NOT EXISTS IX_TB_X_ID_Y ON TB_X(ID_Y)"},
            {"AddForeignKeyOfALongNameShortensTheIndexName",
             [](IGenerator& g) {
                 // IX_ plus 61 letters makes 64 characters, one above PostgreSQL's limit of 63.
                 // The shortened name has 3 + 51 + 1 + 8 = 63: the prefix, 51 letters, an
                 // underscore and eight hex digits.
                 return g.AddForeignKeyStatement(
                     NewForeignKey(std::string(61, 'F'), "TB_Y", "ID", "TB_X", "ID_Y"));
             },
             "ALTER TABLE TB_X ADD CONSTRAINT " + std::string(61, 'F') +
                 " FOREIGN KEY (ID_Y) REFERENCES TB_Y(ID); "
                 "CREATE INDEX IF NOT EXISTS IX_" +
                 std::string(51, 'F') + "_" +
                 [] {
                     // Computes the expected suffix independently with the 32-bit FNV-1a hash, so
                     // the test does not borrow the result from the generator under test.
                     std::uint32_t h = 2166136261u;
                     // The hash covers the full 64-character name, so the letters that were cut
                     // off still influence the suffix. Reading unsigned char keeps bytes above 127
                     // from being sign-extended.
                     for (unsigned char c : "IX_" + std::string(61, 'F'))
                         h = (h ^ c) * 16777619u;
                     // Eight digits and the terminating null. The zero padding of %08X keeps the
                     // suffix at a fixed width, and with it the total of 63.
                     char d[9];
                     std::snprintf(d, sizeof d, "%08X", h);
                     return std::string(d);
                 }() +
                 " ON TB_X(ID_Y)"},
            {"DropForeignKeyWithItsIndex",
             [](IGenerator& g) {
                 // The index name follows the same rule as on creation, otherwise the drop would
                 // miss it. The constraint goes first, and IF EXISTS lets the second statement
                 // succeed for a key that has no such index.
                 return g.DropForeignKeyStatement(NewForeignKey("FK_X_Y", "TB_Y", "ID", "TB_X", "ID_Y"));
             },
             "ALTER TABLE TB_X DROP CONSTRAINT FK_X_Y; DROP INDEX IF EXISTS IX_FK_X_Y"},
            {"DropForeignKeyByNameWithItsIndex",
             [](IGenerator& g) { return g.DropForeignKeyStatement("FK_X_Y", "TB_X"); },
             "ALTER TABLE TB_X DROP CONSTRAINT FK_X_Y; DROP INDEX IF EXISTS IX_FK_X_Y"},
        });
    // ENotImplemented is caught by MessageOf, so it belongs to the Platform exception hierarchy;
    // its class name tells it apart from the plain refusals above.
    EXPECT_EQ(MessageOf([&] { generator.CheckExists("CK_X", "TB_X"); }), "ENotImplemented: Not implemented");
}

TEST(PostgreSqlGeneratorText, MapsEveryDataType) {
    TPostgreSqlGenerator generator(nullptr);
    // The true selects the PostgreSQL half of the table, in which BLOB and TEXT are refused.
    ExpectTypes(generator, true);
}
