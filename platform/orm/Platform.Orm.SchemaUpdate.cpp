// The schema updater: reads the catalogue through bound parameters and adds what the mapping has and it
// lacks.
#include <deque>
#include "Platform.Orm.SchemaUpdate.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include "Platform.Db.Query.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Orm {

namespace {

using Platform::Db::IDBConnection;
using Platform::Db::IDBQuery;

// Every name comparison in this updater goes through this folding or Folded, so Customer in the
// mapping and CUSTOMER in the catalogue count as one name. It changes ASCII letters only, which is
// enough because CheckIdentifier is meant for plain identifiers.
std::string UpperName(std::string_view text) {
    return Platform::Rtl::AsciiUpperCase(text);
}

// Names reach the SQL text unquoted, as the object manager writes them, so each must be a plain identifier
// that the database folds the same way in every statement.
void CheckIdentifier(const std::string& name, std::size_t limit, const std::string& what) {
    // The empty test comes first so that name[0] is read only when there is a character. The casts
    // to unsigned char matter because the character tests are undefined for negative values, which
    // a plain char can hold.
    bool ok = !name.empty() && name.size() <= limit &&
              (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
    for (char c : name)
        ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$');
    if (!ok)
        throw EMappingError("Invalid " + what + " name \"" + name + "\"");
}

// An FNV-1a hash of the bytes, written as eight upper-case hex digits. The result becomes part of
// constraint and index names stored in the database, so another algorithm or format would give
// existing keys new names, and a run that compares by name would try to add them again.
std::string Digest(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        // Xor before multiply is what makes this the 1a variant. The multiplication wraps at 32
        // bits by the rules of unsigned arithmetic, so the digest is the same on each platform.
        h ^= c;
        h *= 16777619u;
    }
    // Eight digits and the terminating zero; %08X pads a small hash with zeros, so the digest has
    // a fixed length, which ConstraintName counts on.
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", h);
    return buffer;
}

// The separator goes before an item once some text is there, so {"A", "B"} gives "A, B" and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& items, const std::string& separator = ", ") {
    std::string text;
    for (const auto& i : items)
        text += (text.empty() ? "" : separator) + i;
    return text;
}

std::vector<std::string> UpperAll(const std::vector<std::string>& names) {
    std::vector<std::string> result;
    for (const auto& n : names)
        result.push_back(UpperName(n));
    return result;
}

// Columns and TargetColumns pair up by position and have the same length; BuildTables drops an
// association whose counts differ.
struct RForeignKey {
    std::vector<std::string> Columns;
    std::string Target; // qualified as the SQL text writes it
    std::vector<std::string> TargetColumns;
};

// What the mapping wants of one database table, merged from the classes that map to it. The column
// pointers are not owned: they point into the explorer's class maps or into FDetailJoinColumns, so
// both must stay in place while the updater runs.
struct RTable {
    std::string Schema, Name; // as mapped
    std::vector<const TColumnMap*> Columns;
    std::vector<std::string> PrimaryKey;
    // None of these repeats the primary key or another entry with the same columns in the same
    // order; addUnique in BuildTables sees to that.
    std::vector<std::vector<std::string>> UniqueKeys;
    std::vector<RForeignKey> ForeignKeys;

    // Keeps the spelling of the mapping. FDetailJoins uses this text as its table key and compares
    // it exactly, which works because both sides take it from the same RTable.
    std::string Qualified() const { return Schema.empty() ? Name : Schema + "." + Name; }
    // Finds a column whatever its case, or returns null. BuildTables relies on the null to tell
    // that a column is new to the table.
    const TColumnMap* Column(const std::string& name) const {
        for (auto* c : Columns)
            if (UpperName(c->ColumnName) == UpperName(name))
                return c;
        return nullptr;
    }
};

// A key as the database has it. The name is held in upper case, as HasConstraint folds the wanted
// name the same way before comparing.
struct RConstraint {
    std::string Name;
    char Kind = 0;                    // 'P', 'U' or 'F'
    std::vector<std::string> Columns; // upper case, in key order
};

// What PostgreSQL's catalogue holds of the mapping's schemas, read a step at a time for all tables at once
// (a few queries a run, whatever the tables), keyed by the catalogue's own names: "schema.name".
struct RCatalogue {
    std::set<std::string> Namespaces;
    std::set<std::string> Sequences;
    // A table without columns still has an entry here, so the presence of the key alone says that
    // the table exists.
    std::map<std::string, std::set<std::string>> Tables; // the columns in upper case
    std::map<std::string, std::vector<RConstraint>> Constraints;
    // For each table, pairs of an index name and its columns in upper case, in index order. The
    // order matters to AddDetailIndexes, which looks at the leading columns.
    std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> Indexes;
};

} // namespace

// One reading of a database's catalogue, shared by the runs made on a thread while a scope is
// open. SharedCatalogue reuses it only when Valid is set and both Database and Stamp still match.
struct TSchemaCatalogueScope::TState {
    // Cleared before a reading starts and set after its last step, so a reading that ends in an
    // exception is not taken for a complete one.
    bool Valid = false;
    std::uint64_t Stamp = 0; // Platform::Db::ThreadMetadataChanges() before the reading
    std::string Database;    // server, port and database of the connection it was read on
    std::string DefaultSchema;
    std::string Schemas; // every schema of the database, as a list parameter
    RCatalogue Catalogue;
};

