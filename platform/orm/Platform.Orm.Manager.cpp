// The object manager over a Platform::Db connection, and the running of criteria.
#include "Platform.Orm.Manager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <mutex>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Orm {

using Platform::Db::IDBConnection;
using Platform::Rtl::TVarType;

namespace {

// One key value as its column's type reads it, so that an integer key given as 5 and read back as a 64-bit 5
// meet: integers and dates as numbers, decimals and text as text.
struct RKeyPart {
    enum class TKind : unsigned char { Null, Number, Time, Text };
    TKind Kind = TKind::Null;
    std::int64_t Number = 0;
    double Time = 0;
    std::string Text;
    friend bool operator==(const RKeyPart&, const RKeyPart&) = default;
};

RKeyPart KeyPart(const TColumnMap* column, const TValue& v) {
    RKeyPart p;
    if (v.IsNull())
        return p;
    switch (column ? column->Type : TColumnType::Text) {
    case TColumnType::Integer:
    case TColumnType::Int64:
        p.Kind = RKeyPart::TKind::Number;
        p.Number = v.AsInt64();
        break;
    case TColumnType::Date:
    case TColumnType::DateTime:
        p.Kind = RKeyPart::TKind::Time;
        p.Time = v.AsDateTime().Value();
        break;
    case TColumnType::Decimal:
        p.Kind = RKeyPart::TKind::Text;
        p.Text = v.AsDecimal().ToString();
        break;
    default:
        p.Kind = RKeyPart::TKind::Text;
        if (const std::string* text = std::get_if<std::string>(&v.Data()))
            p.Text = *text;
        else
            p.Text = v.AsString();
        break;
    }
    return p;
}

// The identity of an entity in the identity map: the root class of its hierarchy and its key, typed; a
// composite key has its further values in More.
struct RIdentity {
    const TClassMap* Root = nullptr;
    RKeyPart First;
    std::vector<RKeyPart> More;
    friend bool operator==(const RIdentity&, const RIdentity&) = default;
};

struct RIdentityHash {
    static std::size_t Mix(std::size_t h, std::size_t v) {
        return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
    static std::size_t Of(const RKeyPart& p) {
        switch (p.Kind) {
        case RKeyPart::TKind::Number:
            return std::hash<std::int64_t>()(p.Number);
        case RKeyPart::TKind::Time:
            return std::hash<double>()(p.Time);
        case RKeyPart::TKind::Text:
            return std::hash<std::string>()(p.Text);
        default:
            return 0x51;
        }
    }
    std::size_t operator()(const RIdentity& k) const {
        std::size_t h = Mix(std::hash<const void*>()(k.Root), Of(k.First));
        for (const auto& p : k.More)
            h = Mix(h, Of(p));
        return h;
    }
};

// The identity of the key values of a class whose root is root; value(i) gives the i-th key value.
template <class F> RIdentity IdentityOf(const TClassMap& root, std::size_t count, F&& value) {
    RIdentity k;
    k.Root = &root;
    const bool direct = root.IdColumnIndexes.size() == root.IdMembers.size();
    const std::vector<const TColumnMap*> columns =
        direct ? std::vector<const TColumnMap*>{} : root.IdColumns();
    const std::size_t idCount = direct ? root.IdColumnIndexes.size() : columns.size();
    auto columnAt = [&](std::size_t i) -> const TColumnMap* {
        return i >= idCount ? nullptr : direct ? &root.Columns[root.IdColumnIndexes[i]] : columns[i];
    };
    if (count == 0)
        return k;
    k.First = KeyPart(columnAt(0), value(0));
    if (count > 1) {
        k.More.reserve(count - 1);
        for (std::size_t i = 1; i < count; ++i)
            k.More.push_back(KeyPart(columnAt(i), value(i)));
    }
    return k;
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
    case TColumnType::Int64:
        return value.AsInt64();
    case TColumnType::Integer:
        return value.AsInteger();
    default:
        return value;
    }
}
// As above, taking over a value made for the parameter (a text is not copied again).
TValue ParamValue(const TColumnMap& column, TValue&& value) {
    const bool converted = column.Type == TColumnType::Decimal || column.Type == TColumnType::Int64 ||
                           column.Type == TColumnType::Integer;
    // A value of the column's own type is taken as it is.
    const bool same = (column.Type == TColumnType::Decimal && value.Type() == TVarType::Decimal) ||
                      (column.Type == TColumnType::Int64 && value.Type() == TVarType::Int64) ||
                      (column.Type == TColumnType::Integer && value.Type() == TVarType::Integer);
    if (converted && !same && !value.IsNull())
        return ParamValue(column, std::as_const(value));
    return std::move(value);
}

// "P1", "P2", ...: the parameters of the mapper's statements by position, made once.
std::string ParamName(std::size_t index) {
    static const std::array<std::string, 64> names = [] {
        std::array<std::string, 64> n;
        for (std::size_t i = 0; i < n.size(); ++i)
            n[i] = "P" + std::to_string(i + 1);
        return n;
    }();
    return index >= 1 && index <= names.size() ? names[index - 1] : "P" + std::to_string(index);
}

// The objects a save has walked; a save of one entity and its details keeps them on the stack.
using TVisiting = std::pmr::set<const void*>;

// Small blocks for a manager's entries and the nodes of its indexes, carved from chunks that grow
// geometrically; a block given back goes to the free list of its size and is taken again first. Making an
// entity managed or letting it go thus costs no call to the heap for them, and the chunks go with the
// manager. A chunk stays well below the size whose release makes the heap consolidate and give memory back to
// the system, which the next large read would then fault in again page by page. One thread at a time.
class TNodePool {
public:
    TNodePool() = default;
    TNodePool(const TNodePool&) = delete;
    TNodePool& operator=(const TNodePool&) = delete;
    void* Take(std::size_t size) {
        const std::size_t c = SizeClass(size);
        if (c >= Classes)
            return ::operator new(size);
        if (RFree* block = FFree[c]) {
            FFree[c] = block->Next;
            return block;
        }
        const std::size_t bytes = (c + 1) * Grain;
        if (static_cast<std::size_t>(FEnd - FNext) < bytes)
            Grow(bytes);
        void* block = FNext;
        FNext += bytes;
        return block;
    }
    void Give(void* block, std::size_t size) noexcept {
        const std::size_t c = SizeClass(size);
        if (c >= Classes) {
            ::operator delete(block);
            return;
        }
        auto* free = static_cast<RFree*>(block);
        free->Next = FFree[c];
        FFree[c] = free;
    }

private:
    static constexpr std::size_t Grain = alignof(std::max_align_t), Classes = 16;
    static constexpr std::size_t FirstChunk = 1024, LargestChunk = 32 * 1024;
    struct RFree {
        RFree* Next;
    };
    static std::size_t SizeClass(std::size_t size) { return size == 0 ? 0 : (size - 1) / Grain; }
    void Grow(std::size_t bytes) {
        const std::size_t size =
            std::max(bytes, FChunks.empty() ? FirstChunk : std::min(2 * FChunkSize, LargestChunk));
        FChunks.emplace_back(new std::byte[size]);
        FChunkSize = size;
        FNext = FChunks.back().get();
        FEnd = FNext + size;
    }
    std::vector<std::unique_ptr<std::byte[]>> FChunks;
    std::size_t FChunkSize = 0;
    std::byte* FNext = nullptr;
    std::byte* FEnd = nullptr;
    RFree* FFree[Classes] = {};
};

// The allocator of a node container whose nodes come from a TNodePool; arrays (a hash table's buckets) come
// from the heap.
template <class T> struct TNodeAllocator {
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t));
    TNodePool* Pool;
    explicit TNodeAllocator(TNodePool& pool) noexcept : Pool(&pool) {}
    template <class U>
    TNodeAllocator(const TNodeAllocator<U>& other) noexcept : Pool(other.Pool) {} // NOLINT: rebinding
    T* allocate(std::size_t n) {
        return static_cast<T*>(n == 1 ? Pool->Take(sizeof(T)) : ::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1)
            Pool->Give(p, sizeof(T));
        else
            ::operator delete(p);
    }
    template <class U> friend bool operator==(const TNodeAllocator& a, const TNodeAllocator<U>& b) noexcept {
        return a.Pool == b.Pool;
    }
};

template <class K, class V, class H = std::hash<K>>
using TPooledMap = std::unordered_map<K, V, H, std::equal_to<K>, TNodeAllocator<std::pair<const K, V>>>;

struct TEntry;

// An index of small keys to pointers in one array, probed linearly: finding or adding a key touches one or
// two slots and no node, and the slots of a manager's entries are made in one piece. An empty slot holds a
// null pointer, so null is never stored. H maps a key to 64 well-mixed bits.
template <class K, class V, class H> class TFlatIndex {
    static_assert(std::is_trivially_copyable_v<K>);

public:
    V* Find(const K& key) const {
        if (FCount == 0)
            return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & FMask) {
            const RSlot& s = FSlots[i];
            if (!s.Value)
                return nullptr;
            if (s.Key == key)
                return s.Value;
        }
    }
    // Puts in value for key, or replaces the value the key has.
    void Assign(const K& key, V* value) {
        if ((FCount + 1) * 4 > FSlots.size() * 3)
            Rehash(std::max<std::size_t>(16, FSlots.size() * 2));
        for (std::size_t i = Home(key);; i = (i + 1) & FMask) {
            RSlot& s = FSlots[i];
            if (!s.Value) {
                s = {key, value};
                ++FCount;
                return;
            }
            if (s.Key == key) {
                s.Value = value;
                return;
            }
        }
    }
    // Takes the key out; the keys after it in its run move back, so that no probe stops short of them.
    void Erase(const K& key) {
        if (FCount == 0)
            return;
        std::size_t i = Home(key);
        for (;; i = (i + 1) & FMask) {
            if (!FSlots[i].Value)
                return;
            if (FSlots[i].Key == key)
                break;
        }
        for (std::size_t j = (i + 1) & FMask; FSlots[j].Value; j = (j + 1) & FMask) {
            // The key at j may fill the hole at i unless its home lies after i, up to j (cyclically).
            const std::size_t home = Home(FSlots[j].Key);
            if (((j - home) & FMask) >= ((j - i) & FMask)) {
                FSlots[i] = FSlots[j];
                i = j;
            }
        }
        FSlots[i] = RSlot{};
        --FCount;
    }
    void Clear() {
        std::fill(FSlots.begin(), FSlots.end(), RSlot{});
        FCount = 0;
    }
    // Room for count keys without growing.
    void Reserve(std::size_t count) {
        std::size_t size = 16;
        while (size * 3 < count * 4)
            size *= 2;
        if (size > FSlots.size())
            Rehash(size);
    }

private:
    struct RSlot {
        K Key{};
        V* Value = nullptr;
    };
    std::size_t Home(const K& key) const { return static_cast<std::size_t>(H()(key) >> FShift) & FMask; }
    void Rehash(std::size_t size) {
        std::vector<RSlot> old(size);
        old.swap(FSlots);
        FMask = size - 1;
        FShift = 64 - static_cast<unsigned>(std::countr_zero(size));
        FCount = 0;
        for (const RSlot& s : old)
            if (s.Value)
                Assign(s.Key, s.Value);
    }
    std::vector<RSlot> FSlots;
    std::size_t FCount = 0, FMask = 0;
    unsigned FShift = 63;
};

// Fibonacci hashing: the high bits of the product are mixed from all bits of the value.
inline std::uint64_t MixBits(std::uint64_t v) {
    return v * 0x9e3779b97f4a7c15ULL;
}

struct RAddressHash {
    std::uint64_t operator()(const void* p) const { return MixBits(reinterpret_cast<std::uintptr_t>(p)); }
};

// The identity map: the identities of one integer key, which nearly every class has, in a flat index of the
// root and the number; all others (composite keys, text, dates) in a map of their own.
class TIdentityIndex {
public:
    explicit TIdentityIndex(TNodeAllocator<char> allocator) : FOthers(allocator) {}
    TEntry* Find(const RIdentity& key) const {
        if (IsNumber(key))
            return FNumbers.Find({key.Root, key.First.Number});
        auto it = FOthers.find(key);
        return it == FOthers.end() ? nullptr : it->second;
    }
    bool Contains(const RIdentity& key) const { return Find(key) != nullptr; }
    void Assign(const RIdentity& key, TEntry* entry) {
        if (IsNumber(key))
            FNumbers.Assign({key.Root, key.First.Number}, entry);
        else
            FOthers[key] = entry;
    }
    void Erase(const RIdentity& key) {
        if (IsNumber(key))
            FNumbers.Erase({key.Root, key.First.Number});
        else
            FOthers.erase(key);
    }
    void Clear() {
        FNumbers.Clear();
        FOthers.clear();
    }
    void Reserve(std::size_t count) { FNumbers.Reserve(count); }

private:
    struct RNumber {
        const TClassMap* Root;
        std::int64_t Number;
        friend bool operator==(const RNumber&, const RNumber&) = default;
    };
    struct RNumberHash {
        std::uint64_t operator()(const RNumber& k) const {
            return MixBits(static_cast<std::uint64_t>(k.Number) ^
                           std::rotl(MixBits(reinterpret_cast<std::uintptr_t>(k.Root)), 32));
        }
    };
    static bool IsNumber(const RIdentity& key) {
        return key.First.Kind == RKeyPart::TKind::Number && key.More.empty();
    }
    TFlatIndex<RNumber, TEntry, RNumberHash> FNumbers;
    TPooledMap<RIdentity, TEntry*, RIdentityHash> FOthers;
};

struct TEntry {
    TObjectRef Object;
    const TClassMap* Map = nullptr;
    RIdentity Key;
    std::vector<TValue> Snapshot; // empty: every column is written at the next Flush

