// The object manager over a Platform::Db connection, and the running of criteria.
#include "Platform.Orm.Manager.h"

#include <algorithm>
#include <map>
#include <set>
#include "Platform.Db.Query.h"

namespace Platform::Orm {

using Platform::Db::IDBConnection;
using Platform::Rtl::TVarType;

namespace {

// The key text of the identity map: the class and the key values as their column types read them, so that
// an integer key given as 5 and read back as a 64-bit 5 meet.
std::string KeyText(const TClassMap& map, const std::vector<TValue>& values) {
    std::string text = map.ClassName;
    auto columns = map.IdColumns();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TValue& v = values[i];
        text += '\x1f';
        if (v.IsNull()) {
            text += "\x01";
            continue;
        }
        switch (i < columns.size() ? columns[i]->Type : TColumnType::Text) {
        case TColumnType::Integer: case TColumnType::Int64: text += std::to_string(v.AsInt64()); break;
        case TColumnType::Date: case TColumnType::DateTime: text += std::to_string(v.AsDateTime().Value()); break;
        case TColumnType::Decimal: text += v.AsDecimal().ToString(); break;
        default: text += v.AsString(); break;
        }
    }
    return text;
}

// The value as the column's parameter carries it.
TValue ParamValue(const TColumnMap& column, const TValue& value) {
    if (value.IsNull())
        return value;
    switch (column.Type) {
    case TColumnType::Decimal:
        if (value.Type() == TVarType::Double)
            return Platform::Rtl::TDecimal::FromDouble(value.AsDouble(), column.Scale);
        return value.AsDecimal();
    case TColumnType::Int64: return value.AsInt64();
    case TColumnType::Integer: return value.AsInteger();
    default: return value;
    }
}

struct TEntry {
    TObjectRef Object;
    const TClassMap* Map = nullptr;
    std::string Key;
    std::vector<TValue> Snapshot;   // empty: every column is written at the next Flush
};

}

struct TManagerCore : std::enable_shared_from_this<TManagerCore> {
    std::shared_ptr<IDBConnection> Connection;
    std::shared_ptr<TMappingExplorer> Explorer;
    TSqlDialect Dialect = TSqlDialect::Firebird;
    bool OwnsObjects = true;
    std::vector<std::unique_ptr<TEntry>> Entries;          // in the order they became managed
    std::map<std::string, TEntry*> ByKey;
    std::map<const void*, TEntry*> ByInstance;
    std::map<std::type_index, std::pair<std::unique_ptr<TIdGeneratorContext>, std::unique_ptr<IIdGenerator>>> Generators;

    const TClassMap& MapOf(const TObjectRef& o) const {
        if (!o.Assigned())
            throw EOrmException("Entity not assigned");
        return Explorer->GetClassMap(o.Class);
    }

    TEntry* EntryOf(const TObjectRef& o) const {
        auto it = ByInstance.find(o.Instance.get());
        return it == ByInstance.end() ? nullptr : it->second;
    }

    std::vector<TValue> Values(const TClassMap& map, const void* instance) const {
        std::vector<TValue> values;
        for (const auto& c : map.Columns)
            values.push_back(c.Get(instance));
        return values;
    }

    std::unique_ptr<Platform::Db::IDBQuery> Run(const RSqlStatement& statement, bool select) {
        Explorer->Events().RaiseSqlExecuting({statement.Sql, statement.Params});
        auto query = Connection->CreateQuery();
        query->SetSQLText(statement.Sql);
        for (const auto& p : statement.Params)
            query->ParamByName(p.Name).SetValue(p.Value);
        if (select)
            query->Open();
        else
            query->ExecSQL();
        return query;
    }

    std::vector<std::vector<TValue>> Rows(const RSqlStatement& statement) {
        auto q = Run(statement, true);
        std::vector<std::vector<TValue>> rows;
        for (q->First(); !q->Eof(); q->Next()) {
            std::vector<TValue> row;
            for (int i = 0; i < q->FieldCount(); ++i)
                row.push_back(q->Fields()[i].Value());
            rows.push_back(std::move(row));
        }
        return rows;
    }

    RSqlParam Param(const TColumnMap& c, const TValue& value, std::size_t index) const {
        return {"P" + std::to_string(index), ParamValue(c, value), c.Type, c.Secret};
    }