namespace {

// The innermost open scope of this thread, or null. Being thread-local, it matches the change
// counter, which is also kept by thread.
thread_local TSchemaCatalogueScope* GCatalogueScope = nullptr;

// Does one update run: it builds the wanted tables from the mapping, reads what the database has,
// and executes the difference. It holds references to the connection and the explorer, so both
// must outlive it.
class TUpdater {
public:
    // FNameLimit is computed from FDialect, so FDialect has to stay declared before it: members
    // are initialised in the order of declaration, not in the order of this list.
    TUpdater(IDBConnection& connection, const TMappingExplorer& explorer, bool ignoreConstraintName)
        : FConnection(connection), FExplorer(explorer), FIgnoreConstraintName(ignoreConstraintName),
          FDialect(DialectFromName(connection.SqlDialect())),
          FNameLimit(FDialect == TSqlDialect::Firebird ? 31 : 63) {}

    // The steps depend on one another: the model must be complete before SchemaList can name the
    // schemas, schemas must exist before what lives in them, and tables before their keys. Returns
    // the commands in the order they ran, an empty list when nothing was lacking.
    std::vector<std::string> Run() {
        BuildTables();
        AddDetailJoinColumns();
        // With a scope: its reading of the whole catalogue, made now unless one made since the thread's last
        // change of a structure is there; the stamp tells below whether this run changed anything since.
        TSchemaCatalogueScope::TState* shared = nullptr;
        if (FDialect == TSqlDialect::PostgreSQL) {
            shared = SharedCatalogue();
            if (shared) {
                FDefaultSchema = shared->DefaultSchema;
                // A copy, so what this run does to its own catalogue, such as clearing the
                // constraints for a new reading, leaves the shared one untouched.
                FCatalogue = shared->Catalogue;
            } else {
                // The default schema has to be known before SchemaList is called, since
                // unqualified tables and sequences are looked up in it.
                FDefaultSchema =
                    UpperName(SelectText("SELECT CAST(current_schema() AS text) AS S", {}).value_or(""));
                ReadNamespacesAndTables(SchemaList());
            }
        }
        // False without a scope, so a run on its own makes the later readings anew. With a scope
        // they are skipped as long as the thread's counter stands where it stood before the shared
        // reading.
        const auto unchanged = [&] {
            return shared && shared->Valid && shared->Stamp == Platform::Db::ThreadMetadataChanges();
        };
        CreateSchemas();
        CreateSequences();
        std::vector<std::vector<RConstraint>> constraints;
        for (const auto& t : FTables)
            UpdateTable(t);
        // CREATE TABLE already includes the primary key, so a list read before the tables were
        // made would lead AddKeys to add a second one. The old entries are cleared first because
        // ReadAllConstraints appends to what it finds. Firebird has no catalogue copy here;
        // ReadConstraints queries it table by table.
        if (!Firebird() && !unchanged()) {
            FCatalogue.Constraints.clear();
            ReadAllConstraints(SchemaList());
        }
        // Entry i belongs to FTables[i], and the two loops below rely on this pairing.
        for (const auto& t : FTables)
            constraints.push_back(ReadConstraints(t));
        // Primary and unique keys of all tables come before the first foreign key, because a
        // foreign key may refer to a table later in the list and needs that table's key in place.
        for (std::size_t i = 0; i < FTables.size(); ++i)
            AddKeys(FTables[i], constraints[i]);
        // The lists were read before AddKeys ran, yet they still serve here: AddKeys adds no
        // foreign keys.
        for (std::size_t i = 0; i < FTables.size(); ++i)
            AddForeignKeys(FTables[i], constraints[i]);
        // Firebird makes an index with every foreign key; PostgreSQL makes none, so without one each list
        // load would scan the whole detail table.
        if (!Firebird() && !FDetailJoins.empty()) {
            // The keys added above brought indexes of their own, so the list is read again if
            // anything changed; otherwise a join already served by a key's index would get a
            // second one.
            if (!unchanged()) {
                FCatalogue.Indexes.clear();
                ReadAllIndexes(SchemaList());
            }
            for (const auto& t : FTables)
                AddDetailIndexes(t);
        }
        // What this run changed is not in the shared reading: the next run reads the catalogue anew.
        if (shared && !unchanged())
            shared->Valid = false;
        return FCommands;
    }

private:
    IDBConnection& FConnection;
    const TMappingExplorer& FExplorer;
    bool FIgnoreConstraintName;
    TSqlDialect FDialect;
    std::size_t FNameLimit;
    // Upper case as read from PostgreSQL and folded back to lower case by SchemaOf; it stays empty
    // on Firebird.
    std::string FDefaultSchema;
    // In order of first mention by the mapping. Pointers from FindTable hold only until the next
    // table is appended.
    std::vector<RTable> FTables;
    std::vector<std::pair<std::string, int>> FSequences; // name as mapped, increment
    // Join columns that only a detail list names (no member on the detail side); a deque keeps them in place.
    std::deque<TColumnMap> FDetailJoinColumns;
    // The columns each detail list joins on, by detail table: a lazy list load reads its items by them.
    std::vector<std::pair<std::string, std::vector<std::string>>> FDetailJoins; // qualified table, columns
    // Holds the statements that succeeded, as Execute appends after the database has accepted the
    // command.
    std::vector<std::string> FCommands;
    RCatalogue FCatalogue; // PostgreSQL only

    bool Firebird() const { return FDialect == TSqlDialect::Firebird; }

    // Compares schema and name without regard to case and returns null when there is no match. An
    // empty schema matches only an empty schema, not the current schema's name.
    RTable* FindTable(const std::string& schema, const std::string& name) {
        for (auto& t : FTables)
            if (UpperName(t.Schema) == UpperName(schema) && UpperName(t.Name) == UpperName(name))
                return &t;
        return nullptr;
    }

    // An empty schema is accepted on both databases and stands for the default one. On Firebird a
    // named schema is an error, since the SQL text would otherwise carry a qualifier the database
    // cannot resolve.
    void CheckSchema(const std::string& schema, const TClassMap& cls) {
        if (schema.empty())
            return;
        if (Firebird())
            throw EMappingError("Class " + cls.ClassName + " names the schema " + schema +
                                ", and Firebird has no schemas");
        CheckIdentifier(schema, FNameLimit, "schema");
    }

