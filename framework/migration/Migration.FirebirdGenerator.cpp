// The SQL generator for Firebird 2.5: statement texts, type mapping and catalogue questions on the RDB$
// tables.
#include "Migration.FirebirdGenerator.h"
#include <cctype>
#include "Migration.Configure.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

using Platform::Db::IDBQuery;
using Platform::Db::TFieldType;
using Platform::Rtl::Exception;
using DT = TDefine::DataTypes;

TFirebirdGenerator::TFirebirdGenerator(std::shared_ptr<Platform::Db::IDBConnection> AConnection)
    : FConnection(std::move(AConnection)) {}

TFirebirdGenerator::~TFirebirdGenerator() = default;

std::unique_ptr<IDBQuery> TFirebirdGenerator::NewQuery() {
    if (!FConnection)
        throw Platform::Db::EDatabaseError("Connection is closed");
    return FConnection->CreateQuery();
}

std::unique_ptr<IDBQuery> TFirebirdGenerator::OpenQuery(std::initializer_list<std::string> lines,
                                                        const TParamValues& params) {
    auto query = NewQuery();
    for (const auto& line : lines)
        query->AddSQL(line);
    for (const auto& [name, value] : params)
        query->ParamByName(name).SetValue(value);
    query->Open();
    return query;
}

int TFirebirdGenerator::QueryInteger(std::initializer_list<std::string> lines, const TParamValues& params) {
    const auto query = OpenQuery(lines, params);
    const int value = query->IsEmpty() ? 0 : query->Fields()[0].AsInteger();
    query->Close();
    return value;
}

bool TFirebirdGenerator::QueryHasRow(std::initializer_list<std::string> lines) {
    const auto query = OpenQuery(lines);
    const bool found = !query->IsEmpty();
    query->Close();
    return found;
}

std::string TFirebirdGenerator::Name(const std::string& name, std::string_view what) const {
    return Platform::Db::CheckPlainIdentifier(name, what, NameLimit());
}

std::string TFirebirdGenerator::Names(const TNameList& names, std::string_view what) const {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i > 0 ? "," : "") + Name(names[i], what);
    return text;
}

const TConfigure& TFirebirdGenerator::RequireConfigure() const {
    if (!FConfigure)
        throw Exception("TConfigure not assigned to the SQL generator");
    return *FConfigure;
}

std::string TFirebirdGenerator::FirstRowQuery(const std::string& field, const std::string& table) {
    return "SELECT FIRST 1 " + Name(field, "column") + " FROM " + Name(table, "table");
}

int TFirebirdGenerator::getCurrentVersion() {
    const TConfigure& configure = RequireConfigure();
    if (!TableExists(configure.VersionTable()))
        return -1;
    const auto query = OpenQuery({FirstRowQuery(configure.VersionField(), configure.VersionTable())});
    const int version = query->IsEmpty() ? -1 : query->Fields()[0].AsInteger();
    query->Close();
    return version;
}