    void Validate(const TClassMap& map, const void* instance) const {
        for (const auto& c : map.Columns) {
            if (c.MaxLength <= 0)
                continue;
            TValue v = c.Get(instance);
            if (v.Type() == TVarType::String && Platform::Rtl::Utf8Length(v.AsString()) > static_cast<std::size_t>(c.MaxLength))
                throw EEntityValidation("Value of member \"" + c.MemberName + "\" of class \"" + map.ClassName +
                                        "\" exceeds the maximum length of " + std::to_string(c.MaxLength) +
                                        " characters");
        }
    }

    // " WHERE K1 = :Pn AND ..." for the given key values, appending the parameters.
    std::string WhereKey(const TClassMap& map, const std::vector<TValue>& key, std::vector<RSqlParam>& params) const {
        std::string text;
        auto columns = map.IdColumns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            params.push_back(Param(*columns[i], key[i], params.size() + 1));
            text += (i ? " AND " : " WHERE ") + columns[i]->ColumnName + " = :" + params.back().Name;
        }
        return text;
    }

    TEntry& Attach(const TObjectRef& o, const TClassMap& map, bool withSnapshot) {
        std::string key = KeyText(map, map.GetIdValues(o.Instance.get()));
        if (ByKey.count(key))
            throw EObjectAlreadyPersistent("Another instance of class " + map.ClassName +
                                           " with the same key is already managed");
        auto entry = std::make_unique<TEntry>();
        entry->Object = o;
        entry->Map = &map;
        entry->Key = key;
        if (withSnapshot)
            entry->Snapshot = Values(map, o.Instance.get());
        TEntry* raw = entry.get();
        Entries.push_back(std::move(entry));
        ByKey[key] = raw;
        ByInstance[o.Instance.get()] = raw;
        return *raw;
    }

    void Detach(TEntry* entry) {
        ByKey.erase(entry->Key);
        ByInstance.erase(entry->Object.Instance.get());
        Entries.erase(std::find_if(Entries.begin(), Entries.end(), [&](const auto& e) { return e.get() == entry; }));
    }

    // The managed entity of a row read by a criteria or a find: the instance already held for its key, or a
    // new one filled from the row.
    TObjectRef Materialize(const TClassMap& map, const std::vector<TValue>& row) {
        std::vector<TValue> id;
        for (auto i : map.IdColumnIndexes)
            id.push_back(row[i]);
        auto it = ByKey.find(KeyText(map, id));
        if (it != ByKey.end())
            return it->second->Object;
        auto instance = map.Create();
        for (std::size_t i = 0; i < map.Columns.size(); ++i)
            map.Columns[i].Set(instance.get(), row[i]);
        return Attach({instance, map.Class}, map, true).Object;
    }

    std::vector<std::vector<TValue>> ReadRow(const TClassMap& map, const std::vector<TValue>& key) {
        TCriteria<> c(Explorer, map.Class);
        c.Add(Linq().IdEq(key));
        return Rows(c.BuildSql(Dialect));
    }

    void Insert(const TClassMap& map, const void* instance) {
        RSqlStatement s;
        std::string columns, values;
        for (const auto& c : map.Columns) {
            if (c.NoInsert)
                continue;
            s.Params.push_back(Param(c, c.Get(instance), s.Params.size() + 1));
            columns += (columns.empty() ? "" : ", ") + c.ColumnName;
            values += (values.empty() ? ":" : ", :") + s.Params.back().Name;
        }
        s.Sql = "INSERT INTO " + map.QualifiedTable() + " (" + columns + ") VALUES (" + values + ")";
        Run(s, false);
    }

    TValue GenerateKey(const TObjectRef& o, const TClassMap& map);

    // The UPDATE of the entity's changed columns; an empty text when nothing changed. Validates first.
    RSqlStatement PrepareUpdate(const TEntry& entry, const std::vector<TValue>& current) const {
        const TClassMap& map = *entry.Map;
        RSqlStatement s;
        std::string set;
        for (std::size_t i = 0; i < map.Columns.size(); ++i) {
            const auto& c = map.Columns[i];
            bool isKey = std::find(map.IdColumnIndexes.begin(), map.IdColumnIndexes.end(), i) != map.IdColumnIndexes.end();
            if (isKey || c.NoUpdate || (!entry.Snapshot.empty() && current[i] == entry.Snapshot[i]))
                continue;
            s.Params.push_back(Param(c, current[i], s.Params.size() + 1));
            set += (set.empty() ? "" : ", ") + c.ColumnName + " = :" + s.Params.back().Name;
        }
        if (set.empty())
            return s;
        Validate(map, entry.Object.Instance.get());
        std::vector<TValue> key;
        for (auto i : map.IdColumnIndexes)
            key.push_back(entry.Snapshot.empty() ? current[i] : entry.Snapshot[i]);
        s.Sql = "UPDATE " + map.QualifiedTable() + " SET " + set + WhereKey(map, key, s.Params);
        return s;
    }

    TObjectRef Copy(const TObjectRef& from, const TClassMap& map, const TObjectRef& to) const {
        for (const auto& c : map.Columns)
            c.Set(to.Instance.get(), c.Get(from.Instance.get()));
        return to;
    }

    TObjectRef MergeOrReplicate(const TObjectRef& o, bool replicate);
};

