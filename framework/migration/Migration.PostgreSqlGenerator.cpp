// The SQL generator for PostgreSQL: the Firebird texts where they are valid, pg_catalog for the questions.
#include "Migration.PostgreSqlGenerator.h"
#include <cstdint>
#include <cstdio>
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

using Platform::Rtl::Exception;
using DT = TDefine::DataTypes;

// The pattern of the questions below: COUNT yields exactly one row, QueryInteger reads its first
// column, and the comparison turns the number into the answer. The name travels as a parameter,
// not as part of the text.
bool TPostgreSqlGenerator::DatabaseExists(const std::string& ADatabaseName) {
    return QueryInteger({"SELECT COUNT(DATNAME) AS QTD ", "FROM PG_DATABASE ", "WHERE DATNAME = :DATABASE "},
                        {{"DATABASE", ADatabaseName}}) > 0;
}

// Relation kind 'r' is an ordinary table and 'p' a partitioned one, so a view or sequence of the
// same name does not count. LOWER turns "Customers" into customers, the form a bare name has in
// the catalogue.
bool TPostgreSqlGenerator::TableExists(const std::string& ATableName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_class c ",
                         "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) ",
                         "AND c.relname = LOWER(:TABLE) "},
                        {{"TABLE", ATableName}}) > 0;
}

// A dropped column keeps its row in pg_attribute, marked attisdropped, and system columns such as
// ctid have negative numbers; without the last two conditions both could be taken for columns of
// the table.
bool TPostgreSqlGenerator::ColumnExists(const std::string& AColumnName, const std::string& ATableName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_attribute a ",
                         "JOIN pg_catalog.pg_class c ON (c.oid = a.attrelid) ",
                         "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) ",
                         "AND c.relname = LOWER(:TABLE) AND a.attname = LOWER(:COLUMN) ",
                         "AND a.attnum > 0 AND NOT a.attisdropped "},
                        {{"TABLE", ATableName}, {"COLUMN", AColumnName}}) > 0;
}

// pg_class is joined twice because the index and its table are both relations: i supplies the
// index name, t the table name, and both must match.
bool TPostgreSqlGenerator::IndexExists(const std::string& AIndexName, const std::string& ATableName) {
    // Only plain indexes count: not unique ones and none that backs a constraint.
    return QueryInteger(
               {"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_index x ",
                "JOIN pg_catalog.pg_class i ON (i.oid = x.indexrelid) ",
                "JOIN pg_catalog.pg_class t ON (t.oid = x.indrelid) ",
                "WHERE pg_catalog.pg_table_is_visible(t.oid) AND t.relname = LOWER(:TABLE) ",
                "AND i.relname = LOWER(:INDEX) AND NOT x.indisunique ",
                "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k WHERE k.conindid = x.indexrelid) "},
               {{"INDEX", AIndexName}, {"TABLE", ATableName}}) > 0;
}

bool TPostgreSqlGenerator::PrimaryKeyExists(const std::string& APrimaryKeyName,
                                            const std::string& ATableName) {
    // Without a name the question becomes whether the table has a primary key at all, so the
    // constraint name is left out of the conditions.
    if (APrimaryKeyName.empty())
        return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_constraint k ",
                             "JOIN pg_catalog.pg_class t ON (t.oid = k.conrelid) ",
                             "WHERE k.contype = 'p' AND pg_catalog.pg_table_is_visible(t.oid) ",
                             "AND t.relname = LOWER(:TABLE) "},
                            {{"TABLE", ATableName}}) > 0;
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_constraint k ",
                         "JOIN pg_catalog.pg_class t ON (t.oid = k.conrelid) ",
                         "WHERE k.contype = 'p' AND pg_catalog.pg_table_is_visible(t.oid) ",
                         "AND t.relname = LOWER(:TABLE) ", "AND k.conname = LOWER(:PK_NAME) "},
                        {{"TABLE", ATableName}, {"PK_NAME", APrimaryKeyName}}) > 0;
}

// conrelid is the table that carries the constraint, here the child. Constraint names need not be
// unique across tables in PostgreSQL, so the table has to match as well as the name.
bool TPostgreSqlGenerator::ForeignKeyExists(const std::string& AForeignKeyName,
                                            const std::string& AChildTableName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_constraint k ",
                         "JOIN pg_catalog.pg_class t ON (t.oid = k.conrelid) ",
                         "WHERE k.contype = 'f' AND pg_catalog.pg_table_is_visible(t.oid) ",
                         "AND t.relname = LOWER(:CHILD_TABLE) AND k.conname = LOWER(:FK_NAME) "},
                        {{"CHILD_TABLE", AChildTableName}, {"FK_NAME", AForeignKeyName}}) > 0;
}

bool TPostgreSqlGenerator::SequenceExists(const std::string& ASequenceName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_class c ",
                         "WHERE c.relkind = 'S' AND pg_catalog.pg_table_is_visible(c.oid) ",
                         "AND c.relname = LOWER(:GENERATOR_NAME) "},
                        {{"GENERATOR_NAME", ASequenceName}}) > 0;
}