    // Everything is checked before the first command runs, so a bad mapping changes nothing.
    void BuildTables() {
        // Several classes may map to one table. The first creates the entry and sets its primary
        // key; later ones add the columns, unique keys and sequences that are not there yet.
        for (const auto& clsPtr : FExplorer.Classes()) {
            const TClassMap& cls = *clsPtr;
            CheckSchema(cls.Schema, cls);
            CheckIdentifier(cls.Table, FNameLimit, "table");
            RTable* table = FindTable(cls.Schema, cls.Table);
            if (!table) {
                FTables.push_back({cls.Schema, cls.Table, {}, {}, {}, {}});
                // The pointer is taken after the append, which may move the whole vector, and it
                // is used only within this pass, before another table can be appended.
                table = &FTables.back();
                for (const auto* c : cls.IdColumns())
                    table->PrimaryKey.push_back(c->ColumnName);
            }
            for (const auto& c : cls.Columns) {
                CheckIdentifier(c.ColumnName, FNameLimit, "column");
                // The first class to map a column decides its type and whether it is required; a
                // later mapping of the same name is ignored.
                if (!table->Column(c.ColumnName))
                    table->Columns.push_back(&c);
            }
            // Adds a unique key unless the primary key or an earlier unique key has the same
            // columns in the same order. A Unique flag on a single id column, for example, adds
            // nothing. A key over an unmapped column is an error, raised before any command has
            // run.
            auto addUnique = [&](const std::vector<std::string>& columns) {
                for (const auto& c : columns)
                    if (!table->Column(c))
                        throw EMappingError("Unique key of class " + cls.ClassName +
                                            " names the unmapped column " + c);
                auto key = UpperAll(columns);
                if (key == UpperAll(table->PrimaryKey))
                    return;
                for (const auto& u : table->UniqueKeys)
                    if (UpperAll(u) == key)
                        return;
                table->UniqueKeys.push_back(columns);
            };
            for (const auto& u : cls.UniqueKeys)
                addUnique(u);
            for (const auto& c : cls.Columns)
                if (c.Unique)
                    addUnique({c.ColumnName});
            // A name given in the mapping wins. Without one, only the Sequence generator implies a
            // sequence: table Orders gets Orders_PK, unqualified even when the table has a schema.
            std::string sequence = cls.SequenceName;
            if (sequence.empty() && cls.IdKind == TIdGeneratorKind::Sequence)
                sequence = cls.Table + "_PK";
            if (!sequence.empty()) {
                // Only the first dot splits schema from name. With "a.b.c" the rest is "b.c",
                // which CheckIdentifier rejects because of its dot.
                auto dot = sequence.find('.');
                if (dot != std::string::npos) {
                    CheckSchema(sequence.substr(0, dot), cls);
                    CheckIdentifier(sequence.substr(dot + 1), FNameLimit, "sequence");
                } else {
                    CheckIdentifier(sequence, FNameLimit, "sequence");
                }
                // Classes may share a sequence; it is listed once, with the increment of the first
                // class that names it. An increment below 1 is taken as 1.
                bool known = false;
                for (const auto& s : FSequences)
                    known = known || UpperName(s.first) == UpperName(sequence);
                if (!known)
                    FSequences.emplace_back(sequence, std::max(1, cls.SequenceIncrement));
            }
        }
        // Associations after all tables, since a target's keys decide whether it can be referred to.
        for (const auto& clsPtr : FExplorer.Classes()) {
            const TClassMap& cls = *clsPtr;
            RTable* table = FindTable(cls.Schema, cls.Table);
            for (const auto& a : cls.Associations) {
                const TClassMap* target = FExplorer.FindClassMap(a.Target);
                if (!target || a.JoinColumns.empty())
                    continue;
                // Without referenced columns the association refers to the target's id columns. If
                // the counts then differ from the join columns, they cannot be paired and no
                // foreign key is made.
                std::vector<std::string> referenced = a.ReferencedColumns;
                if (referenced.empty())
                    for (const auto* c : target->IdColumns())
                        referenced.push_back(c->ColumnName);
                if (referenced.size() != a.JoinColumns.size())
                    continue;
                const RTable* targetTable = FindTable(target->Schema, target->Table);
                // A database accepts a foreign key only to columns under a primary or unique key,
                // so others are left out without an error. The order counts here: a reference to
                // (A, B) does not match a unique key mapped as (B, A).
                auto key = UpperAll(referenced);
                bool referable = key == UpperAll(targetTable->PrimaryKey);
                for (const auto& u : targetTable->UniqueKeys)
                    referable = referable || key == UpperAll(u);
                if (!referable)
                    continue;
                // One foreign key for a set of join columns: when several classes of a table map
                // the same association, the first one stands.
                bool known = false;
                for (const auto& f : table->ForeignKeys)
                    known = known || UpperAll(f.Columns) == UpperAll(a.JoinColumns);
                if (!known)
                    table->ForeignKeys.push_back({a.JoinColumns, targetTable->Qualified(), referenced});
            }
        }
    }

    // Records a join once for each table and column list, so two lists over the same columns do
    // not ask for the same index twice.
    void NoteDetailJoin(const RTable& table, std::vector<std::string> columns) {
        for (const auto& [name, known] : FDetailJoins)
            if (name == table.Qualified() && UpperAll(known) == UpperAll(columns))
                return;
        FDetailJoins.emplace_back(table.Qualified(), std::move(columns));
    }