    // An entry made with `new (pool) TEntry` lives in the manager's pool and goes back to it when deleted;
    // the pool (null for an entry from the heap) is kept in front of the entry.
    static void* operator new(std::size_t size) { return Place(::operator new(size + Header), nullptr); }
    static void* operator new(std::size_t size, TNodePool& pool) {
        return Place(pool.Take(size + Header), &pool);
    }
    static void operator delete(void* p) noexcept { Release(p); }
    static void operator delete(void* p, TNodePool&) noexcept { Release(p); }

private:
    static constexpr std::size_t Header = alignof(std::max_align_t);
    static void* Place(void* block, TNodePool* pool) noexcept {
        *static_cast<TNodePool**>(block) = pool;
        return static_cast<std::byte*>(block) + Header;
    }
    static void Release(void* p) noexcept {
        if (!p)
            return;
        void* block = static_cast<std::byte*>(p) - Header;
        if (TNodePool* pool = *static_cast<TNodePool**>(block))
            pool->Give(block, sizeof(TEntry) + Header);
        else
            ::operator delete(block);
    }
};

// One column of an entity in the order of its snapshot: the root class's columns first.
struct RSlot {
    const TClassMap* Level;
    std::size_t Index;
    const TColumnMap& Column() const { return Level->Columns[Index]; }
};

bool IsKeyColumn(const TClassMap& level, std::size_t index) {
    return std::find(level.IdColumnIndexes.begin(), level.IdColumnIndexes.end(), index) !=
           level.IdColumnIndexes.end();
}

bool SameInstance(const TObjectRef& a, const TObjectRef& b) {
    return a.Instance == b.Instance;
}

bool ContainsInstance(const std::vector<TObjectRef>& list, const TObjectRef& o) {
    return std::any_of(list.begin(), list.end(), [&](const TObjectRef& i) { return SameInstance(i, o); });
}

} // namespace

namespace {

// The loaders of references and detail lists hold their manager and member as one number (see
// TManagerCore::Bind), small enough for a loader to be kept in the entity without an allocation of its own:
// the managers that made such loaders by serial number (a manager leaves when it is gone) and the members by
// index, associations and lists numbered apart. Never freed, so that a loader run at the end of the program
// still finds it.
struct RLoaders {
    static constexpr unsigned IndexBits = 16;
    static constexpr std::size_t MaxMembers = std::size_t{1} << IndexBits;
    static constexpr std::uint64_t MaxSerial = std::uint64_t{1} << (64 - IndexBits);
    template <class M> struct RMembers {
        std::vector<const M*> ByIndex;
        std::unordered_map<const M*, std::uint64_t> Index;
    };
    std::mutex Lock;
    std::uint64_t LastSerial = 0;
    std::unordered_map<std::uint64_t, std::weak_ptr<TManagerCore>> Managers;
    RMembers<TAssociationMap> Associations;
    RMembers<TDetailListMap> Lists;
    static RLoaders& Get() {
        static auto* loaders = new RLoaders;
        return *loaders;
    }
};

} // namespace

struct TManagerCore : std::enable_shared_from_this<TManagerCore> {
    std::shared_ptr<IDBConnection> Connection;
    std::shared_ptr<TMappingExplorer> Explorer;
    TSqlDialect Dialect = TSqlDialect::Firebird;
    bool OwnsObjects = true;
    TObjectManager* Owner = nullptr;
    TNodePool Nodes; // the nodes of the indexes below
    TNodeAllocator<char> NodeAllocator() { return TNodeAllocator<char>(Nodes); }
    std::vector<std::unique_ptr<TEntry>> Entries; // in the order they became managed
    TIdentityIndex ByKey{NodeAllocator()};
    TFlatIndex<const void*, TEntry, RAddressHash> ByInstance;
    std::map<std::type_index, std::pair<std::unique_ptr<TIdGeneratorContext>, std::unique_ptr<IIdGenerator>>>
        Generators;
    // While an operation runs, the entries it detaches are kept here rather than freed (see InTransaction).
    std::vector<std::unique_ptr<TEntry>>* Detached = nullptr;
    std::map<const TClassMap*, std::vector<RSlot>> SlotCache;
    // The statement that reads the next value of a class's sequence, written once per manager.
    std::unordered_map<const TClassMap*, std::string> SequenceSql;

    const TClassMap& MapOf(const TObjectRef& o) const {
        if (!o.Assigned())
            throw EOrmException("Entity not assigned");
        return Explorer->GetClassMap(o.Class);
    }

    TEntry* EntryOf(const TObjectRef& o) const { return ByInstance.Find(o.Instance.get()); }

    // The identity of an entity is its root class and key, so that a read through any class of a hierarchy
    // finds the one instance.
    static const TClassMap& RootOf(const TClassMap& map) {
        const TClassMap* root = &map;
        while (root->Parent)
            root = root->Parent.get();
        return *root;
    }
    static RIdentity KeyOf(const TClassMap& map, const std::vector<TValue>& key) {
        return IdentityOf(RootOf(map), key.size(), [&](std::size_t i) -> const TValue& { return key[i]; });
    }
    // As KeyOf(map, map.GetIdValues(instance)); a key of one member is read without a list.
    static RIdentity KeyOf(const TClassMap& map, const void* instance) {
        if (map.IdMembers.size() != 1)
            return KeyOf(map, map.GetIdValues(instance));
        const TValue value = map.IdColumn(0).Get(instance);
        return IdentityOf(RootOf(map), 1, [&](std::size_t) -> const TValue& { return value; });
    }

    const std::vector<RSlot>& Slots(const TClassMap& map) {
        auto it = SlotCache.find(&map);
        if (it != SlotCache.end())
            return it->second;
        std::vector<RSlot> slots;
        for (const TClassMap* level : map.Chain())
            for (std::size_t i = 0; i < level->Columns.size(); ++i)
                slots.push_back({level, i});
        return SlotCache.emplace(&map, std::move(slots)).first->second;
    }

    // The current column values in snapshot order; a large value not read yet counts as Null.
    std::vector<TValue> Values(const TClassMap& map, const void* instance) {
        std::vector<TValue> values;
        const auto& slots = Slots(map);
        values.reserve(slots.size());
        for (const auto& slot : slots) {
            void* part = map.PartOf(*slot.Level, const_cast<void*>(instance));
            const auto& c = slot.Column();
            values.push_back(c.LazyState && !c.LazyState(part)->Loaded ? TValue() : c.Get(part));
        }
        return values;
    }

    REntityEventArgs Args(const TObjectRef& o, const TClassMap& map) const {
        REntityEventArgs a;
        a.Entity = o;
        a.ClassMap = &map;
        a.Manager = Owner;
        a.Explorer = Explorer.get();
        a.Connection = Connection;
        return a;
    }

    RCollectionItemArgs ItemArgs(const TObjectRef& owner, const TClassMap& ownerMap, const TObjectRef& item,
                                 const TDetailListMap& list) const {
        RCollectionItemArgs a;
        static_cast<REntityEventArgs&>(a) = Args(owner, ownerMap);
        a.Item = item;
        a.ItemClassMap = Explorer->FindClassMap(item.Class);
        a.MemberName = list.MemberName;
        return a;
    }

    // The queries of the mapper's own statements, by text: a statement run again within an operation (a key,
    // an insert per detail, an update per entity) binds its new values instead of making a query anew. When
    // the outermost operation ends they give their prepared statements back to the connection, so no
    // statement stays prepared by the manager after it (one would keep its tables in use on Firebird); the
    // query objects stay for the next operation (a batch of saves on one manager scans and sets up each text
    // once), up to KeptQueries of them.
    static constexpr std::size_t KeptQueries = 32;
    std::unordered_map<std::string, std::unique_ptr<Platform::Db::IDBQuery>> OperationQueries;
    int Operations = 0;
    void EndOperationQueries() noexcept {
        if (OperationQueries.size() > KeptQueries) {
            OperationQueries.clear();
            return;
        }
        for (auto it = OperationQueries.begin(); it != OperationQueries.end();) {
            try {
                it->second->Unprepare();
                // The values of the last run (a large value among them) are not kept either.
                auto& params = it->second->Params();
                for (int i = 0; i < params.Count(); ++i)
                    params[i].Clear();
                ++it;
            } catch (...) {
                it = OperationQueries.erase(it);
            }
        }
    }
    struct ROperation {
        TManagerCore& Core;
        explicit ROperation(TManagerCore& core) : Core(core) { ++Core.Operations; }
        ~ROperation() {
            if (--Core.Operations == 0)
                Core.EndOperationQueries();
        }
        ROperation(const ROperation&) = delete;
        ROperation& operator=(const ROperation&) = delete;
    };

    // A query that ran: owned by the caller outside an operation, by the operation within one.
    struct RRan {
        std::unique_ptr<Platform::Db::IDBQuery> Owned;
        Platform::Db::IDBQuery* Query = nullptr;
        Platform::Db::IDBQuery* operator->() const { return Query; }
    };

    // keep: the query may be kept for the operation (the mapper's own statements; not a text a plug-in wrote,
    // which may change metadata).
    // The values of the parameters are moved into the query: a statement runs once as written.
    RRan Run(const std::string& sql, std::vector<RSqlParam>& statementParams, bool select, bool keep = true) {
        if (Explorer->Events().HasSqlExecutingHandlers())
            Explorer->Events().RaiseSqlExecuting({sql, statementParams});
        RRan ran;
        if (Operations > 0 && keep) {
            auto& kept = OperationQueries[sql];
            if (!kept) {
                kept = Connection->CreateQuery();
                kept->SetSQLText(sql);
            } else if (kept->Active()) {
                kept->Close();
            }
            ran.Query = kept.get();
        } else {
            ran.Owned = Connection->CreateQuery();
            ran.Owned->SetSQLText(sql);
            ran.Query = ran.Owned.get();
        }
        auto* query = ran.Query;
        auto& params = query->Params();
        for (std::size_t i = 0; i < statementParams.size(); ++i) {
            auto& p = statementParams[i];
            // The parameters mostly come in the order of the text.
            Platform::Db::TParam* target =
                i < static_cast<std::size_t>(params.Count()) ? &params[static_cast<int>(i)] : nullptr;
            if (!target || target->Name() != p.Name)
                target = &params.ParamByName(p.Name);
            target->SetValue(std::move(p.Value));
        }
        if (select)
            query->Open();
        else
            query->ExecSQL();
        return ran;
    }
    RRan Run(RSqlStatement& statement, bool select, bool keep = true) {
        return Run(statement.Sql, statement.Params, select, keep);
    }
    RRan Run(RSqlStatement&& statement, bool select, bool keep = true) {
        return Run(statement.Sql, statement.Params, select, keep);
    }

    std::vector<std::vector<TValue>> Rows(RSqlStatement& statement) {
        return Run(statement, true)->TakeRecords();
    }
    std::vector<std::vector<TValue>> Rows(RSqlStatement&& statement) {
        return Run(statement, true)->TakeRecords();
    }

    RSqlParam Param(const TColumnMap& c, const TValue& value, std::size_t index) const {
        return {ParamName(index), ParamValue(c, value), c.Type, c.Secret};
    }
    RSqlParam Param(const TColumnMap& c, TValue&& value, std::size_t index) const {
        return {ParamName(index), ParamValue(c, std::move(value)), c.Type, c.Secret};
    }

    void Validate(const TClassMap& map, const void* instance) const {
        for (const TClassMap* level : map.Chain()) {
            const void* part = map.PartOf(*level, instance);
            for (const auto& c : level->Columns) {
                if (c.MaxLength <= 0)
                    continue;
                const TValue v = c.Get(part);
                const auto* text = std::get_if<std::string>(&v.Data());
                // A text of no more bytes than the limit has no more characters either: only a longer one is
                // counted.
                if (text && text->size() > static_cast<std::size_t>(c.MaxLength) &&
                    Platform::Rtl::Utf8Length(*text) > static_cast<std::size_t>(c.MaxLength))
                    throw EEntityValidation("Value of member \"" + c.MemberName + "\" of class \"" +
                                            map.ClassName + "\" exceeds the maximum length of " +
                                            std::to_string(c.MaxLength) + " characters");
            }
        }
    }

    // A reference to an object that has no key yet would store a key that is not there; refused before
    // the statement.
    void CheckReferences(const TClassMap& map, const void* instance) const {
        for (const TClassMap* level : map.Chain())
            for (const auto& a : level->Associations) {
                if (!a.State)
                    continue;
                const TProxyState& s = *a.State(map.PartOf(*level, const_cast<void*>(instance)));
                TObjectRef object = s.IsLoaded() ? s.Current() : TObjectRef{};
                if (!object.Assigned())
                    continue;
                const TClassMap* target = Explorer->FindClassMap(object.Class);
                if (target && !target->HasIdValue(object.Instance.get()))
                    throw EOrmException("The object referred to by " + map.ClassName + "." + a.MemberName +
                                        " has not been saved");
            }
    }

    // The parameters of the key condition of the explorer's statements (P1, P2, ... in key order).
    void KeyParams(const TClassMap& map, const std::vector<TValue>& key,
                   std::vector<RSqlParam>& params) const {
        if (map.IdColumnIndexes.size() == map.IdMembers.size()) {
            for (std::size_t i = 0; i < map.IdColumnIndexes.size(); ++i)
                params.push_back(Param(map.Columns[map.IdColumnIndexes[i]], key[i], params.size() + 1));
            return;
        }
        auto columns = map.IdColumns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            params.push_back(Param(*columns[i], key[i], params.size() + 1));
    }

