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

// Builds Firebird SQL texts and answers questions about the database by querying the RDB$ system
// tables. The statement methods return text and leave running it to the caller; the catalogue
// methods run their query at once on the shared connection, mostly through QueryInteger. An
// identifier placed in a text passes through Name first, while a name looked up in the catalogue
// is bound as a parameter. The version methods also need a TConfigure, which tells them the
// version table and its two fields, and they raise when it is absent. Operations that Firebird
// does not offer here raise an exception instead of returning a text.
TFirebirdGenerator::TFirebirdGenerator(std::shared_ptr<Platform::Db::IDBConnection> AConnection)
    : FConnection(std::move(AConnection)) {}

TFirebirdGenerator::~TFirebirdGenerator() = default;

// The connection pointer is tested at this point and not in the constructor, so texts that read
// nothing from the database can be built without one. A catalogue question without a connection
// raises EDatabaseError.
std::unique_ptr<IDBQuery> TFirebirdGenerator::NewQuery() {
    if (!FConnection)
        throw Platform::Db::EDatabaseError("Connection is closed");
    return FConnection->CreateQuery();
}

// The parts are added in the order given and together form one statement. The caller gets the
// query open and owns it, so it reads the result and then closes it.
std::unique_ptr<IDBQuery> TFirebirdGenerator::OpenQuery(std::initializer_list<std::string> lines,
                                                        const TParamValues& params) {
    auto query = NewQuery();
    // The text goes in before any value is bound, because the parameters are looked up by the
    // names that the text contains.
    for (const auto& line : lines)
        query->AddSQL(line);
    for (const auto& [name, value] : params)
        query->ParamByName(name).SetValue(value);
    query->Open();
    return query;
}

// Reads the first field of the first row; a result without rows gives 0. COUNT queries return one
// row even when nothing matches, so for them the 0 comes from the server, while a plain SELECT
// relies on the fallback.
int TFirebirdGenerator::QueryInteger(std::initializer_list<std::string> lines, const TParamValues& params) {
    const auto query = OpenQuery(lines, params);
    // The value is copied out before Close, since the field belongs to the open result.
    const int value = query->IsEmpty() ? 0 : query->Fields()[0].AsInteger();
    query->Close();
    return value;
}

// For queries where the presence of a row is the answer and its contents do not matter, such as a
// GROUP BY with HAVING.
bool TFirebirdGenerator::QueryHasRow(std::initializer_list<std::string> lines) {
    const auto query = OpenQuery(lines);
    const bool found = !query->IsEmpty();
    query->Close();
    return found;
}

// An identifier cannot be bound as a parameter, so it has to be joined into the SQL text; this
// check stands between the caller's string and that text. The second argument tells the check
// which kind of name it is looking at.
std::string TFirebirdGenerator::Name(const std::string& name, std::string_view what) const {
    return Platform::Db::CheckPlainIdentifier(name, what, NameLimit());
}

// Checks each name on its own and puts a comma before all but the first, so the names A and B give
// "A,B". An empty list gives an empty text.
std::string TFirebirdGenerator::Names(const TNameList& names, std::string_view what) const {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i > 0 ? "," : "") + Name(names[i], what);
    return text;
}

// Callers take the reference before they run any query, so a missing configuration is reported
// before the database is touched.
const TConfigure& TFirebirdGenerator::RequireConfigure() const {
    if (!FConfigure)
        throw Exception("TConfigure not assigned to the SQL generator");
    return *FConfigure;
}

// FIRST 1 is Firebird's row limit and stands right after SELECT. Without an ORDER BY the choice of
// row is open, which does no harm while the version table holds its single row.
std::string TFirebirdGenerator::FirstRowQuery(const std::string& field, const std::string& table) {
    return "SELECT FIRST 1 " + Name(field, "column") + " FROM " + Name(table, "table");
}