    // A detail list by a detail-table column with no member: the detail table needs that column, typed as the
    // owner's key and referring to it. No member of the detail class writes it, so it is nullable unless the
    // list marks it required, where the owner's save writes it with each new detail's row.
    void AddDetailJoinColumns() {
        // Runs after BuildTables, as it looks up finished tables and must see whether a member
        // already maps the column. It still precedes the first command, so an invalid column name
        // stops the run with nothing changed.
        for (const auto& clsPtr : FExplorer.Classes()) {
            const TClassMap& cls = *clsPtr;
            auto keys = cls.IdColumns();
            for (const auto& d : cls.DetailLists) {
                // A list by a back reference joins on the reference's columns, in the table that maps it.
                if (!d.MappedBy.empty())
                    if (const TClassMap* detail = FExplorer.FindClassMap(d.Target))
                        for (const TClassMap* level : detail->Chain())
                            if (const TAssociationMap* a = level->FindAssociation(d.MappedBy);
                                a && !a->JoinColumns.empty()) {
                                if (const RTable* table = FindTable(level->Schema, level->Table))
                                    NoteDetailJoin(*table, a->JoinColumns);
                                // The first level of the class chain that has the association with
                                // join columns decides; the remaining levels are not searched.
                                break;
                            }
                // One column can only refer to a key of one column, so a list whose owner has a
                // composite key is passed over here.
                if (d.ForeignJoinColumn.empty() || keys.size() != 1)
                    continue;
                const TClassMap* detail = FExplorer.FindClassMap(d.Target);
                if (!detail)
                    continue;
                CheckIdentifier(d.ForeignJoinColumn, FNameLimit, "column");
                RTable* detailTable = FindTable(detail->Schema, detail->Table);
                const RTable* ownerTable = FindTable(cls.Schema, cls.Table);
                if (!detailTable || !ownerTable)
                    continue;
                if (!detailTable->Column(d.ForeignJoinColumn)) {
                    // Starts from a copy of the owner's key column, so type, length, precision and
                    // scale agree on both sides: an Int64 key gives a BIGINT join column.
                    TColumnMap column = *keys[0];
                    column.MemberName.clear();
                    column.ColumnName = d.ForeignJoinColumn;
                    column.Required = d.ForeignJoinColumnRequired;
                    // Many detail rows share one owner, so the uniqueness of the owner's key must
                    // not carry over to them.
                    column.Unique = false;
                    FDetailJoinColumns.push_back(std::move(column));
                    detailTable->Columns.push_back(&FDetailJoinColumns.back());
                }
                // A foreign key already planned over this column, for instance from an association
                // of the detail class, is kept whatever it refers to.
                bool known = false;
                for (const auto& f : detailTable->ForeignKeys)
                    known = known || UpperAll(f.Columns) == UpperAll({d.ForeignJoinColumn});
                if (!known)
                    detailTable->ForeignKeys.push_back(
                        {{d.ForeignJoinColumn}, ownerTable->Qualified(), {keys[0]->ColumnName}});
                // Noted also when the column was already mapped, because the list load needs the
                // index in both cases.
                NoteDetailJoin(*detailTable, {d.ForeignJoinColumn});
            }
        }
    }

    // Announces the statement with its parameters to the explorer's event, binds them by name and
    // returns the query already open. The caller reads it and closes it.
    std::unique_ptr<IDBQuery> Query(const std::string& sql,
                                    const std::vector<std::pair<std::string, std::string>>& params) {
        RSqlExecutingArgs args{sql, {}};
        for (const auto& p : params)
            args.Params.push_back({p.first, TValue(p.second), TColumnType::String, false});
        FExplorer.Events().RaiseSqlExecuting(args);
        auto q = FConnection.CreateQuery();
        q->SetSQLText(sql);
        for (const auto& p : params)
            q->ParamByName(p.first).SetValue(TValue(p.second));
        q->Open();
        return q;
    }

    // The scope's reading of this connection's database, read now (every schema but the system's) when the
    // scope has none, or one of another database, or the thread changed a structure since; null without a
    // scope.
    TSchemaCatalogueScope::TState* SharedCatalogue() {
        if (!GCatalogueScope)
            return nullptr;
        auto* state = GCatalogueScope->State();
        const auto& params = FConnection.Params();
        // The line breaks keep the parts apart, so that two different combinations of server, port
        // and database do not run together into one text.
        const std::string database =
            params.Value("Server") + "\n" + params.Value("Port") + "\n" + params.Value("Database");
        if (state->Valid && state->Database == database &&
            state->Stamp == Platform::Db::ThreadMetadataChanges())
            return state;
        state->Valid = false;
        // Taken before the reading, not after: a structure change counted while the queries run
        // makes the stamp differ, and the next use reads again.
        state->Stamp = Platform::Db::ThreadMetadataChanges();
        state->Database = database;
        state->DefaultSchema =
            UpperName(SelectText("SELECT CAST(current_schema() AS text) AS S", {}).value_or(""));
        std::string schemas;
        // The backslash makes the underscore literal; unescaped it would match any character, and
        // a user's schema such as pgdata would be left out along with the system's.
        auto q = Query("SELECT CAST(nspname AS text) AS SNAME FROM pg_namespace "
                       "WHERE nspname NOT LIKE 'pg\\_%' AND nspname <> 'information_schema' ORDER BY nspname",
                       {});
        for (q->First(); !q->Eof(); q->Next())
            schemas += (schemas.empty() ? "" : ",") + Text(*q, "SNAME");
        q->Close();
        // The catalogue keeps what the lists below are read for; the updater's own fields are restored after.
        RCatalogue own = std::move(FCatalogue);
        std::string defaultSchema = std::move(FDefaultSchema);
        FCatalogue = {};
        FDefaultSchema = state->DefaultSchema;
        ReadNamespacesAndTables(schemas);
        ReadAllConstraints(schemas);
        ReadAllIndexes(schemas);
        state->Catalogue = std::move(FCatalogue);
        FCatalogue = std::move(own);
        FDefaultSchema = std::move(defaultSchema);
        state->Schemas = std::move(schemas);
        state->Valid = true;
        return state;
    }