namespace {

// The flag as its column's kind holds it: text that says yes (not in a fixed-length single-byte column), an
// integer 1 or a true boolean.
bool FlagValue(const Platform::Db::TField& field) {
    switch (field.DataType()) {
    case TFieldType::String: {
        if (field.IsFixedLength() && !field.IsWideText())
            return false;
        std::string text = field.AsString();
        for (auto& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text == "S" || text == "Y" || text == "SIM" || text == "YES";
    }
    case TFieldType::Integer:
    case TFieldType::Int64:
        return field.AsInt64() == 1;
    case TFieldType::Boolean:
        return field.AsBoolean();
    default:
        return false;
    }
}

} // namespace

bool TFirebirdGenerator::getIsUpdating() {
    const TConfigure& configure = RequireConfigure();
    if (!TableExists(configure.VersionTable()))
        return false;
    const auto query = OpenQuery({FirstRowQuery(configure.UpdatingField(), configure.VersionTable())});
    const bool updating = !query->IsEmpty() && FlagValue(query->Fields()[0]);
    query->Close();
    return updating;
}

void TFirebirdGenerator::updateCurrentVersion(int _Version) {
    const TConfigure& configure = RequireConfigure();
    const std::string table = Name(configure.VersionTable(), "table");
    const std::string field = Name(configure.VersionField(), "column");
    const int count = QueryInteger({"select count(*) AS QTD from " + table});
    auto query = NewQuery();
    if (count < 1)
        query->AddSQL("INSERT INTO " + table + "(" + field + ") VALUES( :VERSION )");
    else
        query->AddSQL("UPDATE " + table + " SET " + field + " = :VERSION");
    query->ParamByName("VERSION").SetValue(static_cast<std::int32_t>(_Version));
    query->ExecSQL();
}

void TFirebirdGenerator::updateIsUpdating(bool _IsUpdating) {
    const TConfigure& configure = RequireConfigure();
    const std::string table = Name(configure.VersionTable(), "table");
    const std::string field = Name(configure.UpdatingField(), "column");
    const int count = QueryInteger({"select count(*) AS QTD from " + table});
    const std::string flag = _IsUpdating ? "1" : "0";
    auto query = NewQuery();
    if (count < 1)
        query->AddSQL("INSERT INTO " + table + "(" + field + ") VALUES(" + flag + ")");
    else
        query->AddSQL("UPDATE " + table + " SET " + field + " = " + flag);
    query->ExecSQL();
}

bool TFirebirdGenerator::DatabaseExists(const std::string&) {
    throw Exception("DatabaseExists function not allowed in Firebird.");
}

bool TFirebirdGenerator::TableExists(const std::string& _TableName) {
    return QueryInteger({"SELECT COUNT(RDB$RELATION_NAME) AS QTD ", "FROM RDB$RELATIONS ",
                         "WHERE RDB$SYSTEM_FLAG=0 AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME=:TABLE "},
                        {{"TABLE", _TableName}}) > 0;
}

bool TFirebirdGenerator::ColumnExists(const std::string& _ColumnName, const std::string& _TableName) {
    return QueryInteger({"SELECT COUNT(RDB$FIELD_NAME) AS QTD ", "FROM RDB$RELATION_FIELDS ",
                         "WHERE RDB$RELATION_NAME=:TABLE AND RDB$FIELD_NAME=:COLUMN"},
                        {{"TABLE", _TableName}, {"COLUMN", _ColumnName}}) > 0;
}

bool TFirebirdGenerator::IndexExists(const std::string& _IndexName, const std::string& _TableName) {
    return QueryInteger({"SELECT COUNT(RDB$INDEX_NAME) AS QTD ", "FROM RDB$INDICES ",
                         "WHERE RDB$RELATION_NAME = :TABLE ", "AND RDB$INDEX_NAME = :INDEX ",
                         "AND (RDB$UNIQUE_FLAG IS NULL OR RDB$UNIQUE_FLAG = 0) ",
                         "AND RDB$FOREIGN_KEY IS NULL "},
                        {{"INDEX", _IndexName}, {"TABLE", _TableName}}) > 0;
}

bool TFirebirdGenerator::PrimaryKeyExists(const std::string& _PrimaryKeyName, const std::string& _TableName) {
    const auto query = NewQuery();
    for (const char* line :
         {"SELECT COUNT(*) AS QTD ", "FROM rdb$index_segments AS s ",
          "LEFT JOIN rdb$relation_constraints AS rc ON (rc.rdb$index_name = s.rdb$index_name) ",
          "WHERE rc.rdb$constraint_type = 'PRIMARY KEY' ", "AND rc.rdb$relation_name = :TABLE "})
        query->AddSQL(line);
    if (!_PrimaryKeyName.empty())
        query->AddSQL("AND rc.rdb$constraint_name = :PK_NAME ");
    query->ParamByName("TABLE").SetValue(_TableName);
    if (!_PrimaryKeyName.empty())
        query->ParamByName("PK_NAME").SetValue(_PrimaryKeyName);
    query->Open();
    const bool found = !query->IsEmpty() && query->Fields()[0].AsInteger() > 0;
    query->Close();
    return found;
}

bool TFirebirdGenerator::PrimaryKeyExists(const std::string& _TableName) {
    return PrimaryKeyExists("", _TableName);
}

bool TFirebirdGenerator::ForeignKeyExists(const std::string& _ForeignKeyName,
                                          const std::string& _ChildTableName) {
    return QueryInteger(
               {"select COUNT(*) AS QTD ", "from RDB$RELATION_CONSTRAINTS AS rc ",
                "left join rdb$ref_constraints as rfc on (rc.RDB$CONSTRAINT_NAME = rfc.RDB$CONSTRAINT_NAME) ",
                "left join rdb$index_segments as flds_fk on (flds_fk.rdb$index_name = rc.rdb$index_name) ",
                "left join rdb$relation_constraints as rc2 on (rc2.rdb$constraint_name = "
                "rfc.rdb$const_name_uq) ",
                "left join rdb$index_segments as flds_pk on ((flds_pk.rdb$index_name = rc2.rdb$index_name) "
                "and "
                "(flds_fk.rdb$field_position = flds_pk.rdb$field_position)) ",
                "where rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' ", "and rc.RDB$RELATION_NAME = :CHILD_TABLE ",
                "and rc.RDB$CONSTRAINT_NAME = :FK_NAME"},
               {{"CHILD_TABLE", _ChildTableName}, {"FK_NAME", _ForeignKeyName}}) > 0;
}

bool TFirebirdGenerator::SequenceExists(const std::string& _SequenceName) {
    return QueryInteger({"SELECT COUNT(RDB$GENERATOR_NAME) AS QTD ", "FROM RDB$GENERATORS ",
                         "WHERE RDB$SYSTEM_FLAG=0 AND RDB$GENERATOR_NAME = :GENERATOR_NAME "},
                        {{"GENERATOR_NAME", _SequenceName}}) > 0;
}

bool TFirebirdGenerator::ViewExists(const std::string& _ViewName) {
    return QueryInteger({"SELECT COUNT(RDB$VIEW_NAME) AS QTD ", "FROM RDB$VIEW_RELATIONS ",
                         "WHERE RDB$VIEW_NAME = :VIEW_NAME"},
                        {{"VIEW_NAME", _ViewName}}) > 0;
}

bool TFirebirdGenerator::ProcedureExists(const std::string& _ProcedureName) {
    return QueryInteger(
               {"SELECT COUNT(RDB$PROCEDURE_NAME) AS QTD FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = "
                ":PROCEDURE_NAME "},
               {{"PROCEDURE_NAME", _ProcedureName}}) > 0;
}

bool TFirebirdGenerator::CheckExists(const std::string& _CheckName, const std::string& _TableName) {
    return QueryInteger(
               {"SELECT COUNT(RDB$CONSTRAINT_NAME) AS QTD ", "FROM RDB$RELATION_CONSTRAINTS ",
                "WHERE RDB$CONSTRAINT_NAME=:CONSTRAINT_NAME AND RDB$RELATION_NAME=:TABLE ",
                "AND RDB$CONSTRAINT_TYPE=:CONSTRAINT_TYPE"},
               {{"CONSTRAINT_TYPE", "CHECK"}, {"CONSTRAINT_NAME", _CheckName}, {"TABLE", _TableName}}) > 0;
}

bool TFirebirdGenerator::ColumnNullable(const std::string& _Column, const std::string& _Table) {
    return QueryInteger({"select COALESCE(RDB$NULL_FLAG,0) AS QTD from RDB$RELATION_FIELDS ",
                         "where (RDB$FIELD_NAME = :COLUMN) and ", "(RDB$RELATION_NAME = :TABLE) "},
                        {{"TABLE", _Table}, {"COLUMN", _Column}}) == 0;
}

bool TFirebirdGenerator::ColumnHaveNullValue(const std::string& _Column, const std::string& _Table) {
    return QueryInteger({"SELECT COUNT(*) AS QTD FROM " + Name(_Table, "table"),
                         " WHERE " + Name(_Column, "column") + " IS NULL"}) > 0;
}

bool TFirebirdGenerator::ColumnHaveDuplicateValue(const std::string& _Column, const std::string& _Table) {
    return QueryHasRow(
        {"SELECT COUNT(*) AS QTD FROM " + Name(_Table, "table"),
         " GROUP BY " + Name(_Column, "column") + " HAVING COUNT(*) > 1"});
}

bool TFirebirdGenerator::Exists(const TIndex& _Index) {
    return IndexExists(_Index.Name(), _Index.TableName());
}

bool TFirebirdGenerator::Exists(const TPrimaryKey& _PrimaryKey) {
    return PrimaryKeyExists(_PrimaryKey.Name(), _PrimaryKey.Table());
}

bool TFirebirdGenerator::Exists(const TForeignKey& _ForeignKey) {
    return ForeignKeyExists(_ForeignKey.Name(), _ForeignKey.ChildTable());
}

std::string TFirebirdGenerator::CreateDatabaseStatement(const std::string&) {
    throw Exception("CreateDatabaseStatement not allowed in Firebird.");
}

std::string TFirebirdGenerator::DropDatabaseStatement(const std::string&) {
    throw Exception("DropDatabaseStatement not allowed in Firebird.");
}

std::string TFirebirdGenerator::GetColumnType(TDefine::DataTypes type) {
    switch (type) {
    case DT::dtBIT:
        throw Exception("BIT type not valid for firebird database.");
    case DT::dtTINYINT:
        throw Exception("TINYINT type not valid for firebird database.");
    case DT::dtSMALLINT:
        return "SMALLINT";
    case DT::dtINTEGER:
        return "INTEGER";
    case DT::dtBIGINT:
        return "BIGINT";
    case DT::dtFLOAT:
        return "FLOAT";
    case DT::dtREAL:
        throw Exception("REAL type not valid for firebird database.");
    case DT::dtDOUBLE:
        return "DOUBLE PRECISION";
    case DT::dtNUMERIC:
        return "NUMERIC";
    case DT::dtDECIMAL:
        return "DECIMAL";
    case DT::dtCHAR:
        return "CHAR";
    case DT::dtVARCHAR:
        return "VARCHAR";
    case DT::dtLONGVARCHAR:
        throw Exception("LONGVARCHAR type not valid for firebird database.");
    case DT::dtDATE:
        return "DATE";
    case DT::dtTIME:
        return "TIME";
    case DT::dtTIMESTAMP:
        return "TIMESTAMP";
    case DT::dtBINARY:
        throw Exception("BINARY type not valid for firebird database.");
    case DT::dtVARBINARY:
        throw Exception("VARBINARY type not valid for firebird database.");
    case DT::dtLONGVARBINARY:
        throw Exception("LONGVARBINARY type not valid for firebird database.");
    case DT::dtBLOB:
        return "BLOB SUB_TYPE 0 SEGMENT SIZE 80";
    case DT::dtBOOLEAN:
        throw Exception("BOOLEAN type not valid for firebird database.");
    case DT::dtTEXT:
        return "BLOB SUB_TYPE 1 SEGMENT SIZE 80";
    case DT::dtCLOB:
    default:
        throw Exception("UNKNOWN type for column.");
    }
}

std::string TFirebirdGenerator::GetColumnDefinition(const TColumn& column) {
    std::string text = Name(column.ColumnName(), "column") + " " + GetColumnType(column.ColumnType());
    if (column.Length() > 0 && column.Precision() > 0)
        text += "(" + std::to_string(column.Length()) + "," + std::to_string(column.Precision()) + ")";
    else if (column.Length() > 0)
        text += "(" + std::to_string(column.Length()) + ")";
    if (!column.Nullable())
        text += " NOT NULL";
    return text;
}

std::size_t TFirebirdGenerator::NameLimit() const {
    return Platform::Db::FirebirdNameLimit;
}

std::string TFirebirdGenerator::CreateTableStatement(const TTable& _Table) {
    std::string text = "CREATE TABLE " + Name(_Table.TableName(), "table") + "(\r\n";
    const auto& columns = _Table.Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        text += GetColumnDefinition(columns[i]) + (i + 1 < columns.size() ? "," : "") + "\r\n";
    return text + ")\r\n";
}

std::string TFirebirdGenerator::CreateTableStatement(const TTable& _Table, const std::string&) {
    return CreateTableStatement(_Table);
}

std::string TFirebirdGenerator::DropTableStatement(const std::string& _TableName) {
    return "DROP TABLE " + Name(_TableName, "table");
}

std::string TFirebirdGenerator::InstallExtensionStatement(const std::string&) {
    throw Exception("InstallExtensionStatement not allowed in Firebird.");
}

std::string TFirebirdGenerator::RemoveExtensionStatement(const std::string&) {
    throw Exception("RemoveExtensionStatement not allowed in Firebird.");
}

// Positions are counted, not read from RDB$FIELD_POSITION: that numbering keeps the gaps a dropped column
// leaves, while ALTER ... POSITION counts the columns.
int TFirebirdGenerator::GetLastColumnPosition(const std::string& table) {
    return QueryInteger({"SELECT COUNT(*) AS VALOR ", "FROM RDB$RELATION_FIELDS ",
                         "WHERE RDB$RELATION_NAME = :TABLE "},
                        {{"TABLE", table}});
}

int TFirebirdGenerator::GetColumnPosition(const std::string& table, const std::string& column) {
    if (!ColumnExists(column, table))
        return GetLastColumnPosition(table);
    return QueryInteger({"SELECT COUNT(*) AS VALOR ", "FROM RDB$RELATION_FIELDS f ",
                         "WHERE f.RDB$RELATION_NAME = :TABLE ",
                         "AND f.RDB$FIELD_POSITION <= (SELECT p.RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS p ",
                         "WHERE p.RDB$RELATION_NAME = :TABLE AND p.RDB$FIELD_NAME = :FIELD) "},
                        {{"TABLE", table}, {"FIELD", column}});
}

std::string TFirebirdGenerator::AddColumnStatement(const TColumn& _Column, const std::string& _TableName) {
    return AddColumnStatement(_Column, _TableName, std::string());
}

std::string TFirebirdGenerator::AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                                   int _Position) {
    const std::string table = Name(_TableName, "table");
    std::string text = "ALTER TABLE " + table + " ADD " + GetColumnDefinition(_Column);
    if (_Position > 0)
        text += "; ALTER TABLE " + table + " ALTER " + _Column.ColumnName() + " POSITION " +
                std::to_string(_Position);
    return text;
}

