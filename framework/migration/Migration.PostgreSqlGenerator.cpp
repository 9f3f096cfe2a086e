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

bool TPostgreSqlGenerator::DatabaseExists(const std::string& _DatabaseName) {
    return QueryInteger({"SELECT COUNT(DATNAME) AS QTD ", "FROM PG_DATABASE ", "WHERE DATNAME = :DATABASE "},
                        {{"DATABASE", _DatabaseName}}) > 0;
}

bool TPostgreSqlGenerator::TableExists(const std::string& _TableName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_class c ",
                         "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) ",
                         "AND c.relname = LOWER(:TABLE) "},
                        {{"TABLE", _TableName}}) > 0;
}

bool TPostgreSqlGenerator::ColumnExists(const std::string& _ColumnName, const std::string& _TableName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_attribute a ",
                         "JOIN pg_catalog.pg_class c ON (c.oid = a.attrelid) ",
                         "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) ",
                         "AND c.relname = LOWER(:TABLE) AND a.attname = LOWER(:COLUMN) ",
                         "AND a.attnum > 0 AND NOT a.attisdropped "},
                        {{"TABLE", _TableName}, {"COLUMN", _ColumnName}}) > 0;
}

bool TPostgreSqlGenerator::IndexExists(const std::string& _IndexName, const std::string& _TableName) {
    // Only plain indexes count: not unique ones and none that backs a constraint.
    return QueryInteger(
               {"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_index x ",
                "JOIN pg_catalog.pg_class i ON (i.oid = x.indexrelid) ",
                "JOIN pg_catalog.pg_class t ON (t.oid = x.indrelid) ",
                "WHERE pg_catalog.pg_table_is_visible(t.oid) AND t.relname = LOWER(:TABLE) ",
                "AND i.relname = LOWER(:INDEX) AND NOT x.indisunique ",
                "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k WHERE k.conindid = x.indexrelid) "},
               {{"INDEX", _IndexName}, {"TABLE", _TableName}}) > 0;
}

bool TPostgreSqlGenerator::PrimaryKeyExists(const std::string& _PrimaryKeyName,
                                            const std::string& _TableName) {
    if (_PrimaryKeyName.empty())
        return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_constraint k ",
                             "JOIN pg_catalog.pg_class t ON (t.oid = k.conrelid) ",
                             "WHERE k.contype = 'p' AND pg_catalog.pg_table_is_visible(t.oid) ",
                             "AND t.relname = LOWER(:TABLE) "},
                            {{"TABLE", _TableName}}) > 0;
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_constraint k ",
                         "JOIN pg_catalog.pg_class t ON (t.oid = k.conrelid) ",
                         "WHERE k.contype = 'p' AND pg_catalog.pg_table_is_visible(t.oid) ",
                         "AND t.relname = LOWER(:TABLE) ", "AND k.conname = LOWER(:PK_NAME) "},
                        {{"TABLE", _TableName}, {"PK_NAME", _PrimaryKeyName}}) > 0;
}

bool TPostgreSqlGenerator::ForeignKeyExists(const std::string& _ForeignKeyName,
                                            const std::string& _ChildTableName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_constraint k ",
                         "JOIN pg_catalog.pg_class t ON (t.oid = k.conrelid) ",
                         "WHERE k.contype = 'f' AND pg_catalog.pg_table_is_visible(t.oid) ",
                         "AND t.relname = LOWER(:CHILD_TABLE) AND k.conname = LOWER(:FK_NAME) "},
                        {{"CHILD_TABLE", _ChildTableName}, {"FK_NAME", _ForeignKeyName}}) > 0;
}

bool TPostgreSqlGenerator::SequenceExists(const std::string& _SequenceName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_class c ",
                         "WHERE c.relkind = 'S' AND pg_catalog.pg_table_is_visible(c.oid) ",
                         "AND c.relname = LOWER(:GENERATOR_NAME) "},
                        {{"GENERATOR_NAME", _SequenceName}}) > 0;
}

bool TPostgreSqlGenerator::ViewExists(const std::string& _ViewName) {
    return QueryInteger({"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_class c ",
                         "WHERE c.relkind IN ('v', 'm') AND pg_catalog.pg_table_is_visible(c.oid) ",
                         "AND c.relname = LOWER(:VIEW_NAME) "},
                        {{"VIEW_NAME", _ViewName}}) > 0;
}

bool TPostgreSqlGenerator::ProcedureExists(const std::string& _ProcedureName) {
    return QueryInteger(
               {"SELECT COUNT(*) AS QTD ", "FROM pg_catalog.pg_proc p ",
                "WHERE pg_catalog.pg_function_is_visible(p.oid) AND p.proname = LOWER(:PROCEDURE_NAME) "},
               {{"PROCEDURE_NAME", _ProcedureName}}) > 0;
}

bool TPostgreSqlGenerator::CheckExists(const std::string&, const std::string&) {
    throw Platform::Rtl::ENotImplemented("Not implemented");
}

