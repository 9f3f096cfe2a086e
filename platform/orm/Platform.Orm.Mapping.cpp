// Mapping metadata: parsing of column types, the class registry, set-ups and explorers.
#include "Platform.Orm.Mapping.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <mutex>
#include <unordered_map>
#include <set>
#include <thread>

#include "Platform.Rtl.Text.h"

namespace Platform::Orm {

namespace {

// Turns class declarations into mapping metadata that threads can look up while they work. A
// TEntityDeclaration fills a TClassMap; TMappingRegistry::Add checks it, completes its key
// positions and ancestor chain and stores it in one process-wide registry behind a mutex. A
// TMappingSetup picks classes out of that registry, and a TMappingExplorer indexes them and
// prepares their SQL once. A parent has to be registered before its subclass is declared, and an
// explorer knows just the classes registered when it was built. Beside that, the states of
// references and detail lists break ownership cycles here, and TMappingEvents runs handlers
// outside its lock.
std::string Upper(std::string_view text) {
    return Platform::Rtl::AsciiUpperCase(text);
}

// Ignores the case of ASCII letters only. Member and column lookups go through this, so two names
// that differ only in case count as the same name there.
bool SameText(std::string_view a, std::string_view b) {
    return Upper(a) == Upper(b);
}

// Reads "name" or "name(a)" or "name(a,b)".
bool ParseSqlType(std::string_view text, std::string& name, std::vector<int>& args) {
    // White space is dropped and letters are lowered before parsing, so "Numeric( 15, 2 )" is read
    // as "numeric(15,2)" and gives the name "numeric" with the arguments 15 and 2.
    std::string t;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto open = t.find('(');
    name = t.substr(0, open);
    args.clear();
    // A type without parentheses has no arguments and is valid unless the text was blank.
    if (open == std::string::npos)
        return !name.empty();
    if (t.back() != ')')
        return false;
    // The text between the parentheses: for "varchar(60)" open is 7 and the size 11, so 2
    // characters from position 8 are taken, "60".
    std::string inner = t.substr(open + 1, t.size() - open - 2);
    std::size_t pos = 0;
    // The test is <= and not <, so that a trailing comma still gives one more, empty part, which
    // is refused. "numeric(15,)" has the inner text "15,": after the comma pos is 3, equal to the
    // size, and the part found there is empty. Empty parentheses fail the same way on the first
    // pass.
    while (pos <= inner.size()) {
        auto comma = inner.find(',', pos);
        std::string part = inner.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        if (part.empty() ||
            !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        args.push_back(std::stoi(part));
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return true;
}

// The process-wide state of the mapper; Lock guards its other members. The mutex is not recursive,
// so code that holds it must not call TMappingRegistry::Classes or FindClass, which take it
// themselves.
struct TRegistry {
    std::mutex Lock;
    std::vector<std::shared_ptr<const TClassMap>> Classes;
    // The same classes by class, for the lookups of every reference read or written.
    std::unordered_map<std::type_index, std::shared_ptr<const TClassMap>> ByClass;
    std::shared_ptr<TMappingExplorer> Default;
    std::map<std::string, std::shared_ptr<TMappingExplorer>> ByModel;
};

// The registry is built on the first call, so classes may be registered while static objects are
// still being initialised, in whatever order that happens.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

} // namespace

// Gives back the type words that AddColumn accepts, without their arguments: a String column
// answers "varchar", not its length. A new column type needs an entry both here and in AddColumn's
// table.
const char* ColumnTypeName(TColumnType type) {
    switch (type) {
    case TColumnType::Integer:
        return "integer";
    case TColumnType::Int64:
        return "bigint";
    case TColumnType::String:
        return "varchar";
    case TColumnType::Text:
        return "text";
    case TColumnType::Memo:
        return "memo";
    case TColumnType::Decimal:
        return "numeric";
    case TColumnType::Double:
        return "double";
    case TColumnType::Date:
        return "date";
    case TColumnType::DateTime:
        return "timestamp";
    case TColumnType::Blob:
        return "blob";
    case TColumnType::Boolean:
        return "boolean";
    }
    return "unknown";
}

std::string TClassMap::QualifiedTable() const {
    return Schema.empty() ? Table : Schema + "." + Table;
}

// Looks at the columns of this class alone. Of a parent's columns only the key is found, because
// SetParent copies it into the subclass. The pointer refers into Columns, so it holds only while
// no column is added.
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

const TDetailListMap* TClassMap::FindDetailList(std::string_view memberName) const {
    for (const auto& l : DetailLists)
        if (SameText(l.MemberName, memberName))
            return &l;
    return nullptr;
}

// Turns a pointer to an instance of this class into a pointer to its part of the ancestor level,
// which is what that level's column accessors expect. It climbs one UpCast at a time: with C below
// B below A, PartOf(A, c) applies C's UpCast and then B's. The steps can't be skipped, because a
// base part may lie at another address than the whole object.
void* TClassMap::PartOf(const TClassMap& level, void* instance) const {
    if (&level == this)
        return instance;
    const TClassMap* m = this;
    while (m && m->Class != level.Class) {
        if (!m->Parent)
            throw EMappingError("Class " + level.ClassName + " is not an ancestor of class " + ClassName);
        instance = m->UpCast(instance);
        m = m->Parent.get();
    }
    return instance;
}

// Collects the columns from the root class down to this one. The first level to name a column
// wins, so a key column that has the same name in parent and subclass tables appears once, with
// the root's value.
TColumnValueMap TClassMap::ColumnValues(const void* instance) const {
    TColumnValueMap values;
    for (const TClassMap* level : Chain()) {
        const void* part = PartOf(*level, instance);
        for (const auto& c : level->Columns) {
            // A lazy column not loaded yet is left out rather than reported as null, so a caller
            // has to tell a missing entry from a null value. Asking for its value here could not
            // give the stored one.
            if (c.LazyState && !c.LazyState(const_cast<void*>(part))->Loaded)
                continue;
            if (!values.Contains(c.ColumnName))
                values.Add(c.ColumnName, c.Get(part));
        }
    }
    return values;
}

std::string PlainTypeName(std::type_index type) {
    int status = 0;
    // The demangler returns a buffer from malloc, hence std::free as the deleter. When demangling
    // fails the raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // The last part of a qualified name, the template arguments of a template left alone.
    std::size_t depth = 0, start = 0;
    // Remembers the position after the last "::" that stands outside angle brackets. In
    // "Ns::TItem" the colons at 2 and 3 set start to 4, giving "TItem"; "std::vector<Ns::TItem>"
    // gives "vector<Ns::TItem>", since the inner colons are at depth 1.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>' && depth > 0)
            --depth;
        else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

// A base name comes first, with the value type's name nested in angle brackets, worked out by the
// same method. Without one, a registered class answers with its mapped name and other types with
// the plain C++ name. BaseName is read unchecked, so it must point to a string, if only an empty
// one.
std::string TMemberType::Name() const {
    if (*BaseName != '\0')
        return ValueType ? std::string(BaseName) + "<" + ValueType->Name() + ">" : std::string(BaseName);
    if (Kind == Platform::Rtl::TTypeKind::Class)
        if (const auto map = TMappingRegistry::FindClass(Type))
            return map->ClassName;
    return PlainTypeName(Type);
}

// The climb of PartOf, but starting from the object's own class and answering null instead of
// throwing when cls is neither that class nor one of its ancestors, or when the object's class is
// not registered.
void* TObjectRef::UpCastTo(std::type_index cls) const {
    auto map = TMappingRegistry::FindClass(Class);
    void* instance = Instance.get();
    for (const TClassMap* m = map.get(); m; m = m->Parent.get()) {
        if (m->Class == cls)
            return instance;
        if (!m->Parent)
            break;
        instance = m->UpCast(instance);
    }
    return nullptr;
}

namespace {

// The reference of item that list is mapped by (its reference back to the list's owner), with its state in
// item; null when there is none.
const TAssociationMap* BackReferenceOf(const TDetailListMap& list, const TObjectRef& item,
                                       TProxyState*& state) {
    state = nullptr;
    if (list.MappedBy.empty() || !item.Assigned())
        return nullptr;
    auto map = TMappingRegistry::FindClass(item.Class);
    if (!map)
        return nullptr;
    // The reference may be declared by an ancestor of the item's class, so the whole chain is
    // searched and the state is taken from the part that declares it. Associations without a State
    // accessor are metadata only and give no back reference.
    for (const TClassMap* level : map->Chain())
        if (const TAssociationMap* a = level->FindAssociation(list.MappedBy); a && a->State) {
            state = a->State(map->PartOf(*level, item.Instance.get()));
            return a;
        }
    return nullptr;
}

// The value the reference a refers to owner by: its key, or the column the reference names.
TValue JoinValueOf(const TAssociationMap& a, const TObjectRef& owner) {
    // ReferencedValue wants a place to remember the resolved column. This one lives for a single
    // call, so the column is looked up by name each time.
    std::atomic<const TColumnMap*> column{nullptr};
    return ReferencedValue(owner, a.Target,
                           a.ReferencedColumns.empty() ? std::string() : a.ReferencedColumns[0], column);
}

// Calls visit(association, reference state, owner) for each reference of item to an owner whose detail list,
// mapped by that reference, has the state list.
template <class F>
void ForEachReferenceToListOwner(const TObjectRef& item, const TDetailListState& list, F visit) {
    auto map = TMappingRegistry::FindClass(item.Class);
    if (!map)
        return;
    for (const TClassMap* level : map->Chain())
        for (const auto& a : level->Associations) {
            if (!a.State)
                continue;
            TProxyState& s = *a.State(map->PartOf(*level, item.Instance.get()));
            // A reference not loaded yet is passed over, so that adding or removing a list item
            // doesn't read its owner from the database.
            if (!s.Loaded)
                continue;
            // A copy, not a reference into the state: it keeps the owner alive while visit changes
            // how the state holds it.
            const TObjectRef owner = s.Current();
            if (!owner.Assigned())
                continue;
            auto ownerMap = TMappingRegistry::FindClass(owner.Class);
            if (!ownerMap)
                continue;
            // An item may refer to several owners, or to another owner of the same class, so the
            // match is made on the address of the list state itself and not just on the member
            // name.
            for (const TClassMap* ownerLevel : ownerMap->Chain())
                for (const auto& l : ownerLevel->DetailLists)
                    if (l.MappedBy == a.MemberName &&
                        l.State(ownerMap->PartOf(*ownerLevel, owner.Instance.get())) == &list)
                        visit(a, s, owner);
        }
}

} // namespace

// Gives the reference its object and then looks for a cycle. An owner holds its list items
// strongly, so an item that held its owner strongly as well would keep both alive for ever; when
// the owner's loaded list already contains this item, the reference becomes weak. Add covers the
// opposite order, where the owner is set first and the item is added afterwards.
void TProxyState::Set(TObjectRef object) {
    Hold(std::move(object));
    Loaded = true;
    // Null is a proper value: the reference counts as loaded and there is no owner to look
    // through.
    if (!Object.Assigned())
        return;
    auto map = TMappingRegistry::FindClass(Object.Class);
    if (!map)
        return;
    // An owner whose list holds the entity of this reference: the newest items are looked at first, since an
    // item is mostly added to the list just before or after it is given its owner.
    for (const TClassMap* level : map->Chain())
        for (const auto& l : level->DetailLists) {
            // A list joined by a column has no member in the item that refers back, so it can't
            // form this cycle.
            if (l.MappedBy.empty())
                continue;
            const TDetailListState& list = *l.State(map->PartOf(*level, Object.Instance.get()));
            // Setting a reference must not read the owner's list from the database, so an unloaded
            // list is skipped.
            if (!list.Loaded)
                continue;
            for (auto it = list.Items.rbegin(); it != list.Items.rend(); ++it) {
                TProxyState* back = nullptr;
                const TAssociationMap* a = BackReferenceOf(l, *it, back);
                // The address of the state tells whether this very reference belongs to the item
                // found; another item of the list has its own state.
                if (a && back == this) {
                    // The join value is read from the owner before the strong hold on it is given
                    // up, and handed over with the switch.
                    HoldWeakly(JoinValueOf(*a, Object));
                    return;
                }
            }
        }
}

// The list is loaded before the item is appended, so a new item comes after the stored ones. Load
// is called before the null check, so adding null still goes through it. Duplicates are not
// filtered out: the same instance added twice stands in the list twice.
void TDetailListState::Add(TObjectRef item) {
    Load();
    if (!item.Assigned())
        return;
    Items.push_back(item);
    ForEachReferenceToListOwner(item, *this,
                                [](const TAssociationMap& a, TProxyState& s, const TObjectRef& owner) {
                                    // A reference that is weak already, for example because the
                                    // item is being added a second time, keeps the join value it
                                    // has.
                                    if (!s.HeldWeakly())
                                        s.HoldWeakly(JoinValueOf(a, owner));
                                });
}

namespace {

// Compares addresses, not keys: two objects loaded for the same row count as different items.
bool HoldsInstance(const std::vector<TObjectRef>& items, const void* instance) {
    return std::any_of(items.begin(), items.end(),
                       [&](const TObjectRef& i) { return i.Instance.get() == instance; });
}

} // namespace

// An item taken out holds its owner strongly again only once the owner holds it no more: an item the database
// still has for the owner stays in the baseline until the owner is saved (the manager's save makes it strong
// then), and a strong reference back from it would keep both alive for ever.
bool TDetailListState::Remove(const void* instance) {
    // Takes out the first entry with this address and answers whether there was one. The list is
    // loaded first, so an item that is only in the database so far can be found too.
    Load();
    for (auto it = Items.begin(); it != Items.end(); ++it)
        if (it->Instance.get() == instance) {
            // Moved out before the erase, because the list may hold the last strong reference to
            // the item and its references are still visited below.
            TObjectRef item = std::move(*it);
            Items.erase(it);
            // Items is asked again after the erase because the same instance may have been added
            // twice; while one entry is left, the owner still holds it and the reference back has
            // to stay weak.
            if (!HoldsInstance(Items, instance) && !HoldsInstance(Baseline, instance))
                ForEachReferenceToListOwner(
                    item, *this,
                    [](const TAssociationMap&, TProxyState& s, const TObjectRef&) { s.HoldStrongly(); });
            return true;
        }
    return false;
}

void TDetailListState::Clear() {
    Load();
    // The list is emptied before the items are visited. Afterwards only the baseline can still
    // hold them, which is why Items is not checked here as it is in Remove.
    std::vector<TObjectRef> items = std::move(Items);
    Items.clear();
    for (const auto& item : items)
        if (!HoldsInstance(Baseline, item.Instance.get()))
            ForEachReferenceToListOwner(
                item, *this,
                [](const TAssociationMap&, TProxyState& s, const TObjectRef&) { s.HoldStrongly(); });
}

// Reads from object the value by which a reference to target points at it: the named column, or
// the first key column when no name is given. The column found is kept in resolved, so one slot
// must always be used with the same target and column name.
TValue ReferencedValue(const TObjectRef& object, std::type_index target, const std::string& referencedColumn,
                       std::atomic<const TColumnMap*>& resolved) {
    // Threads may get here together and each look the column up. They find the same pointer, so it
    // doesn't matter whose store comes last; release and acquire make the column visible along
    // with its address.
    const TColumnMap* column = resolved.load(std::memory_order_acquire);
    if (!column) {
        auto map = TMappingRegistry::FindClass(target);
        if (!map)
            throw EMappingError(std::string("Class ") + target.name() + " is not registered with the mapper");
        // The name is searched in the target class alone, not in its ancestors.
        column = referencedColumn.empty() ? map->IdColumns().at(0) : map->FindColumnByName(referencedColumn);
        if (!column)
            throw EMappingError("Column " + referencedColumn + " not found in class " + map->ClassName);
        // The bare pointer outlives the local map because the registry holds on to the registered
        // class map.
        resolved.store(column, std::memory_order_release);
    }
    // An object of exactly the target class needs no registry lookup. An object of a subclass is
    // cast up first, because the column's accessor expects the target's part.
    void* part = object.Class == target ? object.Instance.get() : object.UpCastTo(target);
    if (!part) {
        auto map = TMappingRegistry::FindClass(target);
        throw EMappingError("A reference to class " + (map ? map->ClassName : std::string(target.name())) +
                            " holds an object of another class");
    }
    return column->Get(part);
}

// The key columns in the order of IdMembers. The positions exist only once Add has run; until then
// their count differs from that of the members and the columns are found by name, which throws for
// a key member without a column.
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
    throw EMappingError("Member name \"" + std::string(memberName) + "\" not found in class \"" + ClassName +
                        "\"");
}

// The instance must point to this class's own part; for a member of an ancestor, use the
// ancestor's map with the pointer from PartOf.
TValue TClassMap::GetMemberValue(const void* instance, std::string_view memberName) const {
    return Member(memberName).Get(instance);
}

void TClassMap::SetMemberValue(void* instance, std::string_view memberName, const TValue& value) const {
    Member(memberName).Set(instance, value);
}

// The i-th key column; the key columns are found by position where registration found them all.
const TColumnMap& TClassMap::IdColumn(std::size_t i) const {
    return IdColumnIndexes.size() == IdMembers.size() ? Columns[IdColumnIndexes[i]] : Member(IdMembers[i]);
}

// The values come in the order of IdMembers, the same order SetIdValues takes and the numbered
// parameters of KeyCondition follow.
std::vector<TValue> TClassMap::GetIdValues(const void* instance) const {
    std::vector<TValue> values;
    values.reserve(IdMembers.size());
    for (std::size_t i = 0; i < IdMembers.size(); ++i)
        values.push_back(IdColumn(i).Get(instance));
    return values;
}

void TClassMap::SetIdValues(void* instance, const std::vector<TValue>& values) const {
    // The count is checked before the first value is set, so a key of the wrong length leaves the
    // instance as it was.
    if (values.size() != IdMembers.size())
        throw EMappingError("Class " + ClassName + " has a key of " + std::to_string(IdMembers.size()) +
                            " members, " + std::to_string(values.size()) + " values given");
    for (std::size_t i = 0; i < values.size(); ++i)
        IdColumn(i).Set(instance, values[i]);
}

// Tells whether the key is complete: one unset part is enough for false. Null, integer 0, an empty
// string and a date-time of 0 count as unset, so a key (5, 0) is incomplete while (5, "A") is
// complete. Values of other types count as set unless they are null.
bool TClassMap::HasIdValue(const void* instance) const {
    for (std::size_t i = 0; i < IdMembers.size(); ++i) {
        TValue v = IdColumn(i).Get(instance);
        switch (v.Type()) {
        case Platform::Rtl::TVarType::Null:
            return false;
        case Platform::Rtl::TVarType::Integer:
        case Platform::Rtl::TVarType::Int64:
            if (v.AsInt64() == 0)
                return false;
            break;
        case Platform::Rtl::TVarType::String:
            if (std::get<std::string>(v.Data()).empty())
                return false;
            break;
        case Platform::Rtl::TVarType::DateTime:
            if (v.AsDateTime().Value() == 0.0)
                return false;
            break;
        default:
            break;
        }
    }
    // Without key members the loop checks nothing, and the answer has to be false.
    return !IdMembers.empty();
}

TEntityDeclaration& TEntityDeclaration::Table(std::string name, std::string schema) {
    FMap->Table = std::move(name);
    FMap->Schema = std::move(schema);
    return *this;
}

// Naming a model twice changes nothing. The first name also becomes the class's Model; later ones
// are only added to the list.
TEntityDeclaration& TEntityDeclaration::Model(std::string name) {
    if (std::find(FMap->Models.begin(), FMap->Models.end(), name) != FMap->Models.end())
        return *this;
    if (FMap->Models.empty())
        FMap->Model = name;
    FMap->Models.push_back(std::move(name));
    return *this;
}

// Replaces the earlier key members. Whether they are declared columns is checked at registration,
// so Id may be called before the columns are added.
TEntityDeclaration& TEntityDeclaration::Id(std::vector<std::string> members) {
    FMap->IdMembers = std::move(members);
    return *this;
}

// Sequence, IdSetByProgram and Generator set the same IdKind, so the last one called decides how
// keys are made.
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

// Records the association without a State accessor, so the code that handles loaded references and
// ownership passes over it. Its join columns are checked at registration, not here, and may be
// declared later.
TEntityDeclaration& TEntityDeclaration::Association(std::string member, std::vector<std::string> joinColumns,
                                                    std::type_index target,
                                                    std::vector<std::string> referencedColumns,
                                                    bool required) {
    TAssociationMap a;
    a.MemberName = std::move(member);
    a.JoinColumns = std::move(joinColumns);
    a.ReferencedColumns = std::move(referencedColumns);
    a.Target = target;
    a.Required = required;
    FMap->Associations.push_back(std::move(a));
    return *this;
}

// Adds the join column and the association together. AddColumn goes first because it may still
// refuse the type or a repeated member, and then no association is left behind without its column.
TReferenceDeclaration TEntityDeclaration::AddReference(TColumnMap column, std::string_view sqlType,
                                                       TAssociationMap association) {
    if (FMap->FindAssociation(association.MemberName) || FMap->FindDetailList(association.MemberName))
        throw EMappingError("Member " + FMap->ClassName + "." + association.MemberName +
                            " is declared twice");
    AddColumn(std::move(column), sqlType);
    FMap->Associations.push_back(std::move(association));
    return TReferenceDeclaration(FMap->Columns.back(), FMap->Associations.back());
}

TDetailListDeclaration TEntityDeclaration::AddDetailList(TDetailListMap list) {
    if (FMap->FindAssociation(list.MemberName) || FMap->FindDetailList(list.MemberName))
        throw EMappingError("Member " + FMap->ClassName + "." + list.MemberName + " is declared twice");
    FMap->DetailLists.push_back(std::move(list));
    return TDetailListDeclaration(FMap->DetailLists.back());
}

// Makes this class a subclass with a table of its own, joined to the parent's table by
// primaryJoinColumns. The parent has to be registered already, since its key columns and generator
// settings are copied at this point.
void TEntityDeclaration::SetParent(std::type_index parentClass, std::vector<std::string> primaryJoinColumns,
                                   std::function<void*(void*)> upCast) {
    auto parent = TMappingRegistry::FindClass(parentClass);
    if (!parent)
        throw EMappingError("The parent of class " + FMap->ClassName + " is not registered before it");
    // The join columns are paired with the parent's key columns by position, so the counts must
    // agree.
    auto keys = parent->IdColumns();
    if (keys.size() != primaryJoinColumns.size())
        throw EMappingError("Class " + FMap->ClassName + " joins its parent by " +
                            std::to_string(primaryJoinColumns.size()) + " columns, the parent's key has " +
                            std::to_string(keys.size()));
    FMap->Parent = parent;
    FMap->PrimaryJoinColumns = primaryJoinColumns;
    FMap->UpCast = upCast;
    // The subclass shares the parent's key and the way it is made; an Id, Sequence or Generator
    // call made before this one is overwritten.
    FMap->IdMembers = parent->IdMembers;
    FMap->IdKind = parent->IdKind;
    FMap->SequenceName = parent->SequenceName;
    FMap->SequenceIncrement = parent->SequenceIncrement;
    FMap->GeneratorClassName = parent->GeneratorClassName;
    // Models named before this call stand instead of the parent's, while those named after it are
    // added to the parent's.
    if (FMap->Models.empty()) {
        FMap->Model = parent->Model;
        FMap->Models = parent->Models;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The key of this table is the parent's key member, reached through the parent part of the instance.
        TColumnMap c = *keys[i];
        c.ColumnName = primaryJoinColumns[i];
        // Both functions share one copy of the parent's column, so they don't depend on a pointer
        // into the parent's column list.
        auto key = std::make_shared<const TColumnMap>(*keys[i]);
        // The copied Access was made for the parent's part and doesn't fit a pointer to the
        // subclass, so it is cleared and the two functions below take over; they cast up first.
        // With three levels the calls nest: the lowest class casts to its parent, whose own key
        // column casts on to the root.
        c.Access = {};
        c.GetFunction = [key, upCast](const void* o) { return key->Get(upCast(const_cast<void*>(o))); };
        c.SetFunction = [key, upCast](void* o, const TValue& v) { key->Set(upCast(o), v); };
        if (FMap->FindColumnByMember(c.MemberName))
            throw EMappingError("Member " + FMap->ClassName + "." + c.MemberName + " is declared twice");
        FMap->Columns.push_back(std::move(c));
    }
}

// Parses the declared type, checks it and appends the column. The length, precision and scale are
// taken from the type text: "varchar(60)" sets Length to 60, "numeric(15,2)" sets Precision 15 and
// Scale 2.
TColumnDeclaration TEntityDeclaration::AddColumn(TColumnMap column, std::string_view sqlType) {
    std::string name;
    std::vector<int> args;
    // Reads column.MemberName when it is called, so it may be used only before column is moved
    // into the list.
    auto bad = [&] {
        return EMappingError("Column " + FMap->ClassName + "." + column.MemberName +
                             " has an unknown type \"" + std::string(sqlType) + "\"");
    };
    if (!ParseSqlType(sqlType, name, args))
        throw bad();
    struct RKind {
        const char* Name;
        TColumnType Type;
        std::size_t Args;
    };
    static const RKind kinds[] = {
        {"integer", TColumnType::Integer, 0},    {"bigint", TColumnType::Int64, 0},
        {"varchar", TColumnType::String, 1},     {"text", TColumnType::Text, 0},
        {"memo", TColumnType::Memo, 0},          {"numeric", TColumnType::Decimal, 2},
        {"double", TColumnType::Double, 0},      {"date", TColumnType::Date, 0},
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

// Checks a finished declaration and publishes it. The checks run before the lock and before the
// registry changes, so a faulty declaration throws and leaves the registry untouched.
std::shared_ptr<const TClassMap> TMappingRegistry::Add(std::shared_ptr<TClassMap> map) {
    if (map->Table.empty())
        throw EMappingError("Class " + map->ClassName + " declares no table");
    if (map->IdMembers.empty())
        throw EMappingError("Class " + map->ClassName + " declares no key");
    map->IdColumnIndexes.clear();
    // Member throws for a key member that is not a declared column. The distance from the start of
    // the array is its position, for example 2 for the third column; a position stays right even
    // if the columns are stored elsewhere.
    for (const auto& m : map->IdMembers)
        map->IdColumnIndexes.push_back(static_cast<std::size_t>(&map->Member(m) - map->Columns.data()));
    for (const auto& a : map->Associations)
        for (const auto& c : a.JoinColumns)
            if (!map->FindColumnByName(c))
                throw EMappingError("Association " + map->ClassName + "." + a.MemberName +
                                    " joins by the undeclared column " + c);
    for (const auto& l : map->DetailLists)
        if (l.MappedBy.empty() == l.ForeignJoinColumn.empty())
            throw EMappingError("Detail list " + map->ClassName + "." + l.MemberName +
                                " needs either the member that refers back to the owner or a join column");
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    auto [at, added] = r.ByClass.emplace(map->Class, map);
    // When the class is registered already, the first map is kept and returned and the new one is
    // dropped. Callers should go on with the returned map, since a dropped one never gets its
    // chain.
    if (!added)
        return at->second;
    // Putting each level at the front gives the chain root first: for C below B below A it is A,
    // B, C. It is filled under the lock, so no other thread can find the map before its chain is
    // complete.
    for (const TClassMap* m = map.get(); m; m = m->Parent.get())
        map->FChain.insert(map->FChain.begin(), m);
    r.Classes.push_back(map);
    return map;
}

// Returns a copy, so callers can walk it without the lock. The order is that of registration,
// which puts a parent before its subclasses.
std::vector<std::shared_ptr<const TClassMap>> TMappingRegistry::Classes() {
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    return r.Classes;
}

std::shared_ptr<const TClassMap> TMappingRegistry::FindClass(std::type_index cls) {
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    auto at = r.ByClass.find(cls);
    return at == r.ByClass.end() ? nullptr : at->second;
}

// Unlike member and column names, class names are compared with their case. If two classes have
// the same name, the one registered first is found.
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

// Gathers the classes named by model, by name or by type, a class once even if several of these
// reach it, in registration order. An unregistered name or type throws, while a model that no
// class belongs to just adds nothing.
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
            return std::find(c->Models.begin(), c->Models.end(), m) != c->Models.end() ||
                   (m == "Default" && c->Models.empty());
        });
        if (inModel || wanted.count(c->Class))
            result.push_back(c);
    }
    return result;
}

namespace {

// One subscription: the handler, whether it still runs, and the threads running it now.
template <class H> struct TSubscription {
    int Token = 0;
    H Handler;
    bool Active = true;
    // A thread stands here once for each run, so twice when its handler raises the same event
    // again from within.
    std::vector<std::thread::id> Running;
};

template <class H> using TSubscriptions = std::vector<std::shared_ptr<TSubscription<H>>>;

} // namespace

struct TMappingEvents::TState {
    std::mutex Lock;
    std::condition_variable Finished;
    // One numbering serves the six lists, so a token belongs to a single subscription and can be
    // searched for in several lists. It starts at 1, so 0 is never given out.
    int NextToken = 1;
    TSubscriptions<THandler> Handlers;
    TSubscriptions<TEntityHandler> Inserted, Deleted;
    TSubscriptions<TUpdatedHandler> Updated;
    TSubscriptions<TCollectionHandler> Added, Removed;
    // The number of subscriptions of each event, kept under Lock as the lists change, so that raising an
    // event nobody subscribes to (the common case) takes no lock.
    std::atomic<std::size_t> SqlCount{0}, InsertedCount{0}, DeletedCount{0}, UpdatedCount{0}, AddedCount{0},
        RemovedCount{0};
    // Has to be called under Lock after a list has changed; with a count left at 0, the new
    // handler would never be run.
    void Recount() {
        SqlCount.store(Handlers.size(), std::memory_order_release);
        InsertedCount.store(Inserted.size(), std::memory_order_release);
        DeletedCount.store(Deleted.size(), std::memory_order_release);
        UpdatedCount.store(Updated.size(), std::memory_order_release);
        AddedCount.store(Added.size(), std::memory_order_release);
        RemovedCount.store(Removed.size(), std::memory_order_release);
    }
};

namespace {

// New handlers go to the end, and handlers run in the order they subscribed.
template <class H> int AddHandler(TMappingEvents::TState& state, TSubscriptions<H>& list, H handler) {
    std::lock_guard lock(state.Lock);
    auto s = std::make_shared<TSubscription<H>>();
    s->Token = state.NextToken++;
    s->Handler = std::move(handler);
    list.push_back(s);
    state.Recount();
    return s->Token;
}

// Takes the token's subscription out of the list; true when it was there. The caller waits for its runs.
template <class H>
bool DropHandler(TSubscriptions<H>& list, int token, std::vector<std::shared_ptr<void>>& dropped,
                 std::vector<const std::vector<std::thread::id>*>& running) {
    auto it = std::find_if(list.begin(), list.end(), [token](const auto& s) { return s->Token == token; });
    if (it == list.end())
        return false;
    (*it)->Active = false;
    // This pointer stays valid after the erase only because the subscription is kept in dropped on
    // the next line.
    running.push_back(&(*it)->Running);
    dropped.push_back(*it);
    list.erase(it);
    return true;
}

// Ends the subscription of the token and waits until no other thread runs its handler any more, so that
// whatever the handler refers to may go as soon as this returns. A handler that ends its own subscription
// does not wait for itself.
template <class... L> void EndSubscription(TMappingEvents::TState& state, int token, L&... lists) {
    std::unique_lock lock(state.Lock);
    // The lists have different handler types, so the subscriptions are kept as pointers to void.
    // Being declared after lock, this is destroyed before it, which is why the lock has to be
    // released by hand at the end.
    std::vector<std::shared_ptr<void>> dropped;
    std::vector<const std::vector<std::thread::id>*> running;
    (DropHandler(lists, token, dropped, running), ...);
    state.Recount();
    const auto self = std::this_thread::get_id();
    // The wait gives up the lock, so that the running handlers can finish and remove their thread
    // ids. A token that was not found leaves running empty and the wait ends at once. The caller
    // must not hold a lock that such a handler needs, or the wait can't end.
    state.Finished.wait(lock, [&] {
        for (const auto* threads : running)
            for (const auto& id : *threads)
                if (id != self)
                    return false;
        return true;
    });
    lock.unlock(); // the handlers go outside the lock: what they hold may end subscriptions of its own
}

// Handlers run outside the lock, so that one may subscribe, unsubscribe or raise another event while an event
// runs; a handler unsubscribed meanwhile is not started any more.
template <class H, class A>
void RunHandlers(TMappingEvents::TState& state, const TSubscriptions<H>& list,
                 const std::atomic<std::size_t>& count, const A& args) {
    if (count.load(std::memory_order_acquire) == 0)
        return;
    // Works on a copy, so the list may change while handlers run. A handler subscribed during the
    // event is first called for the next one.
    TSubscriptions<H> copy;
    {
        std::lock_guard lock(state.Lock);
        copy = list;
    }
    const auto self = std::this_thread::get_id();
    for (const auto& s : copy) {
        {
            std::lock_guard lock(state.Lock);
            // Checking Active and entering the thread in Running happen under one lock. So
            // EndSubscription either sees this run and waits for it, or this loop sees the
            // subscription ended and skips it; there is no gap between the two.
            if (!s->Active)
                continue;
            s->Running.push_back(self);
        }
        // Leaving is done in a destructor so that a handler that throws is signed off too;
        // otherwise Unsubscribe would wait for it for ever. The error goes on to whoever raised
        // the event, and the handlers after it are not called.
        struct TLeave {
            TMappingEvents::TState& State;
            TSubscription<H>& Subscription;
            std::thread::id Self;
            ~TLeave() {
                {
                    std::lock_guard lock(State.Lock);
                    auto& r = Subscription.Running;
                    // Removes one entry only, so an outer run of the same handler on this thread
                    // still counts as running.
                    r.erase(std::find(r.begin(), r.end(), Self));
                }
                // Wakes all waiters, because several threads may be waiting for different
                // subscriptions; each checks its own.
                State.Finished.notify_all();
            }
        } leave{state, *s, self};
        s->Handler(args);
    }
}

} // namespace

int TMappingEvents::SubscribeInserted(TEntityHandler h) {
    return AddHandler(*FState, FState->Inserted, std::move(h));
}
int TMappingEvents::SubscribeUpdated(TUpdatedHandler h) {
    return AddHandler(*FState, FState->Updated, std::move(h));
}
int TMappingEvents::SubscribeDeleted(TEntityHandler h) {
    return AddHandler(*FState, FState->Deleted, std::move(h));
}
int TMappingEvents::SubscribeCollectionItemAdded(TCollectionHandler h) {
    return AddHandler(*FState, FState->Added, std::move(h));
}
int TMappingEvents::SubscribeCollectionItemRemoved(TCollectionHandler h) {
    return AddHandler(*FState, FState->Removed, std::move(h));
}

// Covers the entity and collection events. The tokens of SubscribeSqlExecuting are not looked for
// here and need UnsubscribeSqlExecuting.
void TMappingEvents::Unsubscribe(int token) {
    auto& s = *FState;
    EndSubscription(s, token, s.Inserted, s.Updated, s.Deleted, s.Added, s.Removed);
}

void TMappingEvents::RaiseInserted(const REntityEventArgs& a) const {
    RunHandlers(*FState, FState->Inserted, FState->InsertedCount, a);
}
void TMappingEvents::RaiseUpdated(const RUpdatedArgs& a) const {
    RunHandlers(*FState, FState->Updated, FState->UpdatedCount, a);
}
void TMappingEvents::RaiseDeleted(const REntityEventArgs& a) const {
    RunHandlers(*FState, FState->Deleted, FState->DeletedCount, a);
}
void TMappingEvents::RaiseCollectionItemAdded(const RCollectionItemArgs& a) const {
    RunHandlers(*FState, FState->Added, FState->AddedCount, a);
}
void TMappingEvents::RaiseCollectionItemRemoved(const RCollectionItemArgs& a) const {
    RunHandlers(*FState, FState->Removed, FState->RemovedCount, a);
}

TMappingEvents::TMappingEvents() : FState(std::make_shared<TState>()) {}

int TMappingEvents::SubscribeSqlExecuting(THandler handler) {
    return AddHandler(*FState, FState->Handlers, std::move(handler));
}

void TMappingEvents::UnsubscribeSqlExecuting(int token) {
    EndSubscription(*FState, token, FState->Handlers);
}

void TMappingEvents::RaiseSqlExecuting(const RSqlExecutingArgs& args) const {
    RunHandlers(*FState, FState->Handlers, FState->SqlCount, args);
}

namespace {
// The answer holds only for the moment it is read: another thread may subscribe or unsubscribe
// right after.
bool Any(const std::atomic<std::size_t>& count) {
    return count.load(std::memory_order_acquire) != 0;
}
} // namespace

bool TMappingEvents::HasSqlExecutingHandlers() const {
    return Any(FState->SqlCount);
}

bool TMappingEvents::HasInsertedHandlers() const {
    return Any(FState->InsertedCount);
}

bool TMappingEvents::HasUpdatedHandlers() const {
    return Any(FState->UpdatedCount);
}

bool TMappingEvents::HasCollectionItemAddedHandlers() const {
    return Any(FState->AddedCount);
}

bool TMappingEvents::HasHandlers() const {
    const auto& s = *FState;
    return Any(s.SqlCount) || Any(s.InsertedCount) || Any(s.UpdatedCount) || Any(s.DeletedCount) ||
           Any(s.AddedCount) || Any(s.RemovedCount);
}

// The classes are resolved once, here; a class registered later doesn't appear in this explorer.
TMappingExplorer::TMappingExplorer(const TMappingSetup& setup) : FClasses(setup.Resolve()) {
    Index();
}

TMappingExplorer::TMappingExplorer(std::vector<std::shared_ptr<const TClassMap>> classes)
    : FClasses(std::move(classes)) {
    Index();
}

namespace {

// " WHERE K1 = :P1 AND ..." over the level's key columns.
std::string KeyCondition(const TClassMap& level) {
    // A single key ID gives " WHERE ID = :P1", a key of A and B gives " WHERE A = :P1 AND B =
    // :P2". The parameters count from 1 in key order, so the values of GetIdValues can be bound as
    // they come.
    std::string text;
    const auto columns = level.IdColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        text += (i ? " AND " : " WHERE ") + columns[i]->ColumnName + " = :P" + std::to_string(i + 1);
    return text;
}

// Prepares the statements for one level's own table; an entity with ancestors needs those of each
// level in its chain. Lazy columns are left out of the select list but not out of the insert.
RClassStatements StatementsOf(const TClassMap& level) {
    RClassStatements s;
    for (const auto& c : level.Columns)
        if (!c.LazyState)
            s.SelectList += (s.SelectList.empty() ? "" : ", ") + c.ColumnName;
    const std::string table = level.QualifiedTable();
    const std::string key = KeyCondition(level);
    s.SelectByKey = "SELECT " + s.SelectList + " FROM " + table + key;
    s.Delete = "DELETE FROM " + table + key;
    std::string columns, values;
    for (std::size_t i = 0; i < level.Columns.size(); ++i) {
        const auto& c = level.Columns[i];
        if (c.NoInsert)
            continue;
        // The position is stored first, so that the size of the list is the number of the
        // parameter. With columns A, B and C, where B is NoInsert, the text is "(A, C) VALUES
        // (:P1, :P2)" and InsertColumns holds 0 and 2, which tells which column each parameter
        // belongs to.
        s.InsertColumns.push_back(i);
        columns += (columns.empty() ? "" : ", ") + c.ColumnName;
        values += (values.empty() ? ":P" : ", :P") + std::to_string(s.InsertColumns.size());
    }
    s.Insert = "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")";
    return s;
}

} // namespace