    // Only the presence of a row counts, not its value, so the callers select a constant.
    bool Exists(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params) {
        auto q = Query(sql, params);
        bool found = !q->IsEmpty();
        q->Close();
        return found;
    }

    // The first field of the first row, or no value when the query returns no rows; the callers
    // turn the latter into an empty string.
    std::optional<std::string> SelectText(const std::string& sql,
                                          const std::vector<std::pair<std::string, std::string>>& params) {
        auto q = Query(sql, params);
        std::optional<std::string> value;
        if (!q->IsEmpty())
            value = q->Fields()[0].AsString();
        q->Close();
        return value;
    }

    // For statements that change the structure. These take no bound parameters, so names stand in
    // the text itself. If the command throws, it is not recorded and the run ends there, with the
    // earlier commands already executed.
    void Execute(const std::string& sql) {
        FExplorer.Events().RaiseSqlExecuting({sql, {}});
        FConnection.CreateQuery()->ExecSQL(sql);
        FCommands.push_back(sql);
    }

    // The catalogue keeps unquoted names folded: upper case on Firebird, lower case on PostgreSQL.
    std::string Folded(const std::string& name) const {
        if (Firebird())
            return UpperName(name);
        std::string lower = name;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }

    // For an empty schema with the current schema held as PUBLIC, this gives "public", the
    // spelling the PostgreSQL catalogue uses.
    std::string SchemaOf(const std::string& schema) const {
        return Folded(schema.empty() ? FDefaultSchema : schema);
    }

    // The form under which the reading functions store their entries: schema Sales and table
    // Order_Line give "sales.order_line".
    std::string Key(const std::string& schema, const std::string& name) const {
        return SchemaOf(schema) + "." + Folded(name);
    }

    // The schemas the mapping's tables and sequences live in, as the catalogue names them, one parameter
    // separated by commas (checked identifiers hold none).
    std::string SchemaList() const {
        // A set, so a schema used by many tables appears once in the list.
        std::set<std::string> schemas;
        for (const auto& t : FTables)
            schemas.insert(SchemaOf(t.Schema));
        for (const auto& s : FSequences) {
            auto dot = s.first.find('.');
            schemas.insert(SchemaOf(dot == std::string::npos ? "" : s.first.substr(0, dot)));
        }
        std::string list;
        for (const auto& s : schemas)
            list += (list.empty() ? "" : ",") + s;
        return list;
    }

    // A null field becomes an empty string. The table query depends on this, as its outer join
    // gives a null column name for a table without columns.
    static std::string Text(IDBQuery& q, const char* field) {
        auto& f = q.FieldByName(field);
        return f.IsNull() ? std::string() : f.AsString();
    }

    // Before any command: the schemas, the sequences and the tables with their columns.
    void ReadNamespacesAndTables(const std::string& schemas) {
        const std::vector<std::pair<std::string, std::string>> params{{"S", schemas}};
        auto q = Query("SELECT CAST(nspname AS text) AS SNAME FROM pg_namespace "
                       "WHERE nspname = ANY (string_to_array(:S, ','))",
                       params);
        for (q->First(); !q->Eof(); q->Next())
            FCatalogue.Namespaces.insert(Text(*q, "SNAME"));
        q->Close();
        q = Query("SELECT CAST(n.nspname AS text) AS SNAME, CAST(c.relname AS text) AS NAME FROM pg_class c "
                  "JOIN pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE c.relkind = 'S' AND n.nspname = ANY (string_to_array(:S, ','))",
                  params);
        for (q->First(); !q->Eof(); q->Next())
            FCatalogue.Sequences.insert(Text(*q, "SNAME") + "." + Text(*q, "NAME"));
        q->Close();
        // The left join keeps tables that have no columns, which must still count as existing.
        // Positive attribute numbers leave out the system columns, and dropped columns are skipped
        // because their entries stay in the catalogue. The kinds 'r' and 'p' are ordinary and
        // partitioned tables.
        q = Query(
            "SELECT CAST(n.nspname AS text) AS SNAME, CAST(t.relname AS text) AS TNAME, "
            "CAST(a.attname AS text) AS NAME FROM pg_class t JOIN pg_namespace n ON n.oid = t.relnamespace "
            "LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "WHERE t.relkind IN ('r', 'p') AND n.nspname = ANY (string_to_array(:S, ','))",
            params);
        for (q->First(); !q->Eof(); q->Next()) {
            // The indexing creates the entry even when no column follows, and that entry is what
            // UpdateTable tests.
            auto& columns = FCatalogue.Tables[Text(*q, "SNAME") + "." + Text(*q, "TNAME")];
            if (auto column = Text(*q, "NAME"); !column.empty())
                columns.insert(UpperName(column));
        }
        q->Close();
    }

    // After the tables are made: the keys of every table, each with its columns in key order.
    void ReadAllConstraints(const std::string& schemas) {
        auto q = Query("SELECT CAST(n.nspname AS text) AS SNAME, CAST(t.relname AS text) AS TNAME, "
                       "CAST(c.conname AS text) AS CNAME, CAST(c.contype AS text) AS CTYPE, "
                       "CAST(a.attname AS text) AS FNAME FROM pg_constraint c "
                       "JOIN pg_class t ON t.oid = c.conrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                       "CROSS JOIN LATERAL unnest(c.conkey) WITH ORDINALITY AS k(attnum, ord) "
                       "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                       "WHERE n.nspname = ANY (string_to_array(:S, ',')) AND c.contype IN ('p', 'u', 'f') "
                       "ORDER BY n.nspname, t.relname, c.conname, k.ord",
                       {{"S", schemas}});
        for (q->First(); !q->Eof(); q->Next()) {
            // Rows of one key arrive together because of the ORDER BY, so a change of name starts
            // a new entry and other rows add a column to the last one. Rows (pk_line, order_id)
            // and (pk_line, pos) become PK_LINE with ORDER_ID, POS. Without the sorting, one key
            // would fall into several.
            auto& result = FCatalogue.Constraints[Text(*q, "SNAME") + "." + Text(*q, "TNAME")];
            std::string name = UpperName(Text(*q, "CNAME"));
            if (result.empty() || result.back().Name != name)
                result.push_back({name,
                                  static_cast<char>(
                                      std::toupper(static_cast<unsigned char>(Text(*q, "CTYPE").c_str()[0]))),
                                  {}});
            result.back().Columns.push_back(UpperName(Text(*q, "FNAME")));
        }
        q->Close();
    }