// Materialized views ('m') count as well as ordinary ones ('v').
bool TPostgreSqlGenerator::ViewExists(const std::string& AViewName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_class c ",
                         "WHERE c.relkind IN ('v', 'm') AND pg_catalog.pg_table_is_visible(c.oid) ",
                         "AND c.relname = LOWER(:VIEW_NAME) "},
                        {{"VIEW_NAME", AViewName}}) > 0;
}

// pg_proc holds one row for each overload, so the count can exceed one; the test for more than
// zero covers that. Functions are kept in the same catalogue and count too.
bool TPostgreSqlGenerator::ProcedureExists(const std::string& AProcedureName) {
    return QueryInteger(
               {"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_proc p ",
                "WHERE pg_catalog.pg_function_is_visible(p.oid) AND p.proname = LOWER(:PROCEDURE_NAME) "},
               {{"PROCEDURE_NAME", AProcedureName}}) > 0;
}

// Throwing keeps a caller from taking a made-up false for a real answer.
bool TPostgreSqlGenerator::CheckExists(const std::string&, const std::string&) {
    throw Platform::Rtl::ENotImplemented("Not implemented");
}

// The query returns the opposite of the answer: a NOT NULL column reads 1, and 1 == 0 gives false;
// a nullable one reads 0 and gives true.
bool TPostgreSqlGenerator::ColumnNullable(const std::string& AColumn, const std::string& ATable) {
    // No row (no such column or table) counts as nullable, as on Firebird.
    return QueryInteger({"SELECT CASE WHEN a.attnotnull THEN 1 ELSE 0 END AS QTD ",
                         "FROM pg_catalog.pg_attribute a ",
                         "JOIN pg_catalog.pg_class c ON (c.oid = a.attrelid) ",
                         "WHERE pg_catalog.pg_table_is_visible(c.oid) AND c.relname = LOWER(:TABLE) ",
                         "AND a.attname = LOWER(:COLUMN) AND a.attnum > 0 AND NOT a.attisdropped "},
                        {{"TABLE", ATable}, {"COLUMN", AColumn}}) == 0;
}

// PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block, so these two
// texts have to run outside one.
std::string TPostgreSqlGenerator::CreateDatabaseStatement(const std::string& ADatabaseName) {
    return "CREATE DATABASE " + Name(ADatabaseName, "database") + ";";
}

// There is no IF EXISTS here, so running the text for a missing database is an error on the
// server.
std::string TPostgreSqlGenerator::DropDatabaseStatement(const std::string& ADatabaseName) {
    return "DROP DATABASE " + Name(ADatabaseName, "database") + ";";
}

// IF NOT EXISTS lets the statement be repeated: an extension already installed is left as it is.
std::string TPostgreSqlGenerator::InstallExtensionStatement(const std::string& AExtensionName) {
    return "CREATE EXTENSION IF NOT EXISTS " + Name(AExtensionName, "extension") + ";";
}

std::string TPostgreSqlGenerator::RemoveExtensionStatement(const std::string& AExtensionName) {
    return "DROP EXTENSION IF EXISTS " + Name(AExtensionName, "extension") + ";";
}

// All three forms end in the one with a position, so adding a column here needs no read of column
// positions from the catalogue.
std::string TPostgreSqlGenerator::AddColumnStatement(const TColumn& AColumn, const std::string& ATableName) {
    return AddColumnStatement(AColumn, ATableName, 0);
}

std::string TPostgreSqlGenerator::AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                                     int) {
    // The qualified call is required: an unqualified one would dispatch back to this override and
    // recurse without end. The caller's position is replaced with 0.
    return TFirebirdGenerator::AddColumnStatement(AColumn, ATableName, 0);
}

std::string TPostgreSqlGenerator::AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                                     const std::string&) {
    return AddColumnStatement(AColumn, ATableName, 0);
}

// For a new sequence starting at 1 the row holds last_value 1 and is_called false, so the result
// is 0; after the first nextval it holds 1 and true, and the result is 1. Selecting from the
// sequence itself works even if nextval was not yet called in this session.
std::string TPostgreSqlGenerator::GetSequenceValueStatement(const TSequence& ASequence) {
    // The value last handed out, without advancing: before the first call (or after a restart) the one below.
    return "SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END AS VALOR FROM " +
           Name(ASequence.Name(), "sequence");
}

// The parameters come new name first, while the statement needs the old name before TO.
std::string TPostgreSqlGenerator::RenameColumnStatement(const std::string& ANewColumnName,
                                                        const std::string& AOldColumnName,
                                                        const std::string& ATableName) {
    return "ALTER TABLE " + Name(ATableName, "table") + " RENAME COLUMN " + Name(AOldColumnName, "column") +
           " TO " + Name(ANewColumnName, "column");
}

// SET NOT NULL makes the server check the existing rows, and it fails if one holds a null in the
// column; DROP NOT NULL has no such condition.
std::string TPostgreSqlGenerator::SetNullableColumnStatement(const std::string& AColumn,
                                                             const std::string& ATable, bool ANullable) {
    return "ALTER TABLE " + Name(ATable, "table") + " ALTER COLUMN " + Name(AColumn, "column") +
           (ANullable ? " DROP NOT NULL" : " SET NOT NULL");
}