// Fills the lookups from FClasses, whose shared pointers keep the bare pointers stored here valid.
// It is run by the constructors.
void TMappingExplorer::Index() {
    for (const auto& c : FClasses) {
        FByClass.emplace(c->Class, c.get());
        if (c->Parent)
            FSubclasses[c->Parent->Class].push_back(c.get());
        // Ancestors get their statements even when they are not among the explorer's own classes,
        // because part of a subclass's row is in their tables. An ancestor shared by several
        // classes is prepared once.
        for (const TClassMap* level : c->Chain())
            if (!FStatements.count(level))
                FStatements.emplace(level, StatementsOf(*level));
    }
    // A second pass, since whether a class has subclasses is known only after the first loop has
    // seen every class.
    for (auto& [map, statements] : FStatements) {
        statements.SingleTable = !map->Parent && !HasSubclasses(map->Class);
        statements.HasLazyColumns =
            std::any_of(map->Columns.begin(), map->Columns.end(),
                        [](const TColumnMap& c) { return static_cast<bool>(c.LazyState); });
        // HasLazyColumns speaks of this level only, while HasLoaders is also true when an ancestor
        // has a reference, a detail list or a lazy column. The climb stops at the first one found.
        for (const TClassMap* m = map; m && !statements.HasLoaders; m = m->Parent.get())
            statements.HasLoaders =
                !m->Associations.empty() || !m->DetailLists.empty() ||
                std::any_of(m->Columns.begin(), m->Columns.end(),
                            [](const TColumnMap& c) { return static_cast<bool>(c.LazyState); });
    }
}