    // After the keys are added: every index of the tables, each with its columns in index order.
    void ReadAllIndexes(const std::string& schemas) {
        auto q =
            Query("SELECT CAST(n.nspname AS text) AS SNAME, CAST(t.relname AS text) AS TNAME, "
                  "CAST(i.relname AS text) AS INAME, CAST(a.attname AS text) AS FNAME FROM pg_index x "
                  "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                  "JOIN pg_namespace n ON n.oid = t.relnamespace "
                  "CROSS JOIN LATERAL unnest(CAST(x.indkey AS int2[])) WITH ORDINALITY AS k(attnum, ord) "
                  "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                  "WHERE n.nspname = ANY (string_to_array(:S, ',')) "
                  "ORDER BY n.nspname, t.relname, i.relname, k.ord",
                  {{"S", schemas}});
        for (q->First(); !q->Eof(); q->Next()) {
            // Grouped by name like the constraints, and dependent on the ORDER BY in the same way.
            // The cast in the query turns the catalogue's int2vector into an array that unnest
            // accepts, and the ordinality keeps the column order.
            auto& indexes = FCatalogue.Indexes[Text(*q, "SNAME") + "." + Text(*q, "TNAME")];
            const std::string name = Text(*q, "INAME");
            if (indexes.empty() || indexes.back().first != name)
                indexes.emplace_back(name, std::vector<std::string>{});
            indexes.back().second.push_back(UpperName(Text(*q, "FNAME")));
        }
        q->Close();
    }

    void CreateSchemas() {
        if (Firebird())
            return;
        // Shared by both loops: FCatalogue is not updated after a CREATE SCHEMA, so this set is
        // what prevents a second one for a schema that holds both tables and sequences.
        std::set<std::string> done;
        for (const auto& t : FTables) {
            if (t.Schema.empty() || !done.insert(UpperName(t.Schema)).second)
                continue;
            if (!FCatalogue.Namespaces.count(Folded(t.Schema)))
                Execute("CREATE SCHEMA " + t.Schema);
        }
        // A sequence may name a schema that holds no mapped table, so the qualified ones are gone
        // through as well.
        for (const auto& s : FSequences) {
            auto dot = s.first.find('.');
            if (dot == std::string::npos || !done.insert(UpperName(s.first.substr(0, dot))).second)
                continue;
            if (!FCatalogue.Namespaces.count(Folded(s.first.substr(0, dot))))
                Execute("CREATE SCHEMA " + s.first.substr(0, dot));
        }
    }

    // An unqualified sequence lives where the key generator's nextval finds it: the current schema.
    void CreateSequences() {
        // A sequence that exists is left as it is, even if its increment differs from the
        // mapping's.
        for (const auto& [name, increment] : FSequences) {
            bool exists;
            if (Firebird()) {
                exists = Exists("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :N",
                                {{"N", Folded(name)}});
            } else {
                // The mapped name may carry its schema; both parts are folded separately by Key,
                // and an empty schema stands for the current one.
                auto dot = name.find('.');
                std::string schema = dot == std::string::npos ? "" : name.substr(0, dot);
                std::string plain = dot == std::string::npos ? name : name.substr(dot + 1);
                exists = FCatalogue.Sequences.count(Key(schema, plain)) > 0;
            }
            if (exists)
                continue;
            // Firebird's generator call names its own step; PostgreSQL's nextval takes the sequence's.
            if (Firebird() || increment == 1)
                Execute("CREATE SEQUENCE " + name);
            else
                Execute("CREATE SEQUENCE " + name + " INCREMENT BY " + std::to_string(increment));
        }
    }

    // Gives the SQL type for the dialect. The switch has no default case, so a compiler can warn
    // when a column type is added without a branch; a value outside the cases ends in the
    // exception.
    std::string ColumnType(const TColumnMap& c) const {
        switch (c.Type) {
        case TColumnType::Integer:
            return "INTEGER";
        case TColumnType::Int64:
            return "BIGINT";
        case TColumnType::String:
            return "VARCHAR(" + std::to_string(c.Length) + ")";
        case TColumnType::Text:
        case TColumnType::Memo:
            return Firebird() ? "BLOB SUB_TYPE TEXT" : "TEXT";
        case TColumnType::Decimal:
            // Precision 18 and scale 2 give NUMERIC(18,2).
            return "NUMERIC(" + std::to_string(c.Precision) + "," + std::to_string(c.Scale) + ")";
        case TColumnType::Double:
            return "DOUBLE PRECISION";
        case TColumnType::Date:
            return "DATE";
        case TColumnType::DateTime:
            return "TIMESTAMP";
        case TColumnType::Blob:
            return Firebird() ? "BLOB SUB_TYPE BINARY" : "BYTEA";
        case TColumnType::Boolean:
            return "BOOLEAN";
        }
        throw EMappingError("Column " + c.ColumnName + " has no database type");
    }

    bool InPrimaryKey(const RTable& t, const std::string& column) const {
        for (const auto& k : t.PrimaryKey)
            if (UpperName(k) == UpperName(column))
                return true;
        return false;
    }