    // " WHERE K1 = :Pn AND ..." for the given key values, appending the parameters.
    std::string WhereKey(const TClassMap& map, const std::vector<TValue>& key,
                         std::vector<RSqlParam>& params) const {
        std::string text;
        auto columns = map.IdColumns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            params.push_back(Param(*columns[i], key[i], params.size() + 1));
            text += (i ? " AND " : " WHERE ") + columns[i]->ColumnName + " = :" + params.back().Name;
        }
        return text;
    }

    // The columns read with the row: every column but the large values read on first access.
    static std::string SelectList(const TClassMap& level, const std::string& alias) {
        std::string text;
        for (const auto& c : level.Columns)
            if (!c.LazyState)
                text += (text.empty() ? "" : ", ") + alias + c.ColumnName;
        return text;
    }

    // A row as the criteria read it (large values left out) spread over the level's columns.
    static std::vector<TValue> Expand(const TClassMap& level, const std::vector<TValue>& row) {
        std::vector<TValue> full;
        full.reserve(level.Columns.size());
        std::size_t r = 0;
        for (const auto& c : level.Columns)
            full.push_back(c.LazyState || r >= row.size() ? TValue() : row[r++]);
        return full;
    }
    // As Expand, taking the values over; a level without large values takes the row as it is.
    static std::vector<TValue> Expand(const TClassMap& level, std::vector<TValue>&& row) {
        if (row.size() == level.Columns.size() &&
            std::none_of(level.Columns.begin(), level.Columns.end(),
                         [](const TColumnMap& c) { return c.LazyState; }))
            return std::move(row);
        std::vector<TValue> full;
        full.reserve(level.Columns.size());
        std::size_t r = 0;
        for (const auto& c : level.Columns)
            full.push_back(c.LazyState || r >= row.size() ? TValue() : std::move(row[r++]));
        return full;
    }

    // The row of one table of a hierarchy; empty when the table has no row with the key.
    std::vector<TValue> ReadLevel(const TClassMap& level, const std::vector<TValue>& key) {
        RSqlStatement s;
        std::vector<std::vector<TValue>> rows;
        if (const RClassStatements* fixed = Explorer->Statements(level)) {
            KeyParams(level, key, s.Params);
            rows = Run(fixed->SelectByKey, s.Params, true)->TakeRecords();
        } else {
            s.Sql = "SELECT " + SelectList(level, "") + " FROM " + level.QualifiedTable();
            s.Sql += WhereKey(level, key, s.Params);
            rows = Rows(s);
        }
        return rows.empty() ? std::vector<TValue>{} : Expand(level, std::move(rows[0]));
    }

    void Fill(const TClassMap& map, void* instance,
              const std::map<const TClassMap*, std::vector<TValue>>& rows) {
        for (const TClassMap* level : map.Chain()) {
            void* part = map.PartOf(*level, instance);
            const auto& row = rows.at(level);
            for (std::size_t i = 0; i < level->Columns.size(); ++i)
                if (!level->Columns[i].LazyState)
                    level->Columns[i].Set(part, row[i]);
        }
    }

    // The rows of every table of the entity's class, read from the given row of map's own table: down to the
    // subclass whose table also has the key, then up to the root.
    const TClassMap* ReadHierarchy(const TClassMap& map, const std::vector<TValue>& key,
                                   std::map<const TClassMap*, std::vector<TValue>>& rows) {
        const TClassMap* actual = &map;
        for (bool descended = Explorer->HasSubclasses(map.Class); descended;) {
            descended = false;
            for (const TClassMap* sub : Explorer->Subclasses(actual->Class)) {
                auto row = ReadLevel(*sub, key);
                if (!row.empty()) {
                    rows[sub] = std::move(row);
                    actual = sub;
                    descended = true;
                    break;
                }
            }
        }
        for (const TClassMap* level : actual->Chain()) {
            if (rows.count(level))
                continue;
            auto row = ReadLevel(*level, key);
            if (row.empty())
                throw EObjectNotFound("The row of class " + actual->ClassName + " in table " +
                                      level->QualifiedTable() + " was not found");
            rows[level] = std::move(row);
        }
        return actual;
    }

    // The explorer's fixed statements of a class, looked up once for a run of rows of one class.
    mutable const TClassMap* LastStatementsOf = nullptr;
    mutable const RClassStatements* LastStatements = nullptr;
    const RClassStatements* StatementsOf(const TClassMap& map) const {
        if (&map != LastStatementsOf) {
            LastStatements = Explorer->Statements(map);
            LastStatementsOf = &map;
        }
        return LastStatements;
    }

    // Puts in the loaders of the entity's references, detail lists and (for a row just read) large values.
    bool HasLoaders(const TClassMap& map) const {
        if (const RClassStatements* known = StatementsOf(map))
            return known->HasLoaders;
        for (const TClassMap* m = &map; m; m = m->Parent.get()) {
            if (!m->Associations.empty() || !m->DetailLists.empty())
                return true;
            for (const auto& c : m->Columns)
                if (c.LazyState)
                    return true;
        }
        return false;
    }

    void Bind(const TObjectRef& o, const TClassMap& map, bool fromDatabase) {
        if (!HasLoaders(map))
            return;
        // The key is needed by the loaders of large values and lists only.
        std::vector<TValue> key;
        bool keyRead = false;
        auto keyOf = [&]() -> const std::vector<TValue>& {
            if (!keyRead) {
                key = map.GetIdValues(o.Instance.get());
                keyRead = true;
            }
            return key;
        };
        for (const TClassMap* level : map.Chain()) {
            void* part = map.PartOf(*level, o.Instance.get());
            // The large values of a row just read; the explorer knows whether the class's own table has any.
            const RClassStatements* own = level == &map ? StatementsOf(map) : nullptr;
            if (fromDatabase && (!own || own->HasLazyColumns))
                for (const auto& c : level->Columns) {
                    if (!c.LazyState)
                        continue;
                    TLazyValueState* st = c.LazyState(part);
                    st->Loaded = false;
                    st->Modified = false;
                    std::string column = c.ColumnName;
                    st->Loader = [weak = weak_from_this(), level, column, key = keyOf()] {
                        return Alive(weak)->LoadValue(*level, column, key);
                    };
                }
            for (const auto& a : level->Associations) {
                if (!a.State)
                    continue;
                const TAssociationMap* assoc = &a;
                // The loader lives in the entity, so the entity's address stays valid as long as it does.
                const void* self = o.Instance.get();
                if (const std::uint64_t loader = ReferenceLoader(a)) {
                    a.State(part)->Loader = [loader, self](TProxyState& s) {
                        LoadReference(loader, s, self);
                    };
                    continue;
                }
                a.State(part)->Loader = [weak = weak_from_this(), assoc, self](TProxyState& s) {
                    Alive(weak)->LoadReference(*assoc, s, self);
                };
            }
            for (const auto& l : level->DetailLists) {
                TDetailListState* st = l.State(part);
                // A list that the read fetches at once gets no loader (see ListObjects).
                if (!fromDatabase || !FetchedAtOnce ||
                    std::find(FetchedAtOnce->begin(), FetchedAtOnce->end(), &l) == FetchedAtOnce->end())
                    BindList(o, l, *st, FirstIdValue(map, o.Instance.get()));
                if (fromDatabase) {
                    st->Items.clear();
                    st->Baseline.clear();
                    st->Loaded = false;
                } else if (st->Loaded) {
                    st->Baseline = st->Items;
                }
            }
        }
    }

    // The number that names this manager and the member (an association or a detail list) for the loaders
    // made for it (see RLoaders); 0 when no more can be named, and the loader then holds both itself.
    std::uint64_t LoaderSerial = 0;
    std::vector<std::pair<const TAssociationMap*, std::uint64_t>> ReferenceLoaders;
    std::vector<std::pair<const TDetailListMap*, std::uint64_t>> ListLoaders;
    template <class M>
    std::uint64_t LoaderOf(const M& member, RLoaders::RMembers<M>& members,
                           std::vector<std::pair<const M*, std::uint64_t>>& made) {
        for (const auto& [known, loader] : made)
            if (known == &member)
                return loader;
        auto& loaders = RLoaders::Get();
        std::uint64_t loader = 0;
        {
            std::lock_guard lock(loaders.Lock);
            if (!LoaderSerial && loaders.LastSerial + 1 < RLoaders::MaxSerial) {
                LoaderSerial = ++loaders.LastSerial;
                loaders.Managers.emplace(LoaderSerial, weak_from_this());
            }
            auto [index, added] = members.Index.try_emplace(&member, members.ByIndex.size());
            if (added) {
                if (members.ByIndex.size() < RLoaders::MaxMembers) {
                    members.ByIndex.push_back(&member);
                } else {
                    members.Index.erase(index);
                    index = members.Index.end();
                }
            }
            if (LoaderSerial && index != members.Index.end())
                loader = (LoaderSerial << RLoaders::IndexBits) | index->second;
        }
        made.emplace_back(&member, loader);
        return loader;
    }
    std::uint64_t ReferenceLoader(const TAssociationMap& a) {
        return LoaderOf(a, RLoaders::Get().Associations, ReferenceLoaders);
    }
    std::uint64_t ListLoader(const TDetailListMap& l) {
        return LoaderOf(l, RLoaders::Get().Lists, ListLoaders);
    }
    // The manager and member a loader names; throws when the manager is gone.
    template <class M>
    static std::pair<std::shared_ptr<TManagerCore>, const M*>
    LoaderTarget(std::uint64_t loader, const RLoaders::RMembers<M>& members) {
        auto& loaders = RLoaders::Get();
        std::shared_ptr<TManagerCore> core;
        const M* member = nullptr;
        {
            std::lock_guard lock(loaders.Lock);
            auto it = loaders.Managers.find(loader >> RLoaders::IndexBits);
            if (it != loaders.Managers.end())
                core = it->second.lock();
            member = members.ByIndex[loader & (RLoaders::MaxMembers - 1)];
        }
        if (!core)
            throw EOrmException("The object manager that read the entity is gone");
        return {std::move(core), member};
    }
    static void LoadReference(std::uint64_t loader, TProxyState& s, const void* self) {
        auto [core, assoc] = LoaderTarget(loader, RLoaders::Get().Associations);
        core->LoadReference(*assoc, s, self);
    }
    static void LoadList(std::uint64_t loader, TDetailListState& state, std::type_index ownerClass) {
        auto [core, list] = LoaderTarget(loader, RLoaders::Get().Lists);
        const TValue key = state.OwnerKey;
        core->LoadList(*list, key, state, {state.Owner.lock(), ownerClass});
    }
    ~TManagerCore() {
        if (!LoaderSerial)
            return;
        auto& loaders = RLoaders::Get();
        std::lock_guard lock(loaders.Lock);
        loaders.Managers.erase(LoaderSerial);
    }

    // The first key value, as map.GetIdValues(instance).at(0) gives it, read without a list.
    static TValue FirstIdValue(const TClassMap& map, const void* instance) {
        return map.IdMembers.empty() ? map.GetIdValues(instance).at(0) : map.IdColumn(0).Get(instance);
    }

    // Puts in the loader of one detail list of the owner o, whose key is ownerKey.
    void BindList(const TObjectRef& o, const TDetailListMap& l, TDetailListState& st,
                  const TValue& ownerKey) {
        st.Owner = o.Instance;
        st.OwnerKey = ownerKey;
        const std::type_index ownerClass = o.Class;
        if (const std::uint64_t loader = ListLoader(l)) {
            st.Loader = [loader, ownerClass](TDetailListState& state) {
                LoadList(loader, state, ownerClass);
            };
            return;
        }
        std::weak_ptr<TManagerCore> weak = weak_from_this();
        const TDetailListMap* list = &l;
        st.Loader = [weak, list, ownerClass](TDetailListState& state) {
            const TValue key = state.OwnerKey;
            Alive(weak)->LoadList(*list, key, state, {state.Owner.lock(), ownerClass});
        };
    }

    // While a criteria reads the owners whose lists it fetches at once: those lists, which the owners read
    // from the database then get no loader; FetchLists fills them, and BindUnfetched gives a loader to each
    // such list that it did not fill.
    const std::vector<const TDetailListMap*>* FetchedAtOnce = nullptr;
    void BindUnfetched(std::size_t firstEntry, std::size_t endEntry,
                       const std::vector<const TDetailListMap*>& lists) {
        for (std::size_t i = firstEntry; i < endEntry && i < Entries.size(); ++i) {
            const TEntry& e = *Entries[i];
            const TClassMap& map = *e.Map;
            for (const TClassMap* level : map.Chain())
                for (const auto& l : level->DetailLists) {
                    TDetailListState& st = *l.State(map.PartOf(*level, e.Object.Instance.get()));
                    if (st.Loaded || st.Loader || std::find(lists.begin(), lists.end(), &l) == lists.end())
                        continue;
                    BindList(e.Object, l, st, FirstIdValue(map, e.Object.Instance.get()));
                }
        }
    }

    static std::shared_ptr<TManagerCore> Alive(const std::weak_ptr<TManagerCore>& weak) {
        auto core = weak.lock();
        if (!core)
            throw EOrmException("The object manager that read the entity is gone");
        return core;
    }

    TValue LoadValue(const TClassMap& level, const std::string& column, const std::vector<TValue>& key) {
        RSqlStatement s;
        s.Sql = "SELECT " + column + " FROM " + level.QualifiedTable() + WhereKey(level, key, s.Params);
        auto rows = Rows(s);
        if (rows.empty())
            throw EObjectNotFound("The row of class " + level.ClassName + " was not found");
        return rows[0][0];
    }

    void LoadReference(const TAssociationMap& a, TProxyState& s, const void* self) {
        const TClassMap& target = Explorer->GetClassMap(a.Target);
        if (a.ReferencedColumns.empty() ||
            (target.IdColumns().size() == 1 && target.IdColumns()[0]->ColumnName == a.ReferencedColumns[0])) {
            s.Hold(Find(target, {s.JoinValue}));
            if (s.Object.Assigned() &&
                (ListHolds(s.Object, a.MemberName, self) || HoldsStrongly(s.Object, self)))
                s.HoldWeakly(s.JoinValue);
            return;
        }
        const TColumnMap* column = target.FindColumnByName(a.ReferencedColumns[0]);
        if (!column)
            throw EMappingError("Column " + a.ReferencedColumns[0] + " not found in class " +
                                target.ClassName);
        TCriteria<> c(Explorer, target.Class, weak_from_this());
        c.Add(Linq().Eq(column->MemberName, s.JoinValue));
        s.Hold(c.UniqueObject());
        if (s.Object.Assigned() && HoldsStrongly(s.Object, self))
            s.HoldWeakly(s.JoinValue);
    }

    // Whether from holds target through strong references and detail lists read so far. A reference read from
    // the database that closes such a cycle (a state whose capital's state is that state) holds its object
    // weakly, as a detail item holds its owner; otherwise the objects of the cycle keep one another alive
    // after every caller and the manager let them go. Only what is already in memory is walked.
    bool HoldsStrongly(const TObjectRef& from, const void* target) const {
        std::set<const void*> visited;
        std::vector<TObjectRef> pending{from};
        while (!pending.empty()) {
            TObjectRef o = pending.back();
            pending.pop_back();
            if (o.Instance.get() == target)
                return true;
            const TClassMap* map = Explorer->FindClassMap(o.Class);
            if (!map || !visited.insert(o.Instance.get()).second)
                continue;
            for (const TClassMap* level : map->Chain()) {
                void* part = map->PartOf(*level, o.Instance.get());
                for (const auto& a : level->Associations)
                    if (a.State) {
                        const TProxyState& st = *a.State(part);
                        if (st.Loaded && st.Object.Assigned())
                            pending.push_back(st.Object);
                    }
                for (const auto& l : level->DetailLists) {
                    const TDetailListState& st = *l.State(part);
                    if (st.Loaded)
                        pending.insert(pending.end(), st.Items.begin(), st.Items.end());
                }
            }
        }
        return false;
    }

    // Whether a loaded detail list of owner, mapped by the detail's member mappedBy, holds the item.
    bool ListHolds(const TObjectRef& owner, const std::string& mappedBy, const void* item) const {
        const TClassMap* map = Explorer->FindClassMap(owner.Class);
        if (!map)
            return false;
        for (const TClassMap* level : map->Chain())
            for (const auto& l : level->DetailLists) {
                if (l.MappedBy != mappedBy)
                    continue;
                const TDetailListState& st = *l.State(map->PartOf(*level, owner.Instance.get()));
                if (st.Loaded && std::any_of(st.Items.begin(), st.Items.end(),
                                             [&](const TObjectRef& i) { return i.Instance.get() == item; }))
                    return true;
            }
        return false;
    }

    // The reference of a detail item back to its owner (the member the list is mapped by); null when the list
    // has none.
    TProxyState* BackReference(const TDetailListMap& list, const TObjectRef& item) const {
        if (list.MappedBy.empty())
            return nullptr;
        const TClassMap* itemMap = Explorer->FindClassMap(item.Class);
        if (!itemMap)
            return nullptr;
        for (const TClassMap* level : itemMap->Chain())
            if (const TAssociationMap* a = level->FindAssociation(list.MappedBy); a && a->State)
                return a->State(itemMap->PartOf(*level, item.Instance.get()));
        return nullptr;
    }

    // The owner holds the items of its loaded list, so their references back to it hold it weakly (see
    // TProxyState); an item taken out of the list holds its owner strongly again.
    void HoldOwnerWeakly(const TDetailListMap& list, const TObjectRef& item, const void* owner,
                         const TValue& ownerKey) const {
        HoldOwnerWeakly(BackReference(list, item), owner, ownerKey);
    }
    static void HoldOwnerWeakly(TProxyState* s, const void* owner, const TValue& ownerKey) {
        if (!s || !s->IsLoaded() || s->Current().Instance.get() != owner)
            return;
        if (s->HeldWeakly())
            s->JoinValue = ownerKey; // held weakly already (a body the REST layer read): the key it has now
        else
            s->HoldWeakly(ownerKey);
    }
    void HoldOwnerStrongly(const TDetailListMap& list, const TObjectRef& item, const void* owner) const {
        TProxyState* s = BackReference(list, item);
        if (s && s->HeldWeakly() && s->Current().Instance.get() == owner)
            s->HoldStrongly();
    }

    // The column of the detail table that holds the owner's key.
    std::string DetailJoinColumn(const TDetailListMap& list, const TClassMap& detail) const {
        if (!list.ForeignJoinColumn.empty())
            return list.ForeignJoinColumn;
        for (const TClassMap* level : detail.Chain())
            if (const TAssociationMap* a = level->FindAssociation(list.MappedBy);
                a && a->JoinColumns.size() == 1)
                return a->JoinColumns[0];
        throw EMappingError("Detail list " + list.MemberName + ": member \"" + list.MappedBy +
                            "\" is not a reference of class \"" + detail.ClassName + "\"");
    }

    // "A.ID DESC" from "ID DESC"; only columns of the detail class are taken.
    static std::string OrderText(const TDetailListMap& list, const TClassMap& detail,
                                 const char* alias = "A.") {
        std::string text;
        std::size_t pos = 0;
        while (pos <= list.OrderBy.size() && !list.OrderBy.empty()) {
            auto comma = list.OrderBy.find(',', pos);
            std::string part =
                list.OrderBy.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            std::vector<std::string> words;
            std::string word;
            for (char ch : part + " ") {
                if (std::isspace(static_cast<unsigned char>(ch))) {
                    if (!word.empty())
                        words.push_back(word);
                    word.clear();
                } else {
                    word += ch;
                }
            }
            std::string direction = words.size() == 2 ? words[1] : "ASC";
            direction = Platform::Rtl::AsciiUpperCase(direction);
            if (words.empty() || words.size() > 2 || !detail.FindColumnByName(words[0]) ||
                (direction != "ASC" && direction != "DESC"))
                throw EMappingError("Detail list " + list.MemberName + " has an invalid order \"" +
                                    list.OrderBy + "\"");
            text += (text.empty() ? "" : ", ") + std::string(alias) +
                    detail.FindColumnByName(words[0])->ColumnName + " " + direction;
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
        return text;
    }

    // The items of the owner's list; their references back to the owner (not read yet) are the owner.
    // The statement that reads one owner's list and the type of its parameter, written once per manager.
    struct RListStatement {
        std::string Sql;
        TColumnType KeyType = TColumnType::Integer;
    };
    std::unordered_map<const TDetailListMap*, RListStatement> ListStatements;

    void LoadList(const TDetailListMap& list, const TValue& ownerKey, TDetailListState& state,
                  const TObjectRef& owner) {
        const TClassMap& detail = Explorer->GetClassMap(list.Target);
        auto known = ListStatements.find(&list);
        if (known == ListStatements.end()) {
            RListStatement text;
            std::string column = DetailJoinColumn(list, detail);
            if (const TColumnMap* typed = detail.FindColumnByName(column))
                text.KeyType = typed->Type;
            text.Sql = "SELECT " + SelectList(detail, "A.") + " FROM " + detail.QualifiedTable() +
                       " A WHERE A." + column + " = :P1";
            std::string order = OrderText(list, detail);
            if (!order.empty())
                text.Sql += " ORDER BY " + order;
            known = ListStatements.emplace(&list, std::move(text)).first;
        }
        std::vector<RSqlParam> params{{"P1", ownerKey, known->second.KeyType, false}};
        std::vector<TObjectRef> items;
        auto rows = Run(known->second.Sql, params, true)->TakeRecords();
        items.reserve(rows.size());
        for (auto& row : rows)
            items.push_back(Materialize(detail, std::move(row)));
        FillList(list, state, owner, ownerKey, std::move(items));
    }

    // Puts the items read for the owner into its list; their references back to the owner (not read yet) are
    // the owner.
    void FillList(const TDetailListMap& list, TDetailListState& state, const TObjectRef& owner,
                  const TValue& ownerKey, std::vector<TObjectRef> items) const {
        // The items are mostly of one class: the member that refers back is looked up once per class.
        std::type_index lastClass = typeid(void);
        const TClassMap* itemMap = nullptr;
        const TClassMap* backLevel = nullptr;
        const TAssociationMap* backMember = nullptr;
        for (const auto& item : items) {
            if (item.Class != lastClass) {
                lastClass = item.Class;
                itemMap = list.MappedBy.empty() ? nullptr : Explorer->FindClassMap(item.Class);
                backLevel = nullptr;
                backMember = nullptr;
                if (itemMap)
                    for (const TClassMap* level : itemMap->Chain())
                        if (const TAssociationMap* a = level->FindAssociation(list.MappedBy); a && a->State) {
                            backLevel = level;
                            backMember = a;
                            break;
                        }
            }
            TProxyState* back =
                backMember ? backMember->State(itemMap->PartOf(*backLevel, item.Instance.get())) : nullptr;
            if (back && !back->IsLoaded() && owner.Assigned()) {
                back->Hold(owner);
                back->Loaded = true;
            }
            HoldOwnerWeakly(back, owner.Instance.get(), ownerKey);
        }
        state.Loaded = true;
        state.Items = items;
        state.Baseline = std::move(items);
    }

    // Reads the named detail lists of the owners at once: one statement per list gives the items of every
    // owner whose list is not read yet, found by ownerKeys (the criteria that gave the owners, selecting
    // their keys). An owner whose list was read before keeps it as it is.
    void FetchLists(const TClassMap& map, const std::vector<TObjectRef>& owners,
                    const std::vector<std::string>& names, const RSqlStatement& ownerKeys);

    TEntry& Attach(const TObjectRef& o, const TClassMap& map, bool withSnapshot, bool fromDatabase = false) {
        return Attach(o, map, withSnapshot, fromDatabase, KeyOf(map, map.GetIdValues(o.Instance.get())));
    }
    // As Attach, with the key known; a snapshot given is the entity's values in snapshot order.
    TEntry& Attach(TObjectRef o, const TClassMap& map, bool withSnapshot, bool fromDatabase, RIdentity key,
                   std::vector<TValue>* snapshot = nullptr) {
        if (ByKey.Contains(key))
            throw EObjectAlreadyPersistent("Another instance of class " + map.ClassName +
                                           " with the same key is already managed");
        Bind(o, map, fromDatabase);
        std::unique_ptr<TEntry> entry(new (Nodes) TEntry);
        if (snapshot)
            entry->Snapshot = std::move(*snapshot);
        else if (withSnapshot)
            entry->Snapshot = Values(map, o.Instance.get());
        entry->Object = std::move(o);
        entry->Map = &map;
        entry->Key = std::move(key);
        TEntry* raw = entry.get();
        Entries.push_back(std::move(entry));
        try {
            ByKey.Assign(raw->Key, raw);
            ByInstance.Assign(raw->Object.Instance.get(), raw);
        } catch (...) {
            ByKey.Erase(raw->Key);
            Entries.pop_back();
            throw;
        }
        return *raw;
    }

    // Room for count more entries, so that a large read does not grow the maps step by step.
    // Growth stays geometric, so that many small reads do not rebuild the maps each time.
    void Reserve(std::size_t count) {
        const std::size_t wanted = Entries.size() + count;
        if (wanted <= Entries.capacity())
            return;
        const std::size_t room = std::max(wanted, 2 * Entries.size());
        Entries.reserve(room);
        ByKey.Reserve(room);
        ByInstance.Reserve(room);
    }

    void Detach(TEntry* entry) {
        CaptureBefore();
        ByKey.Erase(entry->Key);
        ByInstance.Erase(entry->Object.Instance.get());
        auto it =
            std::find_if(Entries.begin(), Entries.end(), [&](const auto& e) { return e.get() == entry; });
        if (Detached)
            Detached->push_back(std::move(*it));
        Entries.erase(it);
    }

    // Runs body and commits, in one transaction. When anything fails, the entries are put back exactly as
    // they were before: those that body attached are detached (the objects are new again), and those it
    // detached (orphans, removed objects) are attached again with their snapshots, since their rows were
    // rolled back.
    template <class F> void InTransaction(F&& body) {
        RBefore before;
        before.Count = Entries.size();
        Befores.push_back(&before);
        std::vector<std::unique_ptr<TEntry>> detached;
        auto* outer = std::exchange(Detached, &detached);
        ROperation operation(*this);
        try {
            // Inside the caller's transaction a nested handle would commit nothing, so none is made.
            std::shared_ptr<Platform::Db::IDBTransaction> tx;
            if (!Connection->InTransaction() || Connection->Lost())
                tx = Connection->BeginTransaction();
            body();
            if (tx)
                tx->Commit();
        } catch (...) {
            Detached = outer;
            Befores.pop_back();
            CaptureBefore(before);
            CaptureBefore();
            Restore(before.List, detached);
            throw;
        }
        Befores.pop_back();
        Detached = outer;
        // An operation run from an event handler of another hands what it detached to that one, which may
        // still fail and put them back.
        if (outer)
            for (auto& e : detached)
                outer->push_back(std::move(e));
    }
    void Restore(const std::vector<TEntry*>& before, std::vector<std::unique_ptr<TEntry>>& detached);

    // The entries managed when an operation began. Until the first entry leaves, the operation only appends
    // entries, so they are the first Count entries; they are listed only then (a list per operation would
    // make a batch of operations on a large identity map quadratic).
    struct RBefore {
        std::size_t Count = 0;
        bool Captured = false;
        std::vector<TEntry*> List;
    };
    std::vector<RBefore*> Befores; // the operations running, outermost first
    void CaptureBefore(RBefore& b) {
        if (b.Captured)
            return;
        b.List.reserve(b.Count);
        for (std::size_t i = 0; i < b.Count && i < Entries.size(); ++i)
            b.List.push_back(Entries[i].get());
        b.Captured = true;
    }
    // Before any entry leaves the identity map.
    void CaptureBefore() {
        for (RBefore* b : Befores)
            CaptureBefore(*b);
    }

    // The managed entity of a row of map's table read by a criteria or a find: the instance already held for
    // its key, or a new one of its own class (a subclass whose table has the key) filled from its rows.
    TObjectRef Materialize(const TClassMap& map, const std::vector<TValue>& row) {
        return Materialize(map, std::vector<TValue>(row));
    }
    TObjectRef Materialize(const TClassMap& map, std::vector<TValue>&& row) {
        const RClassStatements* known = StatementsOf(map);
        auto own = known && !known->HasLazyColumns && row.size() == map.Columns.size()
                       ? std::move(row)
                       : Expand(map, std::move(row));
        RIdentity key =
            IdentityOf(RootOf(map), map.IdColumnIndexes.size(),
                       [&](std::size_t i) -> const TValue& { return own[map.IdColumnIndexes[i]]; });
        if (TEntry* managed = ByKey.Find(key))
            return managed->Object;
        // A class of one table with no subclasses: the row is all there is to read, and the values it holds
        // become the snapshot where the member reads them back alike (the snapshot compares as Get gives).
        if (known ? known->SingleTable : !map.Parent && !Explorer->HasSubclasses(map.Class)) {
            auto instance = map.Create();
            for (std::size_t i = 0; i < map.Columns.size(); ++i) {
                const TColumnMap& c = map.Columns[i];
                if (c.LazyState)
                    continue;
                if (!c.SetAndEquals(instance.get(), own[i]))
                    own[i] = c.Get(instance.get());
            }
            return Attach({std::move(instance), map.Class}, map, true, true, std::move(key), &own).Object;
        }
        std::vector<TValue> id;
        id.reserve(map.IdColumnIndexes.size());
        for (auto i : map.IdColumnIndexes)
            id.push_back(own[i]);
        std::map<const TClassMap*, std::vector<TValue>> rows{{&map, std::move(own)}};
        const TClassMap* actual = ReadHierarchy(map, id, rows);
        auto instance = actual->Create();
        Fill(*actual, instance.get(), rows);
        return Attach({instance, actual->Class}, *actual, true, true).Object;
    }

    TObjectRef Find(const TClassMap& map, const std::vector<TValue>& id) {
        if (std::any_of(id.begin(), id.end(), [](const TValue& v) { return v.IsNull(); }))
            return {};
        if (TEntry* known = ByKey.Find(KeyOf(map, id)))
            return known->Object;
        auto row = ReadLevel(map, id);
        if (row.empty())
            return {};
        std::vector<TValue> selected;
        selected.reserve(map.Columns.size());
        for (std::size_t i = 0; i < map.Columns.size(); ++i)
            if (!map.Columns[i].LazyState)
                selected.push_back(std::move(row[i]));
        return Materialize(map, std::move(selected));
    }

    // The parameters of the explorer's insert statements, filled again by each save (see Insert).
    std::vector<RSqlParam> InsertParams;
    // Inserts the row of every table of the entity, the root first; extra columns go to its own table.
    // snapshot, when given, receives the values written in snapshot order where one table and the explorer's
    // statement hold the entity (and is left empty otherwise).
    void Insert(const TClassMap& map, const void* instance,
                const std::vector<std::pair<std::string, TValue>>& extra = {},
                std::vector<TValue>* snapshot = nullptr) {
        for (const TClassMap* level : map.Chain()) {
            const void* part = map.PartOf(*level, instance);
            RSqlStatement s;
            // The explorer's text serves unless a large value is still unread or extra columns come along.
            const RClassStatements* fixed =
                level == &map && !extra.empty() ? nullptr : Explorer->Statements(*level);
            if (fixed && std::none_of(level->Columns.begin(), level->Columns.end(), [&](const TColumnMap& c) {
                    return c.LazyState && !c.LazyState(const_cast<void*>(part))->Loaded;
                })) {
                // The parameters of the last insert are filled again: their names stay, and their values were
                // moved into the query. An insert run meanwhile (from a handler) finds none and makes its
                // own.
                std::vector<RSqlParam> params = std::move(InsertParams);
                params.resize(fixed->InsertColumns.size());
                // Every large value is read here, so the snapshot is the members' values as Get gives them.
                const bool snapshotted = snapshot && map.Chain().size() == 1;
                if (snapshotted) {
                    snapshot->reserve(level->Columns.size());
                    for (const auto& c : level->Columns)
                        snapshot->push_back(c.Get(part));
                }
                for (std::size_t n = 0; n < params.size(); ++n) {
                    const TColumnMap& c = level->Columns[fixed->InsertColumns[n]];
                    RSqlParam& p = params[n];
                    if (p.Name.empty())
                        p.Name = ParamName(n + 1);
                    p.Value = snapshotted ? ParamValue(c, (*snapshot)[fixed->InsertColumns[n]])
                                          : ParamValue(c, c.Get(part));
                    p.Type = c.Type;
                    p.Secret = c.Secret;
                }
                Run(fixed->Insert, params, false);
                InsertParams = std::move(params);
                continue;
            }
            std::string columns, values;
            for (const auto& c : level->Columns) {
                if (c.NoInsert || (c.LazyState && !c.LazyState(const_cast<void*>(part))->Loaded))
                    continue;
                s.Params.push_back(Param(c, c.Get(part), s.Params.size() + 1));
                columns += (columns.empty() ? "" : ", ") + c.ColumnName;
                values += (values.empty() ? ":" : ", :") + s.Params.back().Name;
            }
            if (level == &map)
                for (const auto& [column, value] : extra) {
                    if (level->FindColumnByName(column))
                        continue;
                    s.Params.push_back(
                        {"P" + std::to_string(s.Params.size() + 1), value, TColumnType::Integer, false});
                    columns += (columns.empty() ? "" : ", ") + column;
                    values += (values.empty() ? ":" : ", :") + s.Params.back().Name;
                }
            s.Sql = "INSERT INTO " + level->QualifiedTable() + " (" + columns + ") VALUES (" + values + ")";
            Run(s, false);
        }
    }

    // The rows of InsertAll: each level's parameters, row after row, written on PostgreSQL as one COPY a
    // table (IDBConnection::InsertRows), on Firebird a row a statement.
    struct RPendingRows {
        const TClassMap* Level = nullptr;
        const RClassStatements* Fixed = nullptr;
        std::vector<RSqlParam> Params;
        std::size_t Rows = 0;
    };

    static bool WrittenAtOnce(const TClassMap& map, const TMappingExplorer& explorer) {
        for (const TClassMap* level : map.Chain()) {
            const RClassStatements* fixed = explorer.Statements(*level);
            if (!fixed || !level->Associations.empty() || !level->DetailLists.empty() ||
                fixed->HasLazyColumns)
                return false;
        }
        return true;
    }

    void InsertAll(const std::vector<TObjectRef>& entities) {
        std::vector<RPendingRows> pending;
        std::vector<const TObjectRef*> others;
        for (const auto& o : entities) {
            const TClassMap& map = MapOf(o);
            if (EntryOf(o))
                throw EObjectAlreadyPersistent("The entity of class " + map.ClassName +
                                               " is already managed");
            Validate(map, o.Instance.get());
            if (!WrittenAtOnce(map, *Explorer)) {
                others.push_back(&o);
                continue;
            }
            AssignNewKey(o, map);
            // Parents' tables come first in every chain, so a level's rows follow those of the level above.
            for (const TClassMap* level : map.Chain()) {
                auto rows = std::find_if(pending.begin(), pending.end(),
                                         [&](const RPendingRows& r) { return r.Level == level; });
                if (rows == pending.end()) {
                    pending.push_back({level, Explorer->Statements(*level), {}, 0});
                    rows = std::prev(pending.end());
                    // Room for every entity at once: a parameter is copied, not moved, when the list grows.
                    rows->Params.reserve(entities.size() * rows->Fixed->InsertColumns.size());
                }
                const void* part = map.PartOf(*level, o.Instance.get());
                for (std::size_t index : rows->Fixed->InsertColumns) {
                    const TColumnMap& c = level->Columns[index];
                    rows->Params.push_back({{}, ParamValue(c, c.Get(part)), c.Type, c.Secret});
                }
                ++rows->Rows;
            }
        }
        for (auto& rows : pending)
            WriteRows(rows);
        // After the rows above, which refer to nothing, so that these may refer to them.
        for (const TObjectRef* o : others) {
            std::array<std::byte, 2048> room;
            std::pmr::monotonic_buffer_resource memory(room.data(), room.size());
            TVisiting visiting(&memory);
            SaveGraph(*o, MapOf(*o), {}, visiting, true);
        }
    }

    void WriteRows(RPendingRows& rows) {
        const std::size_t width = rows.Fixed->InsertColumns.size();
        if (Dialect != TSqlDialect::Firebird) {
            std::vector<std::string> columns;
            columns.reserve(width);
            for (std::size_t index : rows.Fixed->InsertColumns)
                columns.push_back(rows.Level->Columns[index].ColumnName);
            const std::string table = rows.Level->QualifiedTable();
            if (Explorer->Events().HasSqlExecutingHandlers()) {
                for (std::size_t i = 0; i < rows.Params.size(); ++i)
                    rows.Params[i].Name = ParamName(i + 1);
                Explorer->Events().RaiseSqlExecuting(
                    {Platform::Db::CopyCommand(table, columns), rows.Params});
            }
            std::vector<TValue> values;
            values.reserve(rows.Params.size());
            for (auto& p : rows.Params)
                values.push_back(std::move(p.Value));
            Connection->InsertRows(table, columns, values);
            return;
        }
        // Firebird's INSERT takes one row of values.
        const std::string& sql = rows.Fixed->Insert;
        for (std::size_t row = 0; row < rows.Rows; ++row) {
            std::vector<RSqlParam> params;
            params.reserve(width);
            for (std::size_t n = 0; n < width; ++n) {
                RSqlParam& p = rows.Params[row * width + n];
                p.Name = ParamName(n + 1);
                params.push_back(std::move(p));
            }
            Run(sql, params, false, false);
        }
    }

    void ClearModified(const TClassMap& map, void* instance) const {
        for (const TClassMap* level : map.Chain()) {
            void* part = map.PartOf(*level, instance);
            for (const auto& c : level->Columns)
                if (c.LazyState)
                    c.LazyState(part)->Modified = false;
        }
    }

    TValue GenerateKey(const TObjectRef& o, const TClassMap& map);
    // A new entity of a class with a generated key gets it in its key member (nothing for a class without
    // one).
    void AssignNewKey(const TObjectRef& o, const TClassMap& map) {
        if (map.IdKind == TIdGeneratorKind::None)
            return;
        TValue id = GenerateKey(o, map);
        if (id.IsNull())
            throw EOrmException("No key was generated for an entity of class " + map.ClassName);
        if (map.IdMembers.size() == 1)
            map.IdColumn(0).Set(o.Instance.get(), id);
        else
            map.SetIdValues(o.Instance.get(), {id});
    }

    // The columns of a managed entity that differ from its snapshot, with their current values, in snapshot
    // order; Full when the entity has no snapshot (attached for update), and then every column is in it.
    struct RChanges {
        bool Full = false;
        std::vector<std::pair<std::size_t, TValue>> Slots;
        bool Empty() const { return !Full && Slots.empty(); }
    };
    // Only what differs is read out of the entity: the members are compared with the snapshot in place.
    RChanges Changes(const TEntry& entry) {
        const TClassMap& map = *entry.Map;
        const auto& slots = Slots(map);
        RChanges result;
        result.Full = entry.Snapshot.empty();
        const void* instance = entry.Object.Instance.get();
        for (std::size_t n = 0; n < slots.size(); ++n) {
            const auto& c = slots[n].Column();
            const void* part = map.PartOf(*slots[n].Level, instance);
            const bool lazyUnread = c.LazyState && !c.LazyState(const_cast<void*>(part))->Loaded;
            if (result.Full)
                result.Slots.emplace_back(n, lazyUnread ? TValue() : c.Get(part));
            else if (!c.Equals(part, entry.Snapshot[n]))
                result.Slots.emplace_back(n, lazyUnread ? TValue() : c.Get(part));
            else if (c.LazyState && !lazyUnread && c.LazyState(const_cast<void*>(part))->Modified)
                result.Slots.emplace_back(n, c.Get(part)); // written again, though to the value it had
        }
        return result;
    }

    // An UPDATE of one table: its text is one the manager keeps (Text) or one written for it (Statement.Sql).
    // Guarded: its condition holds the values as read of the columns it changes, so that it touches no row
    // when another session changed one of them (or deleted the row) meanwhile.
    struct RUpdateStatement {
        const std::string* Text = nullptr;
        RSqlStatement Statement;
        bool Guarded = false;
        const std::string& Sql() const { return Text ? *Text : Statement.Sql; }
    };
    // The columns whose value as read goes into an update's condition: those a database compares exactly with
    // the value read back (not large values, nor floating numbers and time stamps, whose fractions the read
    // may round), so that a row nobody else touched never fails the comparison. A member that cannot hold
    // null reads a null column as its type's empty value, which is then its value as read: such a value
    // matches null too in the condition.
    static bool EmptyValue(const TValue& v) {
        switch (v.Type()) {
        case TVarType::String:
            return v.AsString().empty();
        case TVarType::Integer:
        case TVarType::Int64:
            return v.AsInt64() == 0;
        case TVarType::Decimal:
            return v.AsDecimal().IsZero();
        case TVarType::Boolean:
            return !v.AsBoolean();
        case TVarType::DateTime:
            return v.AsDateTime() == Platform::Rtl::TDateTime();
        default:
            return false;
        }
    }
    static bool Guardable(const TColumnMap& c) {
        switch (c.Type) {
        case TColumnType::Integer:
        case TColumnType::Int64:
        case TColumnType::String:
        case TColumnType::Decimal:
        case TColumnType::Date:
        case TColumnType::Boolean:
            return !c.LazyState;
        default:
            return false;
        }
    }
    // The UPDATEs of the entity's changed columns, one per table; none when nothing changed. Validates first.
    std::vector<RUpdateStatement> PrepareUpdate(const TEntry& entry, const RChanges& changes) {
        const TClassMap& map = *entry.Map;
        const auto& slots = Slots(map);
        std::vector<RUpdateStatement> result;
        if (changes.Empty())
            return result;
        std::vector<TValue> key;
        key.reserve(map.IdColumnIndexes.size());
        for (auto i : map.IdColumnIndexes) {
            std::size_t at = slots.size() - map.Columns.size() + i;
            if (!entry.Snapshot.empty()) {
                key.push_back(entry.Snapshot[at]);
                continue;
            }
            auto found = std::find_if(changes.Slots.begin(), changes.Slots.end(),
                                      [&](const auto& p) { return p.first == at; });
            key.push_back(found != changes.Slots.end() ? found->second : TValue());
        }
        bool validated = false;
        for (const TClassMap* level : map.Chain()) {
            RUpdateStatement update;
            RSqlStatement& s = update.Statement;
            s.Params.reserve(changes.Slots.size() + key.size());
            // The columns written, by position in the level (a level of up to 64 columns); the text of a set
            // of columns is written once per manager.
            const bool byMask = level->Columns.size() <= 64;
            std::uint64_t mask = 0, nulls = 0, empties = 0;
            std::string set;
            void* part = map.PartOf(*level, entry.Object.Instance.get());
            // The values as read of the written columns that the condition compares (none without a
            // snapshot).
            std::array<std::pair<std::size_t, const TValue*>, 16> guardRoom;
            std::vector<std::pair<std::size_t, const TValue*>> guardMore;
            std::size_t guards = 0;
            for (const auto& [n, value] : changes.Slots) {
                if (slots[n].Level != level)
                    continue;
                const auto& c = slots[n].Column();
                if (IsKeyColumn(*level, slots[n].Index) || c.NoUpdate)
                    continue;
                if (c.LazyState) {
                    const TLazyValueState* st = c.LazyState(part);
                    if (!st->Loaded || (!changes.Full && !st->Modified))
                        continue;
                }
                s.Params.push_back(Param(c, value, s.Params.size() + 1));
                if (byMask)
                    mask |= std::uint64_t{1} << slots[n].Index;
                else
                    set += (set.empty() ? "" : ", ") + c.ColumnName + " = :" + s.Params.back().Name;
                if (!changes.Full && Guardable(c)) {
                    const TValue& read = entry.Snapshot[n];
                    if (byMask && read.IsNull())
                        nulls |= std::uint64_t{1} << slots[n].Index;
                    else if (byMask && EmptyValue(read))
                        empties |= std::uint64_t{1} << slots[n].Index;
                    if (guards < guardRoom.size())
                        guardRoom[guards] = {n, &read};
                    else
                        guardMore.emplace_back(n, &read);
                    ++guards;
                }
            }
            if (s.Params.empty())
                continue;
            update.Guarded = !changes.Full;
            const auto guardAt = [&](std::size_t i) {
                return i < guardRoom.size() ? guardRoom[i] : guardMore[i - guardRoom.size()];
            };
            // " AND C = :Pn" per compared column (" AND C IS NULL" for one read as null, " AND (C = :Pn OR C
            // IS NULL)" for an empty value), appending the values.
            const auto guardText = [&](std::vector<RSqlParam>& AParams, bool AText) {
                std::string text;
                for (std::size_t i = 0; i < guards; ++i) {
                    const auto [n, read] = guardAt(i);
                    const auto& c = slots[n].Column();
                    if (read->IsNull()) {
                        if (AText)
                            text += " AND " + c.ColumnName + " IS NULL";
                        continue;
                    }
                    AParams.push_back(Param(c, *read, AParams.size() + 1));
                    if (AText && EmptyValue(*read))
                        text += " AND (" + c.ColumnName + " = :" + AParams.back().Name + " OR " +
                                c.ColumnName + " IS NULL)";
                    else if (AText)
                        text += " AND " + c.ColumnName + " = :" + AParams.back().Name;
                }
                return text;
            };
            if (!validated) {
                Validate(map, entry.Object.Instance.get());
                CheckReferences(map, entry.Object.Instance.get());
                validated = true;
            }
            if (byMask) {
                // One text per set of columns written and, among those compared, read as null.
                auto [text, added] =
                    UpdateTexts.try_emplace({level, mask, guards > 0 ? nulls : ~std::uint64_t{0}, empties});
                if (added) {
                    std::size_t count = 0;
                    for (std::size_t i = 0; i < level->Columns.size(); ++i)
                        if (mask & (std::uint64_t{1} << i))
                            set += (set.empty() ? "" : ", ") + level->Columns[i].ColumnName + " = :P" +
                                   std::to_string(++count);
                    std::vector<RSqlParam> keyParams(count);
                    const std::string where = WhereKey(*level, key, keyParams);
                    text->second = "UPDATE " + level->QualifiedTable() + " SET " + set + where +
                                   guardText(keyParams, true);
                }
                update.Text = &text->second; // the texts are kept by the manager and never change
                KeyParams(*level, key, s.Params);
                guardText(s.Params, false);
            } else {
                s.Sql = "UPDATE " + level->QualifiedTable() + " SET " + set + WhereKey(*level, key, s.Params);
                s.Sql += guardText(s.Params, true); // after the key's values
            }
            result.push_back(std::move(update));
        }
        return result;
    }

    struct RUpdateText {
        const TClassMap* Level;
        std::uint64_t Columns;
        std::uint64_t Nulls; // all ones for an update without a condition on its values
        std::uint64_t Empties;
        friend bool operator==(const RUpdateText&, const RUpdateText&) = default;
    };
    struct RUpdateTextHash {
        std::size_t operator()(const RUpdateText& k) const {
            return RIdentityHash::Mix(
                std::hash<const void*>()(k.Level),
                std::hash<std::uint64_t>()((k.Columns * 31 + k.Nulls) * 31 + k.Empties));
        }
    };
    std::unordered_map<RUpdateText, std::string, RUpdateTextHash> UpdateTexts;

    // The snapshot once the changes are written.
    static void Apply(TEntry& entry, RChanges&& changes) {
        if (changes.Full) {
            entry.Snapshot.clear();
            entry.Snapshot.reserve(changes.Slots.size());
            for (auto& [n, value] : changes.Slots)
                entry.Snapshot.push_back(std::move(value));
            return;
        }
        for (auto& [n, value] : changes.Slots)
            entry.Snapshot[n] = std::move(value);
    }

    TColumnValueMap ValueMap(const TClassMap& map, const std::vector<TValue>& values, const void* instance) {
        TColumnValueMap result;
        const auto& slots = Slots(map);
        for (std::size_t n = 0; n < slots.size() && n < values.size(); ++n) {
            const auto& c = slots[n].Column();
            if (c.LazyState && !c.LazyState(map.PartOf(*slots[n].Level, const_cast<void*>(instance)))->Loaded)
                continue;
            if (!result.Contains(c.ColumnName))
                result.Add(c.ColumnName, values[n]);
        }
        return result;
    }

    // Copies the column values, the references' objects and the large values read so far.
    void Copy(const TObjectRef& from, const TClassMap& map, const TObjectRef& to, bool mergeReferences) {
        for (const TClassMap* level : map.Chain()) {
            void* src = map.PartOf(*level, from.Instance.get());
            void* dst = map.PartOf(*level, to.Instance.get());
            for (const auto& c : level->Columns) {
                if (!c.AssociationMember.empty() || (c.LazyState && !c.LazyState(src)->Loaded))
                    continue;
                c.Set(dst, c.Get(src));
            }
            for (const auto& a : level->Associations) {
                if (!a.State) {
                    continue;
                }
                TProxyState& s = *a.State(src);
                TProxyState& d = *a.State(dst);
                d.JoinValue = s.JoinValue;
                d.Loaded = s.IsLoaded();
                TObjectRef object = d.Loaded ? s.Current() : TObjectRef{};
                d.Hold(object);
                if (mergeReferences && object.Assigned() && a.Cascade.Contains(TCascadeType::Merge) &&
                    !EntryOf(object))
                    d.Hold(MergeOrReplicate(object, false));
                else if (s.HeldWeakly())
                    d.HoldWeakly(s.JoinValue);
            }
        }
    }

    TObjectRef CopyOf(const TObjectRef& from, const TClassMap& map, const TObjectRef& to) {
        Copy(from, map, to, true);
        MergeLists(from, map, to);
        return to;
    }

    void MergeLists(const TObjectRef& from, const TClassMap& map, const TObjectRef& to) {
        if (from.Instance == to.Instance)
            return;
        for (const TClassMap* level : map.Chain())
            for (const auto& l : level->DetailLists) {
                TDetailListState& s = *l.State(map.PartOf(*level, from.Instance.get()));
                if (!s.Loaded || !l.Cascade.Contains(TCascadeType::Merge))
                    continue;
                TDetailListState& d = *l.State(map.PartOf(*level, to.Instance.get()));
                d.Load();
                std::vector<TObjectRef> items;
                for (const auto& item : s.Items)
                    items.push_back(EntryOf(item) ? item : MergeOrReplicate(item, false));
                d.Items = std::move(items);
                // The merged items refer back to the managed owner, not to the copy merged into it, and hold
                // it weakly as items of its list.
                const TValue ownerKey = FirstIdValue(map, to.Instance.get());
                for (const auto& item : d.Items) {
                    TProxyState* back = BackReference(l, item);
                    if (!back)
                        continue;
                    const TObjectRef current = back->IsLoaded() ? back->Current() : TObjectRef{};
                    if (current.Instance == from.Instance) {
                        back->Hold(to);
                        back->Loaded = true;
                    }
                    HoldOwnerWeakly(back, to.Instance.get(), ownerKey);
                }
            }
    }

    TObjectRef MergeOrReplicate(const TObjectRef& o, bool replicate);

    // An object reached through a save cascade that this manager does not hold. With a generated key (a
    // sequence or a generator), a key means the row exists (another manager read it): it is attached as
    // Update attaches, never inserted again under a new key. Without one, or with a key the program sets, it
    // is saved.
    void SaveOrAttach(const TObjectRef& o, const std::vector<std::pair<std::string, TValue>>& extra,
                      TVisiting& visiting) {
        const TClassMap& map = MapOf(o);
        if (map.IdKind != TIdGeneratorKind::None && map.HasIdValue(o.Instance.get())) {
            if (!ByKey.Contains(KeyOf(map, o.Instance.get())))
                Attach(o, map, false);
            return;
        }
        SaveGraph(o, map, extra, visiting);
    }

    // Saves a new entity: the new objects its SaveUpdate references hold first, then its rows, then the new
    // items of its SaveUpdate detail lists.
    void SaveGraph(const TObjectRef& o, const std::vector<std::pair<std::string, TValue>>& extra,
                   TVisiting& visiting) {
        SaveGraph(o, MapOf(o), extra, visiting);
    }
    // As above, with the entity's class map (MapOf(o)); validated: the caller has just validated the entity,
    // so it is validated again only after a cascade ran.
    // With keyed, it runs once the entity has its key, before the row is written (the entity alone, not what
    // the cascades save).
    void SaveGraph(const TObjectRef& o, const TClassMap& map,
                   const std::vector<std::pair<std::string, TValue>>& extra, TVisiting& visiting,
                   bool validated = false, const std::function<void()>* keyed = nullptr) {
        if (!visiting.insert(o.Instance.get()).second)
            return;
        for (const TClassMap* level : map.Chain())
            for (const auto& a : level->Associations) {
                if (!a.State || !a.Cascade.Contains(TCascadeType::SaveUpdate))
                    continue;
                const TProxyState& s = *a.State(map.PartOf(*level, o.Instance.get()));
                TObjectRef object = s.IsLoaded() ? s.Current() : TObjectRef{};
                if (object.Assigned() && !EntryOf(object)) {
                    SaveOrAttach(object, {}, visiting);
                    validated = false;
                }
            }
        if (!validated)
            Validate(map, o.Instance.get());
        AssignNewKey(o, map);
        if (keyed && *keyed) {
            (*keyed)();
            Validate(map, o.Instance.get());
        }
        // Neither the checks nor the insert change the key, so its identity serves the attaching as well.
        RIdentity key = KeyOf(map, o.Instance.get());
        if (ByKey.Contains(key))
            throw EObjectAlreadyPersistent("Another instance of class " + map.ClassName +
                                           " with the same key is already managed");
        CheckReferences(map, o.Instance.get());
        // The values written serve as the snapshot, unless a handler of the statement may change the entity
        // before it runs.
        std::vector<TValue> snapshot;
        Insert(map, o.Instance.get(), extra,
               Explorer->Events().HasSqlExecutingHandlers() ? nullptr : &snapshot);
        ClearModified(map, o.Instance.get());
        Attach(o, map, true, false, std::move(key), snapshot.empty() ? nullptr : &snapshot);
        if (Explorer->Events().HasInsertedHandlers())
            Explorer->Events().RaiseInserted(Args(o, map));
        for (const TClassMap* level : map.Chain())
            for (const auto& l : level->DetailLists) {
                TDetailListState& st = *l.State(map.PartOf(*level, o.Instance.get()));
                st.Loaded = true;
                st.Baseline.clear();
                SyncList(o, map, l, st, visiting, nullptr);
                st.Baseline = st.Items;
            }
    }

    // Writes what changed in a loaded detail list since its baseline: new items saved (SaveUpdate), items
    // that came from elsewhere joined to the owner, items taken out collected for orphan removal.
    // The members of an item's class that refer back to the owner (the list's MappedBy), level by level from
    // the root; the items of a list are mostly of one class, so they are looked up once per class.
    struct RBackMembers {
        std::type_index Class = typeid(void);
        const TClassMap* Map = nullptr; // null: the class is not mapped in the explorer
        std::vector<std::pair<const TClassMap*, const TAssociationMap*>> Members;
        void Of(const TMappingExplorer& explorer, const TDetailListMap& list, std::type_index cls) {
            if (cls == Class && Class != typeid(void))
                return;
            Class = cls;
            Map = explorer.FindClassMap(cls);
            Members.clear();
            if (Map && !list.MappedBy.empty())
                for (const TClassMap* level : Map->Chain())
                    if (const TAssociationMap* a = level->FindAssociation(list.MappedBy); a && a->State)
                        Members.emplace_back(level, a);
        }
        // As BackReference.
        TProxyState* First(const TObjectRef& item) const {
            return Members.empty() ? nullptr
                                   : Members.front().second->State(
                                         Map->PartOf(*Members.front().first, item.Instance.get()));
        }
    };

    void SyncList(const TObjectRef& owner, const TClassMap& ownerMap, const TDetailListMap& list,
                  TDetailListState& st, TVisiting& visiting,
                  std::vector<std::pair<TObjectRef, RCollectionItemArgs>>* removed) {
        if (!st.Loaded)
            return;
        const TClassMap& detail = Explorer->GetClassMap(list.Target);
        TValue ownerKey = FirstIdValue(ownerMap, owner.Instance.get());
        RBackMembers back;
        for (const auto& item : std::vector<TObjectRef>(st.Items)) {
            if (ContainsInstance(st.Baseline, item))
                continue;
            back.Of(*Explorer, list, item.Class);
            const TClassMap& itemMap = item.Assigned() && back.Map ? *back.Map : MapOf(item);
            for (const auto& [level, a] : back.Members) {
                TProxyState& s = *a->State(itemMap.PartOf(*level, item.Instance.get()));
                bool empty = s.IsLoaded() ? !s.Current().Assigned() : s.JoinValue.IsNull();
                if (empty) {
                    s.Hold(owner);
                    s.Loaded = true;
                }
            }
            if (!EntryOf(item)) {
                if (!list.Cascade.Contains(TCascadeType::SaveUpdate))
                    throw EOrmException("The new item of detail list " + ownerMap.ClassName + "." +
                                        list.MemberName + " is not saved: the list does not cascade saves");
                std::vector<std::pair<std::string, TValue>> extra;
                if (!list.ForeignJoinColumn.empty())
                    extra.emplace_back(list.ForeignJoinColumn, ownerKey);
                SaveGraph(item, itemMap, extra, visiting);
            } else if (!list.ForeignJoinColumn.empty()) {
                RSqlStatement s;
                s.Params.push_back({"P1", ownerKey, TColumnType::Integer, false});
                s.Sql = "UPDATE " + detail.QualifiedTable() + " SET " + list.ForeignJoinColumn + " = :P1" +
                        WhereKey(itemMap, itemMap.GetIdValues(item.Instance.get()), s.Params);
                Run(s, false);
            }
            if (Explorer->Events().HasCollectionItemAddedHandlers())
                Explorer->Events().RaiseCollectionItemAdded(ItemArgs(owner, ownerMap, item, list));
        }
        if (removed)
            for (const auto& item : st.Baseline)
                if (!ContainsInstance(st.Items, item))
                    removed->emplace_back(list.Cascade.Contains(TCascadeType::RemoveOrphan) ? item
                                                                                            : TObjectRef{},
                                          ItemArgs(owner, ownerMap, item, list));
        for (const auto& item : st.Items) {
            back.Of(*Explorer, list, item.Class);
            HoldOwnerWeakly(back.First(item), owner.Instance.get(), ownerKey);
        }
        for (const auto& item : st.Baseline)
            if (!ContainsInstance(st.Items, item))
                HoldOwnerStrongly(list, item, owner.Instance.get());
    }

    // Deletes a managed entity: its Remove detail lists' items first, then its rows (its own table first),
    // then the objects of its Remove references.
    void RemoveGraph(const TObjectRef& o, std::set<const void*>& visiting) {
        TEntry* entry = EntryOf(o);
        if (!entry || !visiting.insert(o.Instance.get()).second)
            return;
        const TClassMap& map = *entry->Map;
        for (const TClassMap* level : map.Chain())
            for (const auto& l : level->DetailLists) {
                if (!l.Cascade.Contains(TCascadeType::Remove))
                    continue;
                TDetailListState& st = *l.State(map.PartOf(*level, o.Instance.get()));
                st.Load();
                for (const auto& item : std::vector<TObjectRef>(st.Items))
                    RemoveGraph(item, visiting);
                for (const auto& item : st.Baseline)
                    RemoveGraph(item, visiting);
            }
        std::vector<TValue> key = map.GetIdValues(o.Instance.get());
        if (!entry->Snapshot.empty()) {
            const auto& slots = Slots(map);
            key.clear();
            for (auto i : map.IdColumnIndexes)
                key.push_back(entry->Snapshot[slots.size() - map.Columns.size() + i]);
        }
        auto chain = map.Chain();
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            RSqlStatement s;
            const RClassStatements* fixed = Explorer->Statements(**it);
            if (fixed)
                KeyParams(**it, key, s.Params);
            else
                s.Sql = "DELETE FROM " + (*it)->QualifiedTable() + WhereKey(**it, key, s.Params);
            // A row another session deleted meanwhile is not there to remove: the caller is told, not misled.
            if (Run(fixed ? fixed->Delete : s.Sql, s.Params, false)->RowsAffected() == 0)
                throw EObjectNotFound("The row of class " + (*it)->ClassName + " in table " +
                                      (*it)->QualifiedTable() + " was not found");
        }
        std::vector<TObjectRef> targets;
        for (const TClassMap* level : chain)
            for (const auto& a : level->Associations) {
                if (!a.State || !a.Cascade.Contains(TCascadeType::Remove))
                    continue;
                const TProxyState& s = *a.State(map.PartOf(*level, o.Instance.get()));
                if (TObjectRef object = s.IsLoaded() ? s.Current() : TObjectRef{}; object.Assigned())
                    targets.push_back(object);
            }
        TObjectRef keep = entry->Object;
        Detach(entry);
        Explorer->Events().RaiseDeleted(Args(keep, map));
        for (const auto& t : targets)
            RemoveGraph(t, visiting);
    }

    // The objects that an operation with the given cascade reaches from the entity (loaded ones only).
    std::vector<TObjectRef> Cascaded(const TObjectRef& o, const TClassMap& map, TCascadeType type) const {
        std::vector<TObjectRef> result;
        for (const TClassMap* level : map.Chain()) {
            void* part = map.PartOf(*level, o.Instance.get());
            for (const auto& a : level->Associations) {
                if (!a.State || !a.Cascade.Contains(type) || !a.State(part)->IsLoaded())
                    continue;
                if (TObjectRef object = a.State(part)->Current(); object.Assigned())
                    result.push_back(object);
            }
            for (const auto& l : level->DetailLists)
                if (l.Cascade.Contains(type) && l.State(part)->Loaded)
                    for (const auto& item : l.State(part)->Items)
                        result.push_back(item);
        }
        return result;
    }

    void Flush(const std::set<const void*>* scope);
};