bool TPostgreSqlGenerator::ColumnNullable(const std::string& _Column, const std::string& _Table) {
    // No row (no such column or table) counts as nullable, as on Firebird.
    return QueryInteger({"SELECT CASE WHEN a.attnotnull THEN 1 ELSE 0 END AS QTD ",
                         "FROM pg_catalog.pg_attribute a ",
                         "JOIN pg_catalog.pg_class c ON (c.oid = a.attrelid) ",
                         "WHERE pg_catalog.pg_table_is_visible(c.oid) AND c.relname = LOWER(:TABLE) ",
                         "AND a.attname = LOWER(:COLUMN) AND a.attnum > 0 AND NOT a.attisdropped "},
                        {{"TABLE", _Table}, {"COLUMN", _Column}}) == 0;
}

std::string TPostgreSqlGenerator::CreateDatabaseStatement(const std::string& _DatabaseName) {
    return "CREATE DATABASE " + Name(_DatabaseName, "database") + ";";
}

std::string TPostgreSqlGenerator::DropDatabaseStatement(const std::string& _DatabaseName) {
    return "DROP DATABASE " + Name(_DatabaseName, "database") + ";";
}

std::string TPostgreSqlGenerator::InstallExtensionStatement(const std::string& _ExtensionName) {
    return "CREATE EXTENSION IF NOT EXISTS " + Name(_ExtensionName, "extension") + ";";
}

std::string TPostgreSqlGenerator::RemoveExtensionStatement(const std::string& _ExtensionName) {
    return "DROP EXTENSION IF EXISTS " + Name(_ExtensionName, "extension") + ";";
}

std::string TPostgreSqlGenerator::AddColumnStatement(const TColumn& _Column, const std::string& _TableName) {
    return AddColumnStatement(_Column, _TableName, 0);
}

std::string TPostgreSqlGenerator::AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                                     int) {
    return TFirebirdGenerator::AddColumnStatement(_Column, _TableName, 0);
}

std::string TPostgreSqlGenerator::AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                                     const std::string&) {
    return AddColumnStatement(_Column, _TableName, 0);
}

std::string TPostgreSqlGenerator::GetSequenceValueStatement(const TSequence& _Sequence) {
    // The value last handed out, without advancing: before the first call (or after a restart) the one below.
    return "SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END AS VALOR FROM " +
           Name(_Sequence.Name(), "sequence");
}

std::string TPostgreSqlGenerator::RenameColumnStatement(const std::string& _NewColumnName,
                                                        const std::string& _OldColumnName,
                                                        const std::string& _TableName) {
    return "ALTER TABLE " + Name(_TableName, "table") + " RENAME COLUMN " + Name(_OldColumnName, "column") +
           " TO " + Name(_NewColumnName, "column");
}

std::string TPostgreSqlGenerator::SetNullableColumnStatement(const std::string& _Column,
                                                             const std::string& _Table, bool ANullable) {
    return "ALTER TABLE " + Name(_Table, "table") + " ALTER COLUMN " + Name(_Column, "column") +
           (ANullable ? " DROP NOT NULL" : " SET NOT NULL");
}

std::string TPostgreSqlGenerator::ForeignKeyIndexName(const std::string& _ForeignKeyName, const std::string& _ChildTable,
                                                      const TNameList& _ChildColumns) const {
    std::string base = _ForeignKeyName;
    if (base.empty()) {
        base = _ChildTable;
        for (const auto& column : _ChildColumns)
            base += "_" + column;
    }
    std::string name = "IX_" + base;
    if (name.size() <= NameLimit())
        return name;
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char digest[9];
    std::snprintf(digest, sizeof digest, "%08X", hash);
    return name.substr(0, NameLimit() - 9) + "_" + digest;
}

std::string TPostgreSqlGenerator::AddForeignKeyStatement(const TForeignKey& _ForeignKey) {
    return TFirebirdGenerator::AddForeignKeyStatement(_ForeignKey) + "; CREATE INDEX IF NOT EXISTS " +
           Name(ForeignKeyIndexName(_ForeignKey.Name(), _ForeignKey.ChildTable(), _ForeignKey.ChildColumns()), "index") +
           " ON " + Name(_ForeignKey.ChildTable(), "table") + "(" + Names(_ForeignKey.ChildColumns(), "column") + ")";
}

std::string TPostgreSqlGenerator::DropForeignKeyStatement(const TForeignKey& _ForeignKey) {
    return DropForeignKeyStatement(_ForeignKey.Name(), _ForeignKey.ChildTable());
}

std::string TPostgreSqlGenerator::DropForeignKeyStatement(const std::string& _ForeignKeyName,
                                                          const std::string& _ChildTable) {
    return TFirebirdGenerator::DropForeignKeyStatement(_ForeignKeyName, _ChildTable) + "; DROP INDEX IF EXISTS " +
           Name(ForeignKeyIndexName(_ForeignKeyName, _ChildTable, {}), "index");
}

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

std::string TPostgreSqlGenerator::FirstRowQuery(const std::string& field, const std::string& table) {
    return "SELECT " + Name(field, "column") + " FROM " + Name(table, "table") + " LIMIT 1";
}

std::size_t TPostgreSqlGenerator::NameLimit() const {
    return Platform::Db::PostgreSqlNameLimit;
}

} // namespace Vantrel::Migration