std::string TFirebirdGenerator::AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                                   const std::string& _AfterColumn) {
    // The names and the type are checked before the catalogue is read, so a refused column runs no query.
    Name(_TableName, "table");
    GetColumnDefinition(_Column);
    const int position = _AfterColumn.empty() ? GetLastColumnPosition(_TableName)
                                              : GetColumnPosition(_TableName, _AfterColumn);
    return AddColumnStatement(_Column, _TableName, position + 1);
}

std::string TFirebirdGenerator::DropColumnStatement(const std::string& _ColumnName,
                                                    const std::string& _TableName) {
    return "ALTER TABLE " + Name(_TableName, "table") + " DROP " + Name(_ColumnName, "column");
}

std::string TFirebirdGenerator::AddIndexStatement(const TIndex& _Index) {
    const std::string table = Name(_Index.TableName(), "table");
    const std::string index = Name(_Index.Name(), "index");
    const std::string columns = Names(_Index.ColumnNames(), "column");
    if (_Index.Unique())
        return "ALTER TABLE " + table + " ADD CONSTRAINT " + index + " UNIQUE(" + columns + ")";
    return "CREATE INDEX " + index + " ON " + table + "(" + columns + ")";
}

std::string TFirebirdGenerator::DropIndexStatement(const TIndex& _Index) {
    return DropIndexStatement(_Index.Name(), _Index.TableName(), _Index.Unique());
}