namespace {

class TPerformer : public ICommandPerformer {
public:
    explicit TPerformer(TManagerCore& core) : FCore(core) {}
    TValue SelectFirstField(const std::string& sql) override {
        std::vector<RSqlParam> none;
        auto ran = FCore.Run(sql, none, true);
        TValue value = ran->Eof() || ran->FieldCount() == 0 ? TValue() : ran->Fields()[0].Value();
        ran->Close();
        return value;
    }
    void Execute(const std::string& sql) override {
        std::vector<RSqlParam> none;
        FCore.Run(sql, none, false, false);
    }

private:
    TManagerCore& FCore;
};

} // namespace

TValue TManagerCore::GenerateKey(const TObjectRef& o, const TClassMap& map) {
    TPerformer performer(*this);
    if (map.IdKind == TIdGeneratorKind::Sequence) {
        auto text = SequenceSql.find(&map);
        if (text == SequenceSql.end())
            text = SequenceSql
                       .emplace(&map, TIdGeneratorContext::NextSequenceValueSql(Dialect, map.SequenceName,
                                                                                map.SequenceIncrement))
                       .first;
        return performer.SelectFirstField(text->second);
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
        TObjectRef copy{map.Create(), map.Class};
        Copy(o, map, copy, true);
        auto tx = Connection->BeginTransaction();
        TVisiting visiting;
        SaveGraph(copy, map, {}, visiting);
        tx->Commit();
        return copy;
    }
    auto key = map.GetIdValues(o.Instance.get());
    if (TEntry* known = ByKey.Find(KeyOf(map, key)))
        return CopyOf(o, map, known->Object);
    if (TObjectRef found = Find(map, key); found.Assigned())
        return CopyOf(o, map, found);
    if (!replicate)
        throw EObjectNotFound("Cannot merge an entity of class " + map.ClassName + ": its row was not found");
    TObjectRef copy{map.Create(), map.Class};
    Copy(o, map, copy, false);
    Validate(map, copy.Instance.get());
    CheckReferences(map, copy.Instance.get());
    Insert(map, copy.Instance.get());
    Attach(copy, map, true);
    Explorer->Events().RaiseInserted(Args(copy, map));
    return copy;
}