    // A required String column Title of length 40 gives "Title VARCHAR(40) NOT NULL". With
    // notNullAllowed false the constraint is left off even for key columns, because rows already
    // in the table would have no value for the new column.
    std::string ColumnDefinition(const RTable& t, const TColumnMap& c, bool notNullAllowed) const {
        bool notNull = notNullAllowed && (c.Required || InPrimaryKey(t, c.ColumnName));
        return c.ColumnName + " " + ColumnType(c) + (notNull ? " NOT NULL" : "");
    }

    // A name within the database's limit; a long one keeps its start and ends in a digest of the whole.
    std::string ConstraintName(const std::string& prefix, const RTable& t,
                               const std::vector<std::string>& columns) const {
        // The parts are folded to upper case, so a change of case in the mapping does not change
        // the name. Column names enter through the digest only, which keeps names short:
        // UK_ORDERS_ and eight digits.
        std::string base = prefix + "_" + UpperName(t.Name);
        std::string name = columns.empty() ? base : base + "_" + Digest(Join(UpperAll(columns), ","));
        if (name.size() <= FNameLimit)
            return name;
        // An underscore and eight digits take nine characters. With a limit of 31 the first 22 of
        // the base are kept, 31 in total; with 63 it is 54. The digest covers the full name, so
        // two long names that share their start still differ.
        return base.substr(0, FNameLimit - 9) + "_" + Digest(name);
    }

    // Creates the table with its primary key, or adds the columns it lacks. Existing columns are
    // neither altered nor dropped. Unique and foreign keys are left to AddKeys and AddForeignKeys,
    // which run once all tables exist.
    void UpdateTable(const RTable& t) {
        bool exists;
        std::vector<std::pair<std::string, std::string>> params;
        if (Firebird()) {
            params = {{"T", Folded(t.Name)}};
            exists = Exists("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T", params);
        } else {
            exists = FCatalogue.Tables.count(Key(t.Schema, t.Name)) > 0;
        }
        if (!exists) {
            std::vector<std::string> items;
            for (const auto* c : t.Columns)
                items.push_back(ColumnDefinition(t, *c, true));
            items.push_back("CONSTRAINT " + ConstraintName("PK", t, {}) + " PRIMARY KEY (" +
                            Join(t.PrimaryKey) + ")");
            Execute("CREATE TABLE " + t.Qualified() + " (" + Join(items) + ")");
            return;
        }
        std::set<std::string> present;
        if (Firebird()) {
            auto q = Query(
                "SELECT TRIM(RDB$FIELD_NAME) AS NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T",
                params);
            for (q->First(); !q->Eof(); q->Next())
                present.insert(UpperName(q->Fields()[0].AsString()));
            q->Close();
        } else {
            // The entry is there, since the test above has just found it.
            present = FCatalogue.Tables[Key(t.Schema, t.Name)];
        }
        // Asked at the first missing column and kept for the others, so a table that lacks nothing
        // costs no query.
        std::optional<bool> hasRows;
        for (const auto* c : t.Columns) {
            if (present.count(UpperName(c->ColumnName)))
                continue;
            if (!hasRows)
                hasRows = Exists(Firebird() ? "SELECT FIRST 1 1 FROM " + t.Qualified()
                                            : "SELECT 1 FROM " + t.Qualified() + " LIMIT 1",
                                 {});
            // One statement for each missing column. The column may be NOT NULL only when the
            // table is empty; otherwise a required column is added as nullable.
            Execute("ALTER TABLE " + t.Qualified() + " ADD " + ColumnDefinition(t, *c, !*hasRows));
        }
    }

    // The keys present in one table. For PostgreSQL they come from the reading made for all
    // tables, and a table without an entry has none; Firebird is queried here.
    std::vector<RConstraint> ReadConstraints(const RTable& t) {
        if (!Firebird()) {
            auto found = FCatalogue.Constraints.find(Key(t.Schema, t.Name));
            return found == FCatalogue.Constraints.end() ? std::vector<RConstraint>{} : found->second;
        }
        std::unique_ptr<IDBQuery> q;
        // Firebird pads its system names with blanks, so they are trimmed before being compared.
        // The ordering by name and position lets the loop below collect each key's columns in
        // sequence.
        if (Firebird())
            q = Query("SELECT TRIM(RC.RDB$CONSTRAINT_NAME) AS CNAME, TRIM(RC.RDB$CONSTRAINT_TYPE) AS CTYPE, "
                      "TRIM(S.RDB$FIELD_NAME) AS FNAME FROM RDB$RELATION_CONSTRAINTS RC "
                      "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                      "WHERE RC.RDB$RELATION_NAME = :T AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', "
                      "'UNIQUE', 'FOREIGN KEY') "
                      "ORDER BY RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_POSITION",
                      {{"T", Folded(t.Name)}});
        else
            q = Query("SELECT CAST(c.conname AS text) AS CNAME, CAST(c.contype AS text) AS CTYPE, "
                      "CAST(a.attname AS text) AS FNAME FROM pg_constraint c "
                      "JOIN pg_class t ON t.oid = c.conrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                      "CROSS JOIN LATERAL unnest(c.conkey) WITH ORDINALITY AS k(attnum, ord) "
                      "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                      "WHERE n.nspname = :S AND t.relname = :T AND c.contype IN ('p', 'u', 'f') "
                      "ORDER BY c.conname, k.ord",
                      {{"S", SchemaOf(t.Schema)}, {"T", Folded(t.Name)}});
        std::vector<RConstraint> result;
        for (q->First(); !q->Eof(); q->Next()) {
            std::string name = UpperName(q->FieldByName("CNAME").AsString());
            // The first letter of the type gives the kind: PRIMARY KEY becomes 'P', UNIQUE 'U' and
            // FOREIGN KEY 'F', the same letters PostgreSQL's contype yields in upper case.
            if (result.empty() || result.back().Name != name)
                result.push_back({name,
                                  static_cast<char>(std::toupper(static_cast<unsigned char>(
                                      q->FieldByName("CTYPE").AsString().c_str()[0]))),
                                  {}});
            result.back().Columns.push_back(UpperName(q->FieldByName("FNAME").AsString()));
        }
        q->Close();
        return result;
    }