std::string TFirebirdGenerator::DropIndexStatement(const std::string& _IndexName,
                                                   const std::string& _TableName, bool _Unique) {
    if (_Unique)
        return "ALTER TABLE " + Name(_TableName, "table") + " DROP CONSTRAINT " + Name(_IndexName, "index");
    return "DROP INDEX " + Name(_IndexName, "index");
}

std::string TFirebirdGenerator::CreateSequenceStatement(const TSequence& _Sequence) {
    return "CREATE SEQUENCE " + Name(_Sequence.Name(), "sequence");
}

std::string TFirebirdGenerator::DropSequenceStatement(const TSequence& _Sequence) {
    return "DROP SEQUENCE " + Name(_Sequence.Name(), "sequence");
}

std::string TFirebirdGenerator::GetSequenceValueStatement(const TSequence& _Sequence) {
    return "SELECT GEN_ID(" + Name(_Sequence.Name(), "sequence") + ", 0) AS VALOR FROM RDB$DATABASE ";
}

std::string TFirebirdGenerator::SetSequenceValueStatement(const TSequence& _Sequence, int NewValue) {
    return "ALTER SEQUENCE " + Name(_Sequence.Name(), "sequence") + " RESTART WITH " + std::to_string(NewValue) +
           " ";
}

std::string TFirebirdGenerator::AddPrimaryKeyStatement(const TPrimaryKey& _PrimaryKey) {
    return "ALTER TABLE " + Name(_PrimaryKey.Table(), "table") + " ADD CONSTRAINT " +
           Name(_PrimaryKey.Name(), "primary key") + " PRIMARY KEY (" + Names(_PrimaryKey.Columns(), "column") +
           ")";
}