namespace {

class TPerformer : public ICommandPerformer {
public:
    explicit TPerformer(TManagerCore& core) : FCore(core) {}
    TValue SelectFirstField(const std::string& sql) override {
        auto rows = FCore.Rows({sql, {}});
        return rows.empty() || rows[0].empty() ? TValue() : rows[0][0];
    }
    void Execute(const std::string& sql) override { FCore.Run({sql, {}}, false); }
private:
    TManagerCore& FCore;
};

}

TValue TManagerCore::GenerateKey(const TObjectRef& o, const TClassMap& map) {
    TPerformer performer(*this);
    if (map.IdKind == TIdGeneratorKind::Sequence) {
        return performer.SelectFirstField(
            TIdGeneratorContext::NextSequenceValueSql(Dialect, map.SequenceName, map.SequenceIncrement));
    }
    auto it = Generators.find(map.Class);
    if (it == Generators.end()) {
        auto context = std::make_unique<TIdGeneratorContext>(map, Explorer, Dialect);
        auto generator = TIdGeneratorRegistry::Get(map.GeneratorClassName)(*context);
        it = Generators.emplace(map.Class, std::make_pair(std::move(context), std::move(generator))).first;
    }
    return it->second.second->GenerateId(o, performer);
}

TObjectRef TManagerCore::MergeOrReplicate(const TObjectRef& o, bool replicate) {
    const TClassMap& map = MapOf(o);
    if (EntryOf(o))
        return o;
    if (!map.HasIdValue(o.Instance.get())) {
        if (replicate)
            throw EOrmException("Cannot replicate an entity of class " + map.ClassName + " without a key");
        TObjectRef copy = Copy(o, map, {map.Create(), map.Class});
        auto tx = Connection->BeginTransaction();
        Validate(map, copy.Instance.get());
        if (map.IdKind != TIdGeneratorKind::None) {
            TValue id = GenerateKey(copy, map);
            if (id.IsNull())
                throw EOrmException("No key was generated for an entity of class " + map.ClassName);
            map.SetIdValues(copy.Instance.get(), {id});
        }
        Insert(map, copy.Instance.get());
        tx->Commit();
        Attach(copy, map, true);
        return copy;
    }
    auto key = map.GetIdValues(o.Instance.get());
    auto it = ByKey.find(KeyText(map, key));
    if (it != ByKey.end())
        return Copy(o, map, it->second->Object);
    auto rows = ReadRow(map, key);
    if (!rows.empty())
        return Copy(o, map, Materialize(map, rows[0]));
    if (!replicate)
        throw EObjectNotFound("Cannot merge an entity of class " + map.ClassName + ": its row was not found");
    TObjectRef copy = Copy(o, map, {map.Create(), map.Class});
    Validate(map, copy.Instance.get());
    Insert(map, copy.Instance.get());
    Attach(copy, map, true);
    return copy;
}

TObjectManager::TObjectManager(std::shared_ptr<IDBConnection> connection, std::shared_ptr<TMappingExplorer> explorer)
    : FCore(std::make_shared<TManagerCore>()) {
    if (!connection)
        throw EOrmException("An object manager needs a connection");
    FCore->Connection = std::move(connection);
    FCore->Explorer = explorer ? std::move(explorer) : TMappingExplorer::Default();
    FCore->Dialect = DialectFromName(FCore->Connection->SqlDialect());
}

TObjectManager::~TObjectManager() = default;

const std::shared_ptr<IDBConnection>& TObjectManager::Connection() const { return FCore->Connection; }
const std::shared_ptr<TMappingExplorer>& TObjectManager::Explorer() const { return FCore->Explorer; }
TSqlDialect TObjectManager::Dialect() const { return FCore->Dialect; }
bool TObjectManager::OwnsObjects() const { return FCore->OwnsObjects; }
void TObjectManager::SetOwnsObjects(bool value) { FCore->OwnsObjects = value; }