// For a named key the columns play no part, so the add and drop statements reach the same index
// name from the key name alone. An unnamed key on ORDER_ITEMS over ORDER_ID gives
// "IX_ORDER_ITEMS_ORDER_ID".
std::string TPostgreSqlGenerator::ForeignKeyIndexName(const std::string& AForeignKeyName,
                                                      const std::string& AChildTable,
                                                      const TNameList& AChildColumns) const {
    std::string base = AForeignKeyName;
    if (base.empty()) {
        base = AChildTable;
        for (const auto& column : AChildColumns)
            base += "_" + column;
    }
    std::string name = "IX_" + base;
    // PostgreSQL cuts an overlong identifier silently, so two long names with the same beginning
    // would end up as one; the digest keeps them apart.
    if (name.size() <= NameLimit())
        return name;
    // The hash runs over the whole name, including the part cut off below, and wraps modulo 2^32.
    // Changing its constants or steps changes the names of long indexes, and a later drop would no
    // longer find those already created.
    std::uint32_t hash = 2166136261u;
    // Reading the bytes as unsigned char keeps values above 127 from being sign-extended, so the
    // digest is the same on every platform.
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    // Eight hexadecimal digits and the terminating zero; %08X pads with zeros, so the length is
    // fixed.
    char digest[9];
    std::snprintf(digest, sizeof digest, "%08X", hash);
    // Nine characters are reserved for the underscore and the digest: with a limit of 63, for
    // example, 54 + 1 + 8 fills it exactly.
    return name.substr(0, NameLimit() - 9) + "_" + digest;
}

// Two statements in one text, the key first, with no semicolon after the last. IF NOT EXISTS goes
// by name only: an existing index of that name is kept, whatever columns it covers.
std::string TPostgreSqlGenerator::AddForeignKeyStatement(const TForeignKey& AForeignKey) {
    return TFirebirdGenerator::AddForeignKeyStatement(AForeignKey) + "; CREATE INDEX IF NOT EXISTS " +
           Name(ForeignKeyIndexName(AForeignKey.Name(), AForeignKey.ChildTable(), AForeignKey.ChildColumns()),
                "index") +
           " ON " + Name(AForeignKey.ChildTable(), "table") + "(" +
           Names(AForeignKey.ChildColumns(), "column") + ")";
}

// Goes through the form by name so that the index is dropped here as well.
std::string TPostgreSqlGenerator::DropForeignKeyStatement(const TForeignKey& AForeignKey) {
    return DropForeignKeyStatement(AForeignKey.Name(), AForeignKey.ChildTable());
}

// IF EXISTS lets the drop succeed for a key that was created without this index. The empty column
// list is enough for a named key, whose index name does not use it.
std::string TPostgreSqlGenerator::DropForeignKeyStatement(const std::string& AForeignKeyName,
                                                          const std::string& AChildTable) {
    return TFirebirdGenerator::DropForeignKeyStatement(AForeignKeyName, AChildTable) +
           "; DROP INDEX IF EXISTS " + Name(ForeignKeyIndexName(AForeignKeyName, AChildTable, {}), "index");
}

// A refused type throws while the text is being built, so no statement containing it is produced.
// Types not listed take the Firebird mapping, so a type added to TDefine::DataTypes passes
// straight through to it unless it gets a case here.
std::string TPostgreSqlGenerator::GetColumnType(TDefine::DataTypes type) {
    switch (type) {
    case DT::dtBIT:
        throw Exception("BIT type not valid for postgresql database.");
    case DT::dtTINYINT:
        throw Exception("TINYINT type not valid for postgresql database.");
    case DT::dtREAL:
        throw Exception("REAL type not valid for postgresql database.");
    case DT::dtLONGVARCHAR:
        throw Exception("LONGVARCHAR type not valid for postgresql database.");
    case DT::dtBINARY:
        throw Exception("BINARY type not valid for postgresql database.");
    case DT::dtVARBINARY:
        throw Exception("VARBINARY type not valid for postgresql database.");
    case DT::dtLONGVARBINARY:
        throw Exception("LONGVARBINARY type not valid for postgresql database.");
    case DT::dtBOOLEAN:
        throw Exception("BOOLEAN type not valid for postgresql database.");
    case DT::dtBLOB:
    case DT::dtCLOB:
    case DT::dtTEXT:
        throw Exception("UNKNOWN type for column.");
    default:
        return TFirebirdGenerator::GetColumnType(type);
    }
}

// Replaces the base form because PostgreSQL puts the row limit at the end of the query. Without an
// ORDER BY the row is predictable only if the table holds a single one.
std::string TPostgreSqlGenerator::FirstRowQuery(const std::string& field, const std::string& table) {
    return "SELECT " + Name(field, "column") + " FROM " + Name(table, "table") + " LIMIT 1";
}

// ForeignKeyIndexName measures against this limit and subtracts 9 from it, so it must stay above
// 9.
std::size_t TPostgreSqlGenerator::NameLimit() const {
    return Platform::Db::PostgreSqlNameLimit;
}

} // namespace Vantrel::Migration