std::string TFirebirdGenerator::DropPrimaryKeyStatement(const TPrimaryKey& _PrimaryKey) {
    return DropPrimaryKeyStatement(_PrimaryKey.Name(), _PrimaryKey.Table());
}

std::string TFirebirdGenerator::DropPrimaryKeyStatement(const std::string& _PrimaryKeyName,
                                                        const std::string& _Table) {
    return "ALTER TABLE " + Name(_Table, "table") + " DROP CONSTRAINT " + Name(_PrimaryKeyName, "primary key");
}

std::string TFirebirdGenerator::AddForeignKeyStatement(const TForeignKey& _ForeignKey) {
    // A key made without a name keeps it empty, and the text shows that as it is.
    const std::string name = _ForeignKey.Name().empty() ? std::string() : Name(_ForeignKey.Name(), "foreign key");
    return "ALTER TABLE " + Name(_ForeignKey.ChildTable(), "table") + " ADD CONSTRAINT " + name + " FOREIGN KEY (" +
           Names(_ForeignKey.ChildColumns(), "column") + ")" + " REFERENCES " +
           Name(_ForeignKey.ParentTable(), "table") + "(" + Names(_ForeignKey.ParentColumns(), "column") + ")";
}

std::string TFirebirdGenerator::DropForeignKeyStatement(const TForeignKey& _ForeignKey) {
    return DropForeignKeyStatement(_ForeignKey.Name(), _ForeignKey.ChildTable());
}