// Gives -1 both when the version table is missing and when it has no row. That keeps "no version
// recorded" apart from 0, the version a newly made table starts with.
int TFirebirdGenerator::getCurrentVersion() {
    const TConfigure& configure = RequireConfigure();
    // The table is looked up first because selecting from a missing table is an SQL error, not an
    // empty result.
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
        // IsFixedLength alone does not rule a column out: a fixed-length column of wide text goes
        // on to the comparison below.
        if (field.IsFixedLength() && !field.IsWideText())
            return false;
        std::string text = field.AsString();
        // Upper-casing lets "sim" and "Yes" match the list below. The cast to unsigned char is
        // needed because toupper has undefined behaviour for negative char values, which accented
        // letters can produce.
        for (auto& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text == "S" || text == "Y" || text == "SIM" || text == "YES";
    }
    case TFieldType::Integer:
    case TFieldType::Int64:
        // Only the exact value 1 counts as set; 0, 2 and -1 all read as false.
        return field.AsInt64() == 1;
    case TFieldType::Boolean:
        return field.AsBoolean();
    default:
        return false;
    }
}

} // namespace

// A missing table or an empty one means that no update is running, so both give false and not an
// error. Otherwise the first row's field is judged by FlagValue.
bool TFirebirdGenerator::getIsUpdating() {
    const TConfigure& configure = RequireConfigure();
    if (!TableExists(configure.VersionTable()))
        return false;
    const auto query = OpenQuery({FirstRowQuery(configure.UpdatingField(), configure.VersionTable())});
    const bool updating = !query->IsEmpty() && FlagValue(query->Fields()[0]);
    query->Close();
    return updating;
}

// Writes the version whether or not the row exists yet: with a count of 0 it inserts one,
// otherwise it updates. The table itself must already exist, since the count is taken from it
// without a check.
void TFirebirdGenerator::updateCurrentVersion(int AVersion) {
    const TConfigure& configure = RequireConfigure();
    const std::string table = Name(configure.VersionTable(), "table");
    const std::string field = Name(configure.VersionField(), "column");
    const int count = QueryInteger({"select count(*) AS QTD from " + table});
    auto query = NewQuery();
    // The insert fills the version field alone and leaves the updating field to its default. The
    // update has no WHERE and so changes every row, which fits a table that keeps one row.
    if (count < 1)
        query->AddSQL("INSERT INTO " + table + "(" + field + ") VALUES( :VERSION )");
    else
        query->AddSQL("UPDATE " + table + " SET " + field + " = :VERSION");
    query->ParamByName("VERSION").SetValue(static_cast<std::int32_t>(AVersion));
    query->ExecSQL();
}

// Follows the same insert-or-update path as updateCurrentVersion and touches only the updating
// field, so the stored version survives a change of the flag.
void TFirebirdGenerator::updateIsUpdating(bool AIsUpdating) {
    const TConfigure& configure = RequireConfigure();
    const std::string table = Name(configure.VersionTable(), "table");
    const std::string field = Name(configure.UpdatingField(), "column");
    const int count = QueryInteger({"select count(*) AS QTD from " + table});
    // The flag is one of two fixed literals, so it is joined into the text and needs no parameter.
    const std::string flag = AIsUpdating ? "1" : "0";
    auto query = NewQuery();
    if (count < 1)
        query->AddSQL("INSERT INTO " + table + "(" + field + ") VALUES(" + flag + ")");
    else
        query->AddSQL("UPDATE " + table + " SET " + field + " = " + flag);
    query->ExecSQL();
}

// A Firebird connection is attached to one database and has no catalogue of the others to ask, so
// the question raises and does not answer false.
bool TFirebirdGenerator::DatabaseExists(const std::string&) {
    throw Exception("DatabaseExists function not allowed in Firebird.");
}

// The name is compared as passed, without going through Name. Firebird stores unquoted names in
// upper case, so a lower-case argument finds nothing. The filter leaves out system tables, and
// also views, which share RDB$RELATIONS and are told apart by their RDB$VIEW_BLR.
bool TFirebirdGenerator::TableExists(const std::string& ATableName) {
    return QueryInteger({"SELECT COUNT(RDB$RELATION_NAME) AS QTD ", "FROM RDB$RELATIONS ",
                         "WHERE RDB$SYSTEM_FLAG=0 AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME=:TABLE "},
                        {{"TABLE", ATableName}}) > 0;
}

