// Mapping metadata: parsing of column types, the class registry, set-ups and explorers.
#include "Platform.Orm.Mapping.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

namespace Platform::Orm {

namespace {

std::string Upper(std::string_view text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool SameText(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// Reads "name" or "name(a)" or "name(a,b)".
bool ParseSqlType(std::string_view text, std::string& name, std::vector<int>& args) {
    std::string t;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto open = t.find('(');
    name = t.substr(0, open);
    args.clear();
    if (open == std::string::npos)
        return !name.empty();
    if (t.back() != ')')
        return false;
    std::string inner = t.substr(open + 1, t.size() - open - 2);
    std::size_t pos = 0;
    while (pos <= inner.size()) {
        auto comma = inner.find(',', pos);
        std::string part = inner.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        if (part.empty() || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        args.push_back(std::stoi(part));
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return true;
}

struct TRegistry {
    std::mutex Lock;
    std::vector<std::shared_ptr<const TClassMap>> Classes;
    std::shared_ptr<TMappingExplorer> Default;
    std::map<std::string, std::shared_ptr<TMappingExplorer>> ByModel;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

}

const char* ColumnTypeName(TColumnType type) {
    switch (type) {
    case TColumnType::Integer: return "integer";
    case TColumnType::Int64: return "bigint";
    case TColumnType::String: return "varchar";
    case TColumnType::Text: return "text";
    case TColumnType::Memo: return "memo";
    case TColumnType::Decimal: return "numeric";
    case TColumnType::Double: return "double";
    case TColumnType::Date: return "date";
    case TColumnType::DateTime: return "timestamp";
    case TColumnType::Blob: return "blob";
    case TColumnType::Boolean: return "boolean";
    }
    return "unknown";
}

std::string TClassMap::QualifiedTable() const { return Schema.empty() ? Table : Schema + "." + Table; }

const TColumnMap* TClassMap::FindColumnByMember(std::string_view memberName) const {
    for (const auto& c : Columns)
        if (SameText(c.MemberName, memberName))
            return &c;
    return nullptr;
}

const TColumnMap* TClassMap::FindColumnByName(std::string_view columnName) const {
    for (const auto& c : Columns)
        if (SameText(c.ColumnName, columnName))
            return &c;
    return nullptr;
}

const TAssociationMap* TClassMap::FindAssociation(std::string_view memberName) const {
    for (const auto& a : Associations)
        if (SameText(a.MemberName, memberName))
            return &a;
    return nullptr;
}

std::vector<const TColumnMap*> TClassMap::IdColumns() const {
    std::vector<const TColumnMap*> result;
    if (IdColumnIndexes.size() == IdMembers.size()) {
        for (auto i : IdColumnIndexes)
            result.push_back(&Columns[i]);
    } else {
        for (const auto& m : IdMembers)
            result.push_back(&Member(m));
    }
    return result;
}

const TColumnMap& TClassMap::Member(std::string_view memberName) const {
    if (const auto* c = FindColumnByMember(memberName))
        return *c;
    throw EMappingError("Member name \"" + std::string(memberName) + "\" not found in class \"" + ClassName + "\"");
}

TValue TClassMap::GetMemberValue(const void* instance, std::string_view memberName) const {
    return Member(memberName).Get(instance);
}

void TClassMap::SetMemberValue(void* instance, std::string_view memberName, const TValue& value) const {
    Member(memberName).Set(instance, value);
}

std::vector<TValue> TClassMap::GetIdValues(const void* instance) const {
    std::vector<TValue> values;
    for (const auto* c : IdColumns())
        values.push_back(c->Get(instance));
    return values;
}

void TClassMap::SetIdValues(void* instance, const std::vector<TValue>& values) const {
    auto columns = IdColumns();
    if (values.size() != columns.size())
        throw EMappingError("Class " + ClassName + " has a key of " + std::to_string(columns.size()) +
                            " members, " + std::to_string(values.size()) + " values given");
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i]->Set(instance, values[i]);
}

bool TClassMap::HasIdValue(const void* instance) const {
    for (const auto* c : IdColumns()) {
        TValue v = c->Get(instance);
        switch (v.Type()) {
        case Platform::Rtl::TVarType::Null: return false;
        case Platform::Rtl::TVarType::Integer:
        case Platform::Rtl::TVarType::Int64:
            if (v.AsInt64() == 0) return false;
            break;
        case Platform::Rtl::TVarType::String:
            if (v.AsString().empty()) return false;
            break;
        case Platform::Rtl::TVarType::DateTime:
            if (v.AsDateTime().Value() == 0.0) return false;
            break;
        default: break;
        }
    }
    return !IdMembers.empty();
}

TEntityDeclaration& TEntityDeclaration::Table(std::string name, std::string schema) {
    FMap->Table = std::move(name);
    FMap->Schema = std::move(schema);
    return *this;
}

TEntityDeclaration& TEntityDeclaration::Model(std::string name) {
    FMap->Model = std::move(name);
    return *this;
}

TEntityDeclaration& TEntityDeclaration::Id(std::vector<std::string> members) {
    FMap->IdMembers = std::move(members);
    return *this;
}

TEntityDeclaration& TEntityDeclaration::Sequence(std::string name, int increment) {
    FMap->IdKind = TIdGeneratorKind::Sequence;
    FMap->SequenceName = std::move(name);
    FMap->SequenceIncrement = increment;
    return *this;
}

TEntityDeclaration& TEntityDeclaration::IdSetByProgram() {
    FMap->IdKind = TIdGeneratorKind::None;
    return *this;
}

TEntityDeclaration& TEntityDeclaration::Generator(std::string generatorClassName) {
    FMap->IdKind = TIdGeneratorKind::Custom;
    FMap->GeneratorClassName = std::move(generatorClassName);
    return *this;
}

TEntityDeclaration& TEntityDeclaration::UniqueKey(std::vector<std::string> columns) {
    FMap->UniqueKeys.push_back(std::move(columns));
    return *this;
}

TEntityDeclaration& TEntityDeclaration::NotAudit() {
    FMap->NotAudit = true;
    return *this;
}

TEntityDeclaration& TEntityDeclaration::Association(std::string member, std::vector<std::string> joinColumns,
                                                    std::type_index target,
                                                    std::vector<std::string> referencedColumns, bool required) {
    FMap->Associations.push_back(
        {std::move(member), std::move(joinColumns), std::move(referencedColumns), target, required});
    return *this;
}

TColumnDeclaration TEntityDeclaration::AddColumn(TColumnMap column, std::string_view sqlType) {
    std::string name;
    std::vector<int> args;
    auto bad = [&] {
        return EMappingError("Column " + FMap->ClassName + "." + column.MemberName + " has an unknown type \"" +
                             std::string(sqlType) + "\"");
    };
    if (!ParseSqlType(sqlType, name, args))
        throw bad();
    struct RKind { const char* Name; TColumnType Type; std::size_t Args; };
    static const RKind kinds[] = {
        {"integer", TColumnType::Integer, 0}, {"bigint", TColumnType::Int64, 0},
        {"varchar", TColumnType::String, 1}, {"text", TColumnType::Text, 0},
        {"memo", TColumnType::Memo, 0},       {"numeric", TColumnType::Decimal, 2},
        {"double", TColumnType::Double, 0},   {"date", TColumnType::Date, 0},
        {"timestamp", TColumnType::DateTime, 0}, {"blob", TColumnType::Blob, 0},
        {"boolean", TColumnType::Boolean, 0}};
    const RKind* kind = nullptr;
    for (const auto& k : kinds)
        if (name == k.Name && args.size() == k.Args)
            kind = &k;
    if (!kind)
        throw bad();
    column.Type = kind->Type;
    if (kind->Type == TColumnType::String)
        column.Length = args[0];
    if (kind->Type == TColumnType::Decimal) {
        column.Precision = args[0];
        column.Scale = args[1];
    }
    if (FMap->FindColumnByMember(column.MemberName))
        throw EMappingError("Member " + FMap->ClassName + "." + column.MemberName + " is declared twice");
    FMap->Columns.push_back(std::move(column));
    return TColumnDeclaration(FMap->Columns.back());
}

std::shared_ptr<const TClassMap> TMappingRegistry::Add(std::shared_ptr<TClassMap> map) {
    if (map->Table.empty())
        throw EMappingError("Class " + map->ClassName + " declares no table");
    if (map->IdMembers.empty())
        throw EMappingError("Class " + map->ClassName + " declares no key");
    map->IdColumnIndexes.clear();
    for (const auto& m : map->IdMembers)
        map->IdColumnIndexes.push_back(static_cast<std::size_t>(&map->Member(m) - map->Columns.data()));
    for (const auto& a : map->Associations)
        for (const auto& c : a.JoinColumns)
            if (!map->FindColumnByName(c))
                throw EMappingError("Association " + map->ClassName + "." + a.MemberName +
                                    " joins by the undeclared column " + c);
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    for (const auto& c : r.Classes)
        if (c->Class == map->Class)
            return c;
    r.Classes.push_back(map);
    return map;
}

std::vector<std::shared_ptr<const TClassMap>> TMappingRegistry::Classes() {
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    return r.Classes;
}

std::shared_ptr<const TClassMap> TMappingRegistry::FindClass(std::type_index cls) {
    for (const auto& c : Classes())
        if (c->Class == cls)
            return c;
    return nullptr;
}

std::shared_ptr<const TClassMap> TMappingRegistry::FindClass(std::string_view className) {
    for (const auto& c : Classes())
        if (c->ClassName == className)
            return c;
    return nullptr;
}

TMappingSetup& TMappingSetup::AddModel(std::string modelName) {
    FModels.push_back(std::move(modelName));
    return *this;
}

TMappingSetup& TMappingSetup::AddClass(std::string className) {
    FClassNames.push_back(std::move(className));
    return *this;
}

std::vector<std::shared_ptr<const TClassMap>> TMappingSetup::Resolve() const {
    auto all = TMappingRegistry::Classes();
    std::set<std::type_index> wanted;
    for (const auto& name : FClassNames) {
        auto c = TMappingRegistry::FindClass(name);
        if (!c)
            throw EMappingError("Class " + name + " is not registered with the mapper");
        wanted.insert(c->Class);
    }
    for (const auto& t : FClassTypes) {
        if (!TMappingRegistry::FindClass(t))
            throw EMappingError(std::string("Class ") + t.name() + " is not registered with the mapper");
        wanted.insert(t);
    }
    std::vector<std::shared_ptr<const TClassMap>> result;
    for (const auto& c : all) {
        bool inModel = std::any_of(FModels.begin(), FModels.end(), [&](const std::string& m) {
            return c->Model == m || (m == "Default" && c->Model.empty());
        });
        if (inModel || wanted.count(c->Class))
            result.push_back(c);
    }
    return result;
}

struct TMappingEvents::TState {
    mutable std::mutex Lock;
    int NextToken = 1;
    std::vector<std::pair<int, THandler>> Handlers;
};

TMappingEvents::TMappingEvents() : FState(std::make_shared<TState>()) {}

int TMappingEvents::SubscribeSqlExecuting(THandler handler) {
    std::lock_guard lock(FState->Lock);
    int token = FState->NextToken++;
    FState->Handlers.emplace_back(token, std::move(handler));
    return token;
}

void TMappingEvents::UnsubscribeSqlExecuting(int token) {
    std::lock_guard lock(FState->Lock);
    auto& h = FState->Handlers;
    h.erase(std::remove_if(h.begin(), h.end(), [token](const auto& p) { return p.first == token; }), h.end());
}

void TMappingEvents::RaiseSqlExecuting(const RSqlExecutingArgs& args) const {
    std::vector<std::pair<int, THandler>> handlers;
    {
        std::lock_guard lock(FState->Lock);
        handlers = FState->Handlers;
    }
    for (const auto& h : handlers)
        h.second(args);
}

TMappingExplorer::TMappingExplorer(const TMappingSetup& setup) : FClasses(setup.Resolve()) {}

TMappingExplorer::TMappingExplorer(std::vector<std::shared_ptr<const TClassMap>> classes)
    : FClasses(std::move(classes)) {}

const TClassMap* TMappingExplorer::FindClassMap(std::type_index cls) const {
    for (const auto& c : FClasses)
        if (c->Class == cls)
            return c.get();
    return nullptr;
}

const TClassMap* TMappingExplorer::FindClassMap(std::string_view className) const {
    for (const auto& c : FClasses)
        if (c->ClassName == className)
            return c.get();
    return nullptr;
}

const TClassMap& TMappingExplorer::GetClassMap(std::type_index cls) const {
    if (const auto* c = FindClassMap(cls))
        return *c;
    auto registered = TMappingRegistry::FindClass(cls);
    throw EMappingError("Class " + (registered ? registered->ClassName : std::string(cls.name())) +
                        " is not mapped in this explorer");
}

std::shared_ptr<TMappingExplorer> TMappingExplorer::Get(const std::string& modelName) {
    auto& r = Registry();
    {
        std::lock_guard lock(r.Lock);
        auto it = r.ByModel.find(modelName);
        if (it != r.ByModel.end())
            return it->second;
    }
    auto explorer = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel(modelName));
    std::lock_guard lock(r.Lock);
    return r.ByModel.emplace(modelName, explorer).first->second;
}

std::shared_ptr<TMappingExplorer> TMappingExplorer::Default() {
    auto& r = Registry();
    {
        std::lock_guard lock(r.Lock);
        if (r.Default)
            return r.Default;
    }
    auto explorer = Get("Default");
    std::lock_guard lock(r.Lock);
    if (!r.Default)
        r.Default = explorer;
    return r.Default;
}

void TMappingExplorer::ReplaceDefault(std::shared_ptr<TMappingExplorer> explorer) {
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    r.Default = std::move(explorer);
}

}