// Null also for a class that is registered but was not picked for this explorer.
const TClassMap* TMappingExplorer::FindClassMap(std::type_index cls) const {
    auto it = FByClass.find(cls);
    return it == FByClass.end() ? nullptr : it->second;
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
    // The registry is asked only to put the mapped name in the message when the class is known but
    // lies outside this explorer.
    auto registered = TMappingRegistry::FindClass(cls);
    throw EMappingError("Class " + (registered ? registered->ClassName : std::string(cls.name())) +
                        " is not mapped in this explorer");
}

TColumnValueMap TMappingExplorer::GetColumnValues(const TObjectRef& entity) const {
    if (!entity.Assigned())
        throw EOrmException("Entity not assigned");
    return GetClassMap(entity.Class).ColumnValues(entity.Instance.get());
}

// Includes the associations of the ancestors, root first. The pointers lead into the class maps
// and are valid as long as those are.
std::vector<const TAssociationMap*> TMappingExplorer::GetAssociations(std::type_index cls) const {
    std::vector<const TAssociationMap*> result;
    for (const TClassMap* level : GetClassMap(cls).Chain())
        for (const auto& a : level->Associations)
            result.push_back(&a);
    return result;
}

std::vector<const TDetailListMap*> TMappingExplorer::GetDetailLists(std::type_index cls) const {
    std::vector<const TDetailListMap*> result;
    for (const TClassMap* level : GetClassMap(cls).Chain())
        for (const auto& l : level->DetailLists)
            result.push_back(&l);
    return result;
}