bool TFirebirdGenerator::ColumnExists(const std::string& AColumnName, const std::string& ATableName) {
    return QueryInteger({"SELECT COUNT(RDB$FIELD_NAME) AS QTD ", "FROM RDB$RELATION_FIELDS ",
                         "WHERE RDB$RELATION_NAME=:TABLE AND RDB$FIELD_NAME=:COLUMN"},
                        {{"TABLE", ATableName}, {"COLUMN", AColumnName}}) > 0;
}

// Counts plain indexes only. Unique indexes and those that serve a foreign key are filtered out,
// so a name that belongs to one of them gives false.
bool TFirebirdGenerator::IndexExists(const std::string& AIndexName, const std::string& ATableName) {
    return QueryInteger({"SELECT COUNT(RDB$INDEX_NAME) AS QTD ", "FROM RDB$INDICES ",
                         "WHERE RDB$RELATION_NAME = :TABLE ", "AND RDB$INDEX_NAME = :INDEX ",
                         "AND (RDB$UNIQUE_FLAG IS NULL OR RDB$UNIQUE_FLAG = 0) ",
                         "AND RDB$FOREIGN_KEY IS NULL "},
                        {{"INDEX", AIndexName}, {"TABLE", ATableName}}) > 0;
}

// With an empty key name the question becomes whether the table has any primary key at all. The
// count is of key columns, not keys: a key over two columns gives 2, hence the test for more than
// 0.
bool TFirebirdGenerator::PrimaryKeyExists(const std::string& APrimaryKeyName, const std::string& ATableName) {
    const auto query = NewQuery();
    for (const char* line :
         {"SELECT COUNT(*) AS QTD ", "FROM rdb$index_segments AS s ",
          "LEFT JOIN rdb$relation_constraints AS rc ON (rc.rdb$index_name = s.rdb$index_name) ",
          "WHERE rc.rdb$constraint_type = 'PRIMARY KEY' ", "AND rc.rdb$relation_name = :TABLE "})
        query->AddSQL(line);
    if (!APrimaryKeyName.empty())
        query->AddSQL("AND rc.rdb$constraint_name = :PK_NAME ");
    // The name is bound under the same condition that added its line above; the two tests must
    // stay alike, because :PK_NAME exists in the text only when that line was added.
    query->ParamByName("TABLE").SetValue(ATableName);
    if (!APrimaryKeyName.empty())
        query->ParamByName("PK_NAME").SetValue(APrimaryKeyName);
    query->Open();
    const bool found = !query->IsEmpty() && query->Fields()[0].AsInteger() > 0;
    query->Close();
    return found;
}

bool TFirebirdGenerator::PrimaryKeyExists(const std::string& ATableName) {
    return PrimaryKeyExists("", ATableName);
}

// The join on the field position pairs each child column with the parent column at the same place,
// so a key over two columns counts 2. The left joins keep the constraint's own row even when a
// partner is missing, so a key that exists counts at least 1.
bool TFirebirdGenerator::ForeignKeyExists(const std::string& AForeignKeyName,
                                          const std::string& AChildTableName) {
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
               {{"CHILD_TABLE", AChildTableName}, {"FK_NAME", AForeignKeyName}}) > 0;
}

bool TFirebirdGenerator::SequenceExists(const std::string& ASequenceName) {
    return QueryInteger({"SELECT COUNT(RDB$GENERATOR_NAME) AS QTD ", "FROM RDB$GENERATORS ",
                         "WHERE RDB$SYSTEM_FLAG=0 AND RDB$GENERATOR_NAME = :GENERATOR_NAME "},
                        {{"GENERATOR_NAME", ASequenceName}}) > 0;
}

// RDB$VIEW_RELATIONS holds a row for each table that a view draws on, so a view over three tables
// counts 3 and still gives true.
bool TFirebirdGenerator::ViewExists(const std::string& AViewName) {
    return QueryInteger({"SELECT COUNT(RDB$VIEW_NAME) AS QTD ", "FROM RDB$VIEW_RELATIONS ",
                         "WHERE RDB$VIEW_NAME = :VIEW_NAME"},
                        {{"VIEW_NAME", AViewName}}) > 0;
}

bool TFirebirdGenerator::ProcedureExists(const std::string& AProcedureName) {
    return QueryInteger(
               {"SELECT COUNT(RDB$PROCEDURE_NAME) AS QTD FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = "
                ":PROCEDURE_NAME "},
               {{"PROCEDURE_NAME", AProcedureName}}) > 0;
}