void TManagerCore::Restore(const std::vector<TEntry*>& before,
                           std::vector<std::unique_ptr<TEntry>>& detached) {
    std::map<TEntry*, std::unique_ptr<TEntry>> held;
    for (auto& e : Entries)
        held.emplace(e.get(), std::move(e));
    for (auto& e : detached)
        held.emplace(e.get(), std::move(e));
    detached.clear();
    Entries.clear();
    ByKey.Clear();
    ByInstance.Clear();
    for (TEntry* e : before) {
        auto it = held.find(e);
        if (it == held.end())
            continue;
        ByKey.Assign(e->Key, e);
        ByInstance.Assign(e->Object.Instance.get(), e);
        Entries.push_back(std::move(it->second));
    }
    // What is left in held was attached by the failed operation and goes with it.
}

void TManagerCore::Flush(const std::set<const void*>* scope) {
    auto inScope = [&](const TEntry& e) { return !scope || scope->count(e.Object.Instance.get()); };
    // Changed entities are validated before the first statement, and the snapshots move only after the
    // commit, so a failed flush leaves both the rows and the pending changes as they were.
    // The changes found here serve the writing below as long as nothing can have changed them in between: no
    // handler subscribes to any event and no cascade runs.
    bool reuse = !Explorer->Events().HasHandlers();
    // The entities are kept by instance and their entries looked up again at each use: the orphan pass and
    // the event handlers may detach any of them.
    struct RExisting {
        TObjectRef Object;
        bool Read = false; // Changes holds what was found before the transaction
        RChanges Changes;
    };
    std::vector<RExisting> existing;
    existing.reserve(scope ? scope->size() : Entries.size());
    for (auto& entry : Entries) {
        if (!inScope(*entry))
            continue;
        RExisting& e = existing.emplace_back();
        e.Object = entry->Object;
        if (entry->Snapshot.empty())
            continue;
        e.Changes = Changes(*entry);
        if (!e.Changes.Empty())
            Validate(*entry->Map, entry->Object.Instance.get());
        e.Read = reuse;
    }
    std::vector<std::pair<TObjectRef, RChanges>> changed;
    std::vector<std::pair<TDetailListState*, std::vector<TObjectRef>>> baselines;
    InTransaction([&] {
        // The managed entities are never saved again by a cascade; listed on the first cascade only.
        TVisiting visiting;
        bool visitingListed = false;
        auto Visiting = [&]() -> TVisiting& {
            if (!visitingListed) {
                for (auto& entry : Entries)
                    visiting.insert(entry->Object.Instance.get());
                visitingListed = true;
            }
            return visiting;
        };
        // New objects first (referenced ones before their referrers, details after their owners) ...
        std::vector<std::pair<TObjectRef, RCollectionItemArgs>> removed;
        for (const RExisting& e : existing) {
            const TObjectRef& o = e.Object;
            const TEntry* entry = EntryOf(o);
            if (!entry)
                continue;
            const TClassMap& map = *entry->Map;
            for (const TClassMap* level : map.Chain()) {
                void* part = map.PartOf(*level, o.Instance.get());
                for (const auto& a : level->Associations) {
                    if (!a.State || !a.Cascade.Contains(TCascadeType::SaveUpdate))
                        continue;
                    const TProxyState& st = *a.State(part);
                    TObjectRef object = st.IsLoaded() ? st.Current() : TObjectRef{};
                    if (object.Assigned() && !EntryOf(object)) {
                        reuse = false;
                        SaveOrAttach(object, {}, Visiting());
                    }
                }
                for (const auto& l : level->DetailLists) {
                    TDetailListState& st = *l.State(part);
                    if (!st.Loaded)
                        continue;
                    reuse = false;
                    SyncList(o, map, l, st, Visiting(), &removed);
                    baselines.emplace_back(&st, st.Items);
                }
            }
        }
        // ... then the changed columns ...
        for (auto& [o, read, found] : existing) {
            TEntry* entry = EntryOf(o);
            if (!entry)
                continue;
            auto changes = reuse && read ? std::move(found) : Changes(*entry);
            if (changes.Empty())
                continue;
            auto statements = PrepareUpdate(*entry, changes);
            if (!statements.empty()) {
                for (auto& statement : statements)
                    if (Run(statement.Sql(), statement.Statement.Params, false)->RowsAffected() == 0 &&
                        statement.Guarded)
                        throw EConcurrentUpdate(
                            "The row of class " + entry->Map->ClassName +
                            " was changed or deleted by another session since it was read");
                if (Explorer->Events().HasUpdatedHandlers()) {
                    RUpdatedArgs args;
                    static_cast<REntityEventArgs&>(args) = Args(o, *entry->Map);
                    args.OldColumnValues = ValueMap(*entry->Map, entry->Snapshot, o.Instance.get());
                    args.NewColumnValues =
                        ValueMap(*entry->Map, Values(*entry->Map, o.Instance.get()), o.Instance.get());
                    Explorer->Events().RaiseUpdated(args);
                }
            }
            changed.emplace_back(o, std::move(changes));
        }
        // ... and last the orphans, whose rows nothing refers to any more.
        std::set<const void*> removing;
        for (auto& [orphan, args] : removed) {
            if (orphan.Assigned())
                RemoveGraph(orphan, removing);
            Explorer->Events().RaiseCollectionItemRemoved(args);
        }
    });
    for (auto& [o, changes] : changed) {
        TEntry* entry = EntryOf(o);
        if (!entry)
            continue;
        Apply(*entry, std::move(changes));
        ClearModified(*entry->Map, o.Instance.get());
    }
    for (auto& [st, items] : baselines)
        st->Baseline = std::move(items);
}