TObjectRef TObjectManager::Find(std::type_index cls, const TValue& id) {
    return Find(cls, std::vector<TValue>{id});
}

TObjectRef TObjectManager::Find(std::type_index cls, const std::vector<TValue>& id) {
    const TClassMap& map = FCore->Explorer->GetClassMap(cls);
    if (id.size() != map.IdMembers.size())
        throw EOrmException("Class " + map.ClassName + " has a key of " + std::to_string(map.IdMembers.size()) +
                            " members, " + std::to_string(id.size()) + " values given");
    if (std::any_of(id.begin(), id.end(), [](const TValue& v) { return v.IsNull(); }))
        return {};
    auto it = FCore->ByKey.find(KeyText(map, id));
    if (it != FCore->ByKey.end())
        return it->second->Object;
    auto rows = FCore->ReadRow(map, id);
    return rows.empty() ? TObjectRef{} : FCore->Materialize(map, rows[0]);
}

void TObjectManager::Save(const TObjectRef& entity) {
    auto& core = *FCore;
    const TClassMap& map = core.MapOf(entity);
    if (core.EntryOf(entity))
        throw EObjectAlreadyPersistent("The entity of class " + map.ClassName + " is already managed");
    core.Validate(map, entity.Instance.get());
    auto tx = core.Connection->BeginTransaction();
    if (map.IdKind != TIdGeneratorKind::None) {
        TValue id = core.GenerateKey(entity, map);
        if (id.IsNull())
            throw EOrmException("No key was generated for an entity of class " + map.ClassName);
        map.SetIdValues(entity.Instance.get(), {id});
    }
    if (core.ByKey.count(KeyText(map, map.GetIdValues(entity.Instance.get()))))
        throw EObjectAlreadyPersistent("Another instance of class " + map.ClassName +
                                       " with the same key is already managed");
    core.Insert(map, entity.Instance.get());
    tx->Commit();
    core.Attach(entity, map, true);
}

void TObjectManager::Update(const TObjectRef& entity) {
    const TClassMap& map = FCore->MapOf(entity);
    if (FCore->EntryOf(entity))
        return;
    if (!map.HasIdValue(entity.Instance.get()))
        throw EOrmException("Cannot update an entity of class " + map.ClassName + " without a key");
    FCore->Attach(entity, map, false);
}

TObjectRef TObjectManager::Merge(const TObjectRef& entity) { return FCore->MergeOrReplicate(entity, false); }

TObjectRef TObjectManager::Replicate(const TObjectRef& entity) {
    auto tx = FCore->Connection->BeginTransaction();
    auto result = FCore->MergeOrReplicate(entity, true);
    tx->Commit();
    return result;
}

void TObjectManager::Remove(const TObjectRef& entity) {
    auto& core = *FCore;
    const TClassMap& map = core.MapOf(entity);
    TEntry* entry = core.EntryOf(entity);
    if (!entry)
        throw EObjectNotFound("The entity of class " + map.ClassName + " is not managed by this manager");
    RSqlStatement s;
    std::vector<TValue> key = map.GetIdValues(entity.Instance.get());
    if (!entry->Snapshot.empty()) {
        key.clear();
        for (const auto* c : map.IdColumns())
            key.push_back(entry->Snapshot[static_cast<std::size_t>(c - map.Columns.data())]);
    }
    s.Sql = "DELETE FROM " + map.QualifiedTable() + core.WhereKey(map, key, s.Params);
    auto tx = core.Connection->BeginTransaction();
    core.Run(s, false);
    tx->Commit();
    core.Detach(entry);
}

void TObjectManager::Refresh(const TObjectRef& entity) {
    auto& core = *FCore;
    const TClassMap& map = core.MapOf(entity);
    TEntry* entry = core.EntryOf(entity);
    if (!entry)
        throw EObjectNotFound("The entity of class " + map.ClassName + " is not managed by this manager");
    auto rows = core.ReadRow(map, map.GetIdValues(entity.Instance.get()));
    if (rows.empty())
        throw EObjectNotFound("The row of the entity of class " + map.ClassName + " was not found");
    for (std::size_t i = 0; i < map.Columns.size(); ++i)
        map.Columns[i].Set(entity.Instance.get(), rows[0][i]);
    entry->Snapshot = core.Values(map, entity.Instance.get());
}