// The constraint type is part of the filter because primary, unique and foreign keys live in the
// same system table; one of those with the given name does not count as a check.
bool TFirebirdGenerator::CheckExists(const std::string& ACheckName, const std::string& ATableName) {
    return QueryInteger(
               {"SELECT COUNT(RDB$CONSTRAINT_NAME) AS QTD ", "FROM RDB$RELATION_CONSTRAINTS ",
                "WHERE RDB$CONSTRAINT_NAME=:CONSTRAINT_NAME AND RDB$RELATION_NAME=:TABLE ",
                "AND RDB$CONSTRAINT_TYPE=:CONSTRAINT_TYPE"},
               {{"CONSTRAINT_TYPE", "CHECK"}, {"CONSTRAINT_NAME", ACheckName}, {"TABLE", ATableName}}) > 0;
}

// RDB$NULL_FLAG is 1 for NOT NULL and NULL or 0 otherwise, so COALESCE folds both nullable forms
// into 0. An unknown column returns no row and also reads as 0, so the answer has meaning only for
// a column that exists.
bool TFirebirdGenerator::ColumnNullable(const std::string& AColumn, const std::string& ATable) {
    return QueryInteger({"select COALESCE(RDB$NULL_FLAG,0) AS QTD from RDB$RELATION_FIELDS ",
                         "where (RDB$FIELD_NAME = :COLUMN) and ", "(RDB$RELATION_NAME = :TABLE) "},
                        {{"TABLE", ATable}, {"COLUMN", AColumn}}) == 0;
}

// The table and column stand in the text as identifiers here, not as values to compare, so they go
// through Name and cannot be bound as in the catalogue queries.
bool TFirebirdGenerator::ColumnHaveNullValue(const std::string& AColumn, const std::string& ATable) {
    return QueryInteger({"SELECT COUNT(*) AS QTD FROM " + Name(ATable, "table"),
                         " WHERE " + Name(AColumn, "column") + " IS NULL"}) > 0;
}

// HAVING keeps only the groups with more than one row: the values 5, 5, 7 leave one group and give
// true, while 5, 6, 7 leave none and give false. GROUP BY puts all NULLs into one group, so two
// NULLs count as a duplicate as well.
bool TFirebirdGenerator::ColumnHaveDuplicateValue(const std::string& AColumn, const std::string& ATable) {
    return QueryHasRow({"SELECT COUNT(*) AS QTD FROM " + Name(ATable, "table"),
                        " GROUP BY " + Name(AColumn, "column") + " HAVING COUNT(*) > 1"});
}

bool TFirebirdGenerator::Exists(const TIndex& AIndex) {
    return IndexExists(AIndex.Name(), AIndex.TableName());
}

// A key object with an empty name asks for any primary key on its table, by way of the empty-name
// case in PrimaryKeyExists.
bool TFirebirdGenerator::Exists(const TPrimaryKey& APrimaryKey) {
    return PrimaryKeyExists(APrimaryKey.Name(), APrimaryKey.Table());
}

bool TFirebirdGenerator::Exists(const TForeignKey& AForeignKey) {
    return ForeignKeyExists(AForeignKey.Name(), AForeignKey.ChildTable());
}

std::string TFirebirdGenerator::CreateDatabaseStatement(const std::string&) {
    throw Exception("CreateDatabaseStatement not allowed in Firebird.");
}

std::string TFirebirdGenerator::DropDatabaseStatement(const std::string&) {
    throw Exception("DropDatabaseStatement not allowed in Firebird.");
}

// Returns the bare type word; GetColumnDefinition adds the length and NOT NULL. A type without a
// mapping raises, so the statement being built is given up before any text reaches the caller.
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
        // SUB_TYPE 0 is Firebird's binary blob and SUB_TYPE 1, used for dtTEXT, its text blob.
        return "BLOB SUB_TYPE 0 SEGMENT SIZE 80";
    case DT::dtBOOLEAN:
        // Firebird 2.5 has no BOOLEAN column type.
        throw Exception("BOOLEAN type not valid for firebird database.");
    case DT::dtTEXT:
        return "BLOB SUB_TYPE 1 SEGMENT SIZE 80";
    // dtCLOB shares the default branch, so it is refused with the same message as a value outside
    // the enumeration.
    case DT::dtCLOB:
    default:
        throw Exception("UNKNOWN type for column.");
    }
}