void TManagerCore::FetchLists(const TClassMap& map, const std::vector<TObjectRef>& owners,
                              const std::vector<std::string>& names, const RSqlStatement& ownerKeys) {
    if (owners.empty())
        return;
    if (map.IdMembers.size() != 1)
        throw EOrmException("The detail lists of class " + map.ClassName +
                            " cannot be read at once: its key has more than one member");
    const TColumnMap* keyColumn = map.IdColumns().at(0);
    for (const std::string& name : names) {
        const TClassMap* level = nullptr;
        const TDetailListMap* list = nullptr;
        for (const TClassMap* l : map.Chain())
            if ((list = l->FindDetailList(name))) {
                level = l;
                break;
            }
        if (!list)
            throw EMappingError("Detail list \"" + name + "\" not found in class \"" + map.ClassName + "\"");
        // The owners whose list is still to be read, by key.
        struct ROwner {
            TObjectRef Object;
            TDetailListState* State;
            TValue Key;
            std::vector<TObjectRef> Items;
            std::size_t Count = 0; // the rows read for the owner
        };
        std::vector<ROwner> pending;
        pending.reserve(owners.size());
        TPooledMap<RIdentity, std::size_t, RIdentityHash> byKey(NodeAllocator());
        byKey.reserve(owners.size());
        for (const TObjectRef& o : owners) {
            const TClassMap& actual = MapOf(o);
            TDetailListState* st = list->State(actual.PartOf(*level, o.Instance.get()));
            if (st->Loaded)
                continue;
            TValue key = keyColumn->Get(actual.PartOf(map, o.Instance.get()));
            RIdentity id;
            id.First = KeyPart(keyColumn, key);
            if (byKey.emplace(std::move(id), pending.size()).second)
                pending.push_back({o, st, std::move(key), {}, 0});
        }
        if (pending.empty())
            continue;
        const TClassMap& detail = Explorer->GetClassMap(list->Target);
        std::string column = DetailJoinColumn(*list, detail);
        // The join column is read once: where the row holds it already (a back reference's column), there;
        // otherwise after the row's columns.
        std::size_t joinAt = 0;
        bool joinInRow = false;
        if (const TColumnMap* joined = detail.FindColumnByName(column); joined && !joined->LazyState)
            for (const auto& c : detail.Columns) {
                if (&c == joined) {
                    joinInRow = true;
                    break;
                }
                if (!c.LazyState)
                    ++joinAt;
            }
        RSqlStatement s;
        s.Sql = "SELECT " + SelectList(detail, "D.") + (joinInRow ? "" : ", D." + column) + " FROM " +
                detail.QualifiedTable() + " D WHERE D." + column + " IN (" + ownerKeys.Sql + ")";
        s.Params = ownerKeys.Params;
        std::string order = OrderText(*list, detail, "D.");
        if (!order.empty())
            s.Sql += " ORDER BY " + order;
        auto rows = Rows(s);
        Reserve(rows.size());
        // The owner of each row first, so that each owner's list is made at its size.
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        std::vector<std::size_t> ownerOf;
        ownerOf.reserve(rows.size());
        for (auto& row : rows) {
            RIdentity id;
            if (joinInRow) {
                id.First = KeyPart(keyColumn, row.at(joinAt));
            } else {
                id.First = KeyPart(keyColumn, row.back());
                row.pop_back();
            }
            auto at = byKey.find(id);
            // An item of an owner the criteria no longer gives (a row another session changed in between).
            ownerOf.push_back(at == byKey.end() ? none : at->second);
            if (at != byKey.end())
                ++pending[at->second].Count;
        }
        for (auto& owner : pending)
            owner.Items.reserve(owner.Count);
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (ownerOf[r] != none)
                pending[ownerOf[r]].Items.push_back(Materialize(detail, std::move(rows[r])));
        for (auto& owner : pending)
            FillList(*list, *owner.State, owner.Object, owner.Key, std::move(owner.Items));
    }
}