void TObjectManager::Evict(const TObjectRef& entity) {
    if (TEntry* entry = FCore->EntryOf(entity))
        FCore->Detach(entry);
}

void TObjectManager::Flush() {
    auto& core = *FCore;
    // Every entity is validated before the first statement, and the snapshots move only after the commit, so
    // a failed flush leaves both the rows and the pending changes as they were.
    std::vector<std::pair<TEntry*, std::vector<TValue>>> changed;
    std::vector<RSqlStatement> statements;
    for (auto& entry : core.Entries) {
        auto current = core.Values(*entry->Map, entry->Object.Instance.get());
        auto statement = core.PrepareUpdate(*entry, current);
        if (!statement.Sql.empty())
            statements.push_back(std::move(statement));
        changed.emplace_back(entry.get(), std::move(current));
    }
    if (!statements.empty()) {
        auto tx = core.Connection->BeginTransaction();
        for (const auto& statement : statements)
            core.Run(statement, false);
        tx->Commit();
    }
    for (auto& [entry, values] : changed)
        entry->Snapshot = std::move(values);
}

void TObjectManager::Clear() {
    FCore->ByKey.clear();
    FCore->ByInstance.clear();
    FCore->Entries.clear();
}

bool TObjectManager::IsAttached(const TObjectRef& entity) const { return FCore->EntryOf(entity) != nullptr; }

TCriteria<> TObjectManager::CreateCriteria(std::type_index cls) { return TCriteria<>(FCore->Explorer, cls, FCore); }

std::shared_ptr<TManagerCore> TCriteria<void>::Core() const {
    auto core = FCore.lock();
    if (!core)
        throw EOrmException("The criteria's object manager is gone");
    return core;
}

std::vector<TObjectRef> TCriteria<void>::ListObjects() const {
    if (HasProjections())
        throw EOrmException("A criteria with projections gives values, not entities");
    auto core = Core();
    const TClassMap& map = ClassMap();
    std::vector<TObjectRef> result;
    std::set<const void*> seen;
    for (const auto& row : core->Rows(BuildSql(core->Dialect))) {
        TObjectRef o = core->Materialize(map, row);
        if (seen.insert(o.Instance.get()).second)
            result.push_back(o);
    }
    return result;
}

TObjectRef TCriteria<void>::UniqueObject() const {
    auto list = ListObjects();
    if (list.size() > 1)
        throw EResultsNotUnique("Results are not unique: the criteria gives " + std::to_string(list.size()) +
                                " entities of class " + ClassMap().ClassName);
    return list.empty() ? TObjectRef{} : list[0];
}

std::vector<TCriteriaResult> TCriteria<void>::ListValues() const {
    if (!HasProjections())
        throw EOrmException("A criteria without projections gives entities, not values");
    auto core = Core();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < FProjections.size(); ++i)
        names.push_back(!FProjections[i].Alias().empty() ? FProjections[i].Alias()
                        : !FProjections[i].Path().empty() && FProjections[i].Kind() != TProjection::TKind::Sql
                            ? FProjections[i].Path()
                            : "Column" + std::to_string(i + 1));
    std::vector<TCriteriaResult> result;
    for (auto& row : core->Rows(BuildSql(core->Dialect)))
        result.emplace_back(names, std::move(row));
    return result;
}

std::shared_ptr<TCriteriaResult> TCriteria<void>::UniqueValue() const {
    auto rows = ListValues();
    if (rows.size() > 1)
        throw EResultsNotUnique("Results are not unique: the criteria gives " + std::to_string(rows.size()) + " rows");
    return rows.empty() ? nullptr : std::make_shared<TCriteriaResult>(std::move(rows[0]));
}

TCriteriaCursor<> TCriteria<void>::Open() const {
    if (HasProjections())
        throw EOrmException("A criteria with projections gives values, not entities");
    auto core = Core();
    return TCriteriaCursor<>(core, &ClassMap(), core->Rows(BuildSql(core->Dialect)));
}

TCriteriaCursor<void>::TCriteriaCursor(std::shared_ptr<TManagerCore> core, const TClassMap* map,
                                       std::vector<std::vector<TValue>> rows)
    : FCore(std::move(core)), FMap(map), FRows(std::move(rows)) {}

bool TCriteriaCursor<void>::Next() {
    if (FPos >= FRows.size()) {
        FCurrent = {};
        return false;
    }
    FCurrent = FCore->Materialize(*FMap, FRows[FPos++]);
    return true;
}

}