// Gives the column as both CREATE TABLE and ALTER TABLE ADD expect it, for example "PRICE
// NUMERIC(10,2) NOT NULL". Both the name and the type are checked on the way, and
// AddColumnStatement relies on that.
std::string TFirebirdGenerator::GetColumnDefinition(const TColumn& column) {
    std::string text = Name(column.ColumnName(), "column") + " " + GetColumnType(column.ColumnType());
    // Precision counts only together with a length: 10 and 2 give "(10,2)", 60 and 0 give "(60)",
    // and a length of 0 gives no brackets whatever the precision is.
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

std::string TFirebirdGenerator::CreateTableStatement(const TTable& ATable) {
    std::string text = "CREATE TABLE " + Name(ATable.TableName(), "table") + "(\r\n";
    const auto& columns = ATable.Columns();
    // The comma follows every definition except the last, since SQL allows no trailing comma. With
    // two columns, i + 1 is 1 after the first, which is below 2, and 2 after the second, which is
    // not.
    for (std::size_t i = 0; i < columns.size(); ++i)
        text += GetColumnDefinition(columns[i]) + (i + 1 < columns.size() ? "," : "") + "\r\n";
    return text + ")\r\n";
}

// The options argument is ignored, so the text is the same as without it.
std::string TFirebirdGenerator::CreateTableStatement(const TTable& ATable, const std::string&) {
    return CreateTableStatement(ATable);
}

std::string TFirebirdGenerator::DropTableStatement(const std::string& ATableName) {
    return "DROP TABLE " + Name(ATableName, "table");
}

// Firebird has no statement for installing extensions, so this raises, as does its counterpart for
// removing them.
std::string TFirebirdGenerator::InstallExtensionStatement(const std::string&) {
    throw Exception("InstallExtensionStatement not allowed in Firebird.");
}

std::string TFirebirdGenerator::RemoveExtensionStatement(const std::string&) {
    throw Exception("RemoveExtensionStatement not allowed in Firebird.");
}

// Positions are counted, not read from RDB$FIELD_POSITION: that numbering keeps the gaps a dropped column
// leaves, while ALTER ... POSITION counts the columns.
int TFirebirdGenerator::GetLastColumnPosition(const std::string& table) {
    // A table with three columns gives 3 even if others were dropped before. A table that is not
    // in the catalogue gives 0.
    return QueryInteger(
        {"SELECT COUNT(*) AS VALOR ", "FROM RDB$RELATION_FIELDS ", "WHERE RDB$RELATION_NAME = :TABLE "},
        {{"TABLE", table}});
}

// Gives the place of the column counted from 1. When the column is not in the table it gives the
// last place, so a new column meant to follow it goes to the end instead of failing.
int TFirebirdGenerator::GetColumnPosition(const std::string& table, const std::string& column) {
    if (!ColumnExists(column, table))
        return GetLastColumnPosition(table);
    // Counts the columns whose stored position is not above that of the named one. With stored
    // positions 0, 1 and 3, the column at 3 is counted as third, which is the number POSITION
    // expects.
    return QueryInteger(
        {"SELECT COUNT(*) AS VALOR ", "FROM RDB$RELATION_FIELDS f ", "WHERE f.RDB$RELATION_NAME = :TABLE ",
         "AND f.RDB$FIELD_POSITION <= (SELECT p.RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS p ",
         "WHERE p.RDB$RELATION_NAME = :TABLE AND p.RDB$FIELD_NAME = :FIELD) "},
        {{"TABLE", table}, {"FIELD", column}});
}

// An empty name for the preceding column means that the new one goes last.
std::string TFirebirdGenerator::AddColumnStatement(const TColumn& AColumn, const std::string& ATableName) {
    return AddColumnStatement(AColumn, ATableName, std::string());
}

// Firebird adds a column at the end, so a given position takes a second command, joined by a
// semicolon. Such a text has to be run as a script, with the ADD taking effect before the ALTER. A
// position of 0 or less leaves the column at the end and gives a single command.
std::string TFirebirdGenerator::AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                                   int APosition) {
    const std::string table = Name(ATableName, "table");
    std::string text = "ALTER TABLE " + table + " ADD " + GetColumnDefinition(AColumn);
    // The column name is used directly here because GetColumnDefinition has already checked it in
    // the line above.
    if (APosition > 0)
        text += "; ALTER TABLE " + table + " ALTER " + AColumn.ColumnName() + " POSITION " +
                std::to_string(APosition);
    return text;
}