    // Two ways of matching. Normally the name alone decides, and neither kind nor columns are
    // looked at. With FIgnoreConstraintName the name plays no part: kind and columns decide, so a
    // key that someone named differently is not added again.
    bool HasConstraint(const std::vector<RConstraint>& present, char kind, const std::string& name,
                       const std::vector<std::string>& columns) const {
        auto wanted = UpperAll(columns);
        // Both sides are sorted, as copies, so a key over (B, A) matches a wanted one over (A, B).
        std::sort(wanted.begin(), wanted.end());
        for (const auto& c : present) {
            if (!FIgnoreConstraintName) {
                if (c.Name == UpperName(name))
                    return true;
                continue;
            }
            // A primary key also stands for a unique key over the same columns.
            if (c.Kind != kind && !(kind == 'U' && c.Kind == 'P'))
                continue;
            auto have = c.Columns;
            std::sort(have.begin(), have.end());
            if (have == wanted)
                return true;
        }
        return false;
    }

    // A table created in this run has its primary key in the list already, because the list was
    // read after the tables were made.
    void AddKeys(const RTable& t, const std::vector<RConstraint>& present) {
        // A table has one primary key whatever its name, so any one present is the table's.
        bool hasPrimaryKey =
            std::any_of(present.begin(), present.end(), [](const auto& c) { return c.Kind == 'P'; });
        if (!hasPrimaryKey)
            Execute("ALTER TABLE " + t.Qualified() + " ADD CONSTRAINT " + ConstraintName("PK", t, {}) +
                    " PRIMARY KEY (" + Join(t.PrimaryKey) + ")");
        for (const auto& u : t.UniqueKeys) {
            std::string name = ConstraintName("UK", t, u);
            if (!HasConstraint(present, 'U', name, u))
                Execute("ALTER TABLE " + t.Qualified() + " ADD CONSTRAINT " + name + " UNIQUE (" + Join(u) +
                        ")");
        }
    }

    // An index whose leading columns are a detail list's join columns, unless one (any index, a key's
    // included) already leads with them.
    void AddDetailIndexes(const RTable& t) {
        std::vector<std::vector<std::string>> wanted;
        for (const auto& [table, columns] : FDetailJoins)
            if (table == t.Qualified())
                wanted.push_back(columns);
        if (wanted.empty())
            return;
        // The indexing yields an empty list for a table without indexes, so its joins count as not
        // covered.
        const auto& indexes = FCatalogue.Indexes[Key(t.Schema, t.Name)];
        for (const auto& columns : wanted) {
            const auto key = UpperAll(columns);
            // For the join column ORDER_ID an index on (ORDER_ID, POS) will do, but one on (POS,
            // ORDER_ID) will not, as it cannot be searched by its second column alone. The size is
            // compared first so that equal does not read past a shorter index.
            const bool covered = std::any_of(indexes.begin(), indexes.end(), [&](const auto& index) {
                return index.second.size() >= key.size() &&
                       std::equal(key.begin(), key.end(), index.second.begin());
            });
            if (!covered)
                Execute("CREATE INDEX " + ConstraintName("IX", t, columns) + " ON " + t.Qualified() + " (" +
                        Join(columns) + ")");
        }
    }

    // Runs after AddKeys has been through all tables. The name is made from the table and its own
    // join columns; the target does not enter into it, nor into the comparison by columns.
    void AddForeignKeys(const RTable& t, const std::vector<RConstraint>& present) {
        for (const auto& f : t.ForeignKeys) {
            std::string name = ConstraintName("FK", t, f.Columns);
            if (!HasConstraint(present, 'F', name, f.Columns))
                Execute("ALTER TABLE " + t.Qualified() + " ADD CONSTRAINT " + name + " FOREIGN KEY (" +
                        Join(f.Columns) + ") REFERENCES " + f.Target + " (" + Join(f.TargetColumns) + ")");
        }
    }
};

} // namespace

// A missing explorer is replaced by the default one, while a missing connection is an error. The
// test looks at the member, since the parameter has been moved from by then.
TDatabaseManager::TDatabaseManager(std::shared_ptr<Platform::Db::IDBConnection> connection,
                                   std::shared_ptr<TMappingExplorer> explorer)
    : FConnection(std::move(connection)),
      FExplorer(explorer ? std::move(explorer) : TMappingExplorer::Default()) {
    if (!FConnection)
        throw EOrmException("The database manager needs a connection");
}

TDatabaseManager::~TDatabaseManager() = default;

// A new updater for each call, so nothing carries over between calls except the reading held by an
// open TSchemaCatalogueScope.
std::vector<std::string> TDatabaseManager::UpdateDatabase() {
    return TUpdater(*FConnection, *FExplorer, FIgnoreConstraintName).Run();
}

// The scope open until now is remembered before this one takes its place, which lets scopes nest.
// The state starts out invalid, so the first PostgreSQL run inside the scope does the reading.
TSchemaCatalogueScope::TSchemaCatalogueScope() : FState(std::make_unique<TState>()), FOuter(GCatalogueScope) {
    GCatalogueScope = this;
}

// Puts the outer scope back, or null. This holds only if scopes end on the thread that opened them
// and in reverse order, as local variables do.
TSchemaCatalogueScope::~TSchemaCatalogueScope() {
    GCatalogueScope = FOuter;
}

} // namespace Platform::Orm