std::string TFirebirdGenerator::DropForeignKeyStatement(const std::string& _ForeignKeyName,
                                                        const std::string& _ChildTable) {
    return "ALTER TABLE " + Name(_ChildTable, "table") + " DROP CONSTRAINT " +
           Name(_ForeignKeyName, "foreign key");
}

// The check's source is an SQL expression that the migration step writes; only the names are checked.
std::string TFirebirdGenerator::AddCheckStatement(const std::string& _CheckName,
                                                  const std::string& _TableName, const std::string& _Source) {
    return "ALTER TABLE " + Name(_TableName, "table") + " ADD CONSTRAINT " + Name(_CheckName, "check") +
           " CHECK (" + _Source + ") ";
}

std::string TFirebirdGenerator::DropCheckStatement(const std::string& _CheckName,
                                                   const std::string& _TableName) {
    return "ALTER TABLE " + Name(_TableName, "table") + " DROP CONSTRAINT " + Name(_CheckName, "check");
}

std::string TFirebirdGenerator::RenameColumnStatement(const std::string& _NewColumnName,
                                                      const std::string& _OldColumnName,
                                                      const std::string& _TableName) {
    return "ALTER TABLE " + Name(_TableName, "table") + " ALTER " + Name(_OldColumnName, "column") + " TO " +
           Name(_NewColumnName, "column");
}

std::string TFirebirdGenerator::SetNullableColumnStatement(const std::string& _Column,
                                                           const std::string& _Table, bool ANullable) {
    return std::string("update RDB$RELATION_FIELDS set ") +
           (ANullable ? "RDB$NULL_FLAG = NULL " : "RDB$NULL_FLAG = 1 ") + " where (RDB$FIELD_NAME = '" +
           Name(_Column, "column") + "') and (RDB$RELATION_NAME = '" + Name(_Table, "table") + "')";
}

std::string TFirebirdGenerator::WrapName(const std::string&) {
    return {};
}

} // namespace Vantrel::Migration