std::string TFirebirdGenerator::AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                                   const std::string& AAfterColumn) {
    // The names and the type are checked before the catalogue is read, so a refused column runs no query.
    Name(ATableName, "table");
    GetColumnDefinition(AColumn);
    const int position = AAfterColumn.empty() ? GetLastColumnPosition(ATableName)
                                              : GetColumnPosition(ATableName, AAfterColumn);
    // The new column takes the place after the one found: following the second of three columns it
    // gets 2 + 1 = 3, and without a named column 3 + 1 = 4, the end. The sum is at least 1, so
    // this path includes the POSITION command.
    return AddColumnStatement(AColumn, ATableName, position + 1);
}

std::string TFirebirdGenerator::DropColumnStatement(const std::string& AColumnName,
                                                    const std::string& ATableName) {
    return "ALTER TABLE " + Name(ATableName, "table") + " DROP " + Name(AColumnName, "column");
}

std::string TFirebirdGenerator::AddIndexStatement(const TIndex& AIndex) {
    const std::string table = Name(AIndex.TableName(), "table");
    const std::string index = Name(AIndex.Name(), "index");
    const std::string columns = Names(AIndex.ColumnNames(), "column");
    // A unique index is made as a table constraint and a plain one with CREATE INDEX.
    // DropIndexStatement makes the same split, so the two must change together.
    if (AIndex.Unique())
        return "ALTER TABLE " + table + " ADD CONSTRAINT " + index + " UNIQUE(" + columns + ")";
    return "CREATE INDEX " + index + " ON " + table + "(" + columns + ")";
}

std::string TFirebirdGenerator::DropIndexStatement(const TIndex& AIndex) {
    return DropIndexStatement(AIndex.Name(), AIndex.TableName(), AIndex.Unique());
}

// The unique flag must match the way the index was created: Firebird does not let DROP INDEX
// remove an index that belongs to a constraint. The plain form needs no table, because index names
// are unique in the whole database.
std::string TFirebirdGenerator::DropIndexStatement(const std::string& AIndexName,
                                                   const std::string& ATableName, bool AUnique) {
    if (AUnique)
        return "ALTER TABLE " + Name(ATableName, "table") + " DROP CONSTRAINT " + Name(AIndexName, "index");
    return "DROP INDEX " + Name(AIndexName, "index");
}

std::string TFirebirdGenerator::CreateSequenceStatement(const TSequence& ASequence) {
    return "CREATE SEQUENCE " + Name(ASequence.Name(), "sequence");
}

std::string TFirebirdGenerator::DropSequenceStatement(const TSequence& ASequence) {
    return "DROP SEQUENCE " + Name(ASequence.Name(), "sequence");
}

// GEN_ID with a step of 0 returns the current value without advancing the sequence. RDB$DATABASE
// has exactly one row, so the query gives one value.
std::string TFirebirdGenerator::GetSequenceValueStatement(const TSequence& ASequence) {
    return "SELECT GEN_ID(" + Name(ASequence.Name(), "sequence") + ", 0) AS VALOR FROM RDB$DATABASE ";
}

std::string TFirebirdGenerator::SetSequenceValueStatement(const TSequence& ASequence, int NewValue) {
    return "ALTER SEQUENCE " + Name(ASequence.Name(), "sequence") + " RESTART WITH " +
           std::to_string(NewValue) + " ";
}

std::string TFirebirdGenerator::AddPrimaryKeyStatement(const TPrimaryKey& APrimaryKey) {
    return "ALTER TABLE " + Name(APrimaryKey.Table(), "table") + " ADD CONSTRAINT " +
           Name(APrimaryKey.Name(), "primary key") + " PRIMARY KEY (" +
           Names(APrimaryKey.Columns(), "column") + ")";
}