TObjectManager::TObjectManager(std::shared_ptr<IDBConnection> connection,
                               std::shared_ptr<TMappingExplorer> explorer)
    : FCore(std::make_shared<TManagerCore>()) {
    if (!connection)
        throw EOrmException("An object manager needs a connection");
    FCore->Connection = std::move(connection);
    FCore->Explorer = explorer ? std::move(explorer) : TMappingExplorer::Default();
    FCore->Dialect = DialectFromName(FCore->Connection->SqlDialect());
    FCore->Owner = this;
}

TObjectManager::~TObjectManager() = default;

const std::shared_ptr<IDBConnection>& TObjectManager::Connection() const {
    return FCore->Connection;
}
const std::shared_ptr<TMappingExplorer>& TObjectManager::Explorer() const {
    return FCore->Explorer;
}
TSqlDialect TObjectManager::Dialect() const {
    return FCore->Dialect;
}
bool TObjectManager::OwnsObjects() const {
    return FCore->OwnsObjects;
}
void TObjectManager::SetOwnsObjects(bool value) {
    FCore->OwnsObjects = value;
}

TObjectRef TObjectManager::Find(std::type_index cls, const TValue& id) {
    return Find(cls, std::vector<TValue>{id});
}

TObjectRef TObjectManager::Find(std::type_index cls, const std::vector<TValue>& id) {
    const TClassMap& map = FCore->Explorer->GetClassMap(cls);
    if (id.size() != map.IdMembers.size())
        throw EOrmException("Class " + map.ClassName + " has a key of " +
                            std::to_string(map.IdMembers.size()) + " members, " + std::to_string(id.size()) +
                            " values given");
    TObjectRef found = FCore->Find(map, id);
    // An instance of another branch of the hierarchy is not an entity of cls.
    if (found.Assigned() && found.Class != cls && !found.UpCastTo(cls))
        return {};
    return found;
}