// Gives the direct subclasses within this explorer only; deeper ones have to be reached by asking
// again for each result.
std::vector<const TClassMap*> TMappingExplorer::Subclasses(std::type_index cls) const {
    auto it = FSubclasses.find(cls);
    return it == FSubclasses.end() ? std::vector<const TClassMap*>{} : it->second;
}

std::shared_ptr<TMappingExplorer> TMappingExplorer::Get(const std::string& modelName) {
    auto& r = Registry();
    {
        std::lock_guard lock(r.Lock);
        auto it = r.ByModel.find(modelName);
        if (it != r.ByModel.end())
            return it->second;
    }
    // Built without the lock, because resolving the set-up takes the registry's lock again and
    // would block on itself. Two threads may therefore both build one; emplace keeps the first and
    // both return that one. The explorer is then kept for the model, so classes registered
    // afterwards are not in it.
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
    // Get takes the lock itself, so it is called between the two locked parts. The second check
    // keeps a default that another thread has set in the meantime.
    auto explorer = Get("Default");
    std::lock_guard lock(r.Lock);
    if (!r.Default)
        r.Default = explorer;
    return r.Default;
}

// Affects later calls of Default only; whoever already holds the old explorer keeps it. With null,
// the next Default falls back to the explorer of the model "Default".
void TMappingExplorer::ReplaceDefault(std::shared_ptr<TMappingExplorer> explorer) {
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    r.Default = std::move(explorer);
}

} // namespace Platform::Orm