std::string TFirebirdGenerator::DropPrimaryKeyStatement(const TPrimaryKey& APrimaryKey) {
    return DropPrimaryKeyStatement(APrimaryKey.Name(), APrimaryKey.Table());
}

// The key is dropped as a constraint by its name, so a name is required here, although
// PrimaryKeyExists accepts an empty one.
std::string TFirebirdGenerator::DropPrimaryKeyStatement(const std::string& APrimaryKeyName,
                                                        const std::string& ATable) {
    return "ALTER TABLE " + Name(ATable, "table") + " DROP CONSTRAINT " +
           Name(APrimaryKeyName, "primary key");
}

// Child and parent columns are matched by their order in the two lists, so the first child column
// refers to the first parent column.
std::string TFirebirdGenerator::AddForeignKeyStatement(const TForeignKey& AForeignKey) {
    // A key made without a name keeps it empty, and the text shows that as it is.
    const std::string name =
        AForeignKey.Name().empty() ? std::string() : Name(AForeignKey.Name(), "foreign key");
    return "ALTER TABLE " + Name(AForeignKey.ChildTable(), "table") + " ADD CONSTRAINT " + name +
           " FOREIGN KEY (" + Names(AForeignKey.ChildColumns(), "column") + ")" + " REFERENCES " +
           Name(AForeignKey.ParentTable(), "table") + "(" + Names(AForeignKey.ParentColumns(), "column") +
           ")";
}

std::string TFirebirdGenerator::DropForeignKeyStatement(const TForeignKey& AForeignKey) {
    return DropForeignKeyStatement(AForeignKey.Name(), AForeignKey.ChildTable());
}

std::string TFirebirdGenerator::DropForeignKeyStatement(const std::string& AForeignKeyName,
                                                        const std::string& AChildTable) {
    return "ALTER TABLE " + Name(AChildTable, "table") + " DROP CONSTRAINT " +
           Name(AForeignKeyName, "foreign key");
}

// The check's source is an SQL expression that the migration step writes; only the names are checked.
std::string TFirebirdGenerator::AddCheckStatement(const std::string& ACheckName,
                                                  const std::string& ATableName, const std::string& ASource) {
    return "ALTER TABLE " + Name(ATableName, "table") + " ADD CONSTRAINT " + Name(ACheckName, "check") +
           " CHECK (" + ASource + ") ";
}

std::string TFirebirdGenerator::DropCheckStatement(const std::string& ACheckName,
                                                   const std::string& ATableName) {
    return "ALTER TABLE " + Name(ATableName, "table") + " DROP CONSTRAINT " + Name(ACheckName, "check");
}

// The new name comes first in the arguments but last in the statement: NEW_NAME and OLD_NAME give
// "ALTER OLD_NAME TO NEW_NAME".
std::string TFirebirdGenerator::RenameColumnStatement(const std::string& ANewColumnName,
                                                      const std::string& AOldColumnName,
                                                      const std::string& ATableName) {
    return "ALTER TABLE " + Name(ATableName, "table") + " ALTER " + Name(AOldColumnName, "column") + " TO " +
           Name(ANewColumnName, "column");
}

// Changes the flag in the system table directly, using the same coding that ColumnNullable reads:
// NULL for nullable, 1 for NOT NULL. The names stand as quoted literals because they are compared
// with catalogue values, but they still pass through Name. The Firebird 3 generator overrides this
// method with ALTER TABLE.
std::string TFirebirdGenerator::SetNullableColumnStatement(const std::string& AColumn,
                                                           const std::string& ATable, bool ANullable) {
    return std::string("update RDB$RELATION_FIELDS set ") +
           (ANullable ? "RDB$NULL_FLAG = NULL " : "RDB$NULL_FLAG = 1 ") + " where (RDB$FIELD_NAME = '" +
           Name(AColumn, "column") + "') and (RDB$RELATION_NAME = '" + Name(ATable, "table") + "')";
}

std::string TFirebirdGenerator::WrapName(const std::string&) {
    return {};
}

} // namespace Vantrel::Migration