void TObjectManager::Save(const TObjectRef& entity) {
    Save(entity, nullptr);
}

void TObjectManager::Save(const TObjectRef& entity, const std::function<void()>& keyed) {
    auto& core = *FCore;
    const TClassMap& map = core.MapOf(entity);
    if (core.EntryOf(entity))
        throw EObjectAlreadyPersistent("The entity of class " + map.ClassName + " is already managed");
    core.Validate(map, entity.Instance.get());
    core.InTransaction([&] {
        // Room for an entity with a few dozen details before the walk takes memory of its own.
        std::array<std::byte, 2048> room;
        std::pmr::monotonic_buffer_resource memory(room.data(), room.size());
        TVisiting visiting(&memory);
        core.SaveGraph(entity, map, {}, visiting, true, &keyed);
    });
}

void TObjectManager::InsertAll(const std::vector<TObjectRef>& entities) {
    auto& core = *FCore;
    core.InTransaction([&] { core.InsertAll(entities); });
}

void TObjectManager::Update(const TObjectRef& entity) {
    const TClassMap& map = FCore->MapOf(entity);
    if (FCore->EntryOf(entity))
        return;
    if (!map.HasIdValue(entity.Instance.get()))
        throw EOrmException("Cannot update an entity of class " + map.ClassName + " without a key");
    FCore->Attach(entity, map, false);
    for (const auto& o : FCore->Cascaded(entity, map, TCascadeType::SaveUpdate))
        if (!FCore->EntryOf(o) && FCore->MapOf(o).HasIdValue(o.Instance.get()))
            Update(o);
}

TObjectRef TObjectManager::Merge(const TObjectRef& entity) {
    TObjectRef result;
    FCore->InTransaction([&] { result = FCore->MergeOrReplicate(entity, false); });
    return result;
}

TObjectRef TObjectManager::Replicate(const TObjectRef& entity) {
    TObjectRef result;
    FCore->InTransaction([&] { result = FCore->MergeOrReplicate(entity, true); });
    return result;
}

void TObjectManager::Remove(const TObjectRef& entity) {
    auto& core = *FCore;
    const TClassMap& map = core.MapOf(entity);
    if (!core.EntryOf(entity))
        throw EObjectNotFound("The entity of class " + map.ClassName + " is not managed by this manager");
    core.InTransaction([&] {
        std::set<const void*> visiting;
        core.RemoveGraph(entity, visiting);
    });
}

void TObjectManager::Refresh(const TObjectRef& entity) {
    auto& core = *FCore;
    const TClassMap& map = core.MapOf(entity);
    TEntry* entry = core.EntryOf(entity);
    if (!entry)
        throw EObjectNotFound("The entity of class " + map.ClassName + " is not managed by this manager");
    for (const auto& o : core.Cascaded(entity, map, TCascadeType::Refresh))
        if (core.EntryOf(o)) {
            try {
                Refresh(o);
            } catch (const EObjectNotFound&) {
                core.Detach(core.EntryOf(o));
            }
        }
    auto key = map.GetIdValues(entity.Instance.get());
    std::map<const TClassMap*, std::vector<TValue>> rows;
    for (const TClassMap* level : map.Chain()) {
        auto row = core.ReadLevel(*level, key);
        if (row.empty())
            throw EObjectNotFound("The row of the entity of class " + map.ClassName + " was not found");
        rows[level] = std::move(row);
    }
    core.Fill(map, entity.Instance.get(), rows);
    core.Bind(entity, map, true);
    entry->Snapshot = core.Values(map, entity.Instance.get());
}

void TObjectManager::Evict(const TObjectRef& entity) {
    TEntry* entry = FCore->EntryOf(entity);
    if (!entry)
        return;
    auto cascaded = FCore->Cascaded(entity, *entry->Map, TCascadeType::Evict);
    FCore->Detach(entry);
    for (const auto& o : cascaded)
        Evict(o);
}

void TObjectManager::Flush() {
    FCore->Flush(nullptr);
}

void TObjectManager::Flush(const TObjectRef& entity) {
    std::set<const void*> scope;
    std::vector<TObjectRef> pending{entity};
    while (!pending.empty()) {
        TObjectRef o = pending.back();
        pending.pop_back();
        TEntry* entry = FCore->EntryOf(o);
        if (!entry || !scope.insert(o.Instance.get()).second)
            continue;
        for (const auto& next : FCore->Cascaded(o, *entry->Map, TCascadeType::Flush))
            pending.push_back(next);
    }
    FCore->Flush(&scope);
}

void TObjectManager::LoadProxies(const TObjectRef& entity, bool recursive) {
    std::set<const void*> visited;
    std::vector<TObjectRef> pending{entity};
    while (!pending.empty()) {
        TObjectRef o = pending.back();
        pending.pop_back();
        const TClassMap* map = o.Assigned() ? FCore->Explorer->FindClassMap(o.Class) : nullptr;
        // A cycle of references ends at an object already walked.
        if (!map || !visited.insert(o.Instance.get()).second)
            continue;
        for (const TClassMap* level : map->Chain()) {
            void* part = map->PartOf(*level, o.Instance.get());
            for (const auto& a : level->Associations) {
                if (!a.State)
                    continue;
                TProxyState& st = *a.State(part);
                TObjectRef object = st.Get();
                if (recursive && object.Assigned())
                    pending.push_back(object);
            }
            for (const auto& l : level->DetailLists)
                l.State(part)->Load();
        }
    }
}

TColumnValueMap TObjectManager::GetColumnValues(const TObjectRef& entity) const {
    return FCore->Explorer->GetColumnValues(entity);
}

void TObjectManager::Clear() {
    auto& core = *FCore;
    core.CaptureBefore();
    core.ByKey.Clear();
    core.ByInstance.Clear();
    if (core.Detached)
        for (auto& e : core.Entries)
            core.Detached->push_back(std::move(e));
    core.Entries.clear();
}

void TObjectManager::Clear(const std::vector<std::type_index>& keep) {
    auto& core = *FCore;
    // The operations running list their entries before any leaves (the kept ones move within the list).
    core.CaptureBefore();
    std::vector<std::unique_ptr<TEntry>> kept;
    for (auto& e : core.Entries)
        if (e && std::find(keep.begin(), keep.end(), e->Map->Class) != keep.end())
            kept.push_back(std::move(e));
    std::erase_if(core.Entries, [](const auto& e) { return !e; });
    Clear();
    for (auto& e : kept) {
        core.ByKey.Assign(e->Key, e.get());
        core.ByInstance.Assign(e->Object.Instance.get(), e.get());
        core.Entries.push_back(std::move(e));
    }
}

bool TObjectManager::IsAttached(const TObjectRef& entity) const {
    return FCore->EntryOf(entity) != nullptr;
}

TCriteria<> TObjectManager::CreateCriteria(std::type_index cls) {
    return TCriteria<>(FCore->Explorer, cls, FCore);
}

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
    TManagerCore::ROperation operation(*core);
    auto rows = core->Rows(BuildSql(core->Dialect));
    result.reserve(rows.size());
    core->Reserve(rows.size());
    // The lists fetched at once: the owners read here get no loader for them (FetchLists fills them).
    std::vector<std::string> names;
    std::vector<const TDetailListMap*> fetched;
    if (FFetchAllLists || !FFetchLists.empty()) {
        names = FFetchLists;
        if (FFetchAllLists)
            for (const TDetailListMap* l : FExplorer->GetDetailLists(map.Class))
                if (std::find(names.begin(), names.end(), l->MemberName) == names.end())
                    names.push_back(l->MemberName);
        // A handler of the statements run meanwhile may read other owners through the manager; those keep
        // their loaders, so with a handler every owner gets them.
        if (!FExplorer->Events().HasSqlExecutingHandlers())
            for (const std::string& name : names)
                for (const TClassMap* level : map.Chain())
                    if (const TDetailListMap* l = level->FindDetailList(name)) {
                        fetched.push_back(l);
                        break;
                    }
    }
    const std::size_t firstEntry = core->Entries.size();
    std::size_t endEntry = firstEntry;
    try {
        core->FetchedAtOnce = fetched.empty() ? nullptr : &fetched;
        // An entity made for a row is new to the result; one already managed may have come in an earlier row.
        std::unordered_set<const void*> seen;
        for (auto& row : rows) {
            const std::size_t managed = core->Entries.size();
            TObjectRef o = core->Materialize(map, std::move(row));
            if (core->Entries.size() == managed) {
                if (seen.empty())
                    for (const auto& r : result)
                        seen.insert(r.Instance.get());
                if (!seen.insert(o.Instance.get()).second)
                    continue;
            } else if (!seen.empty()) {
                seen.insert(o.Instance.get());
            }
            result.push_back(std::move(o));
        }
        core->FetchedAtOnce = nullptr;
        endEntry = core->Entries.size();
        if (!names.empty())
            core->FetchLists(map, result, names, BuildSql(core->Dialect, true));
    } catch (...) {
        // A list left unread keeps the loader it would have had.
        core->FetchedAtOnce = nullptr;
        if (!fetched.empty())
            core->BindUnfetched(firstEntry, endEntry == firstEntry ? core->Entries.size() : endEntry,
                                fetched);
        throw;
    }
    if (!fetched.empty())
        core->BindUnfetched(firstEntry, endEntry, fetched);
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
        throw EResultsNotUnique("Results are not unique: the criteria gives " + std::to_string(rows.size()) +
                                " rows");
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
    FCurrent = FCore->Materialize(*FMap, std::move(FRows[FPos++]));
    return true;
}

} // namespace Platform::Orm
