// Collections of the common library: the locked dictionary, the dictionary and list interfaces with their
// wrappers, the multi-map, and the errors of list queries.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.SyncObjs.h"

namespace Zof {

using Platform::Rtl::EArgumentException;
using Platform::Rtl::EInvalidOperation;
using Platform::Rtl::EListError;
using TRtlException = Platform::Rtl::Exception;

// Builds templates over std::unordered_map and std::vector: a dictionary that locks itself,
// wrappers that show a map or a vector through abstract interfaces, and a map from one key to
// several values. The wrappers point at a container they own or borrow, and take no lock. In the
// list wrapper, searches find a position first and then turn it into an item, a flag or an error,
// and single removals share one helper that erases before it notifies. The multi-map counts the
// keys that hold a value, which decides when an owned value is freed.
ZUV_DECLARE_EXCEPTION(EInvalidCast, TRtlException)
ZUV_DECLARE_EXCEPTION(EArgumentNilException, EArgumentException)
ZUV_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)

#define ZOF_DECLARE_LIST_ERROR(Name, Text)                                                                   \
    class Name : public EInvalidOperation {                                                                  \
    public:                                                                                                  \
        Name() : EInvalidOperation(Text) {}                                                                  \
        const char* ClassName() const noexcept override { return #Name; }                                    \
    };

ZOF_DECLARE_LIST_ERROR(EEmptyListException, "The list is empty.")
ZOF_DECLARE_LIST_ERROR(EListContainsNoMatchingElementException, "The list contains no matching element.")
ZOF_DECLARE_LIST_ERROR(EListContainsMoreThanOneMatchingElementException,
                       "The list contains more than one matching element.")
ZOF_DECLARE_LIST_ERROR(EListContainsMoreThanOneElementException, "The list contains more than one element.")
#undef ZOF_DECLARE_LIST_ERROR

namespace Detail {
// Plain functions defined in the .cpp, so the templates need just a call. [[noreturn]] tells the
// compiler that control ends there, which is why a lambda in DefaultComparer can promise an int
// and have no return statement.
[[noreturn]] void RaiseDuplicateKey();
[[noreturn]] void RaiseKeyNotFound();
[[noreturn]] void RaiseOutOfRange();
[[noreturn]] void RaiseNilArgument(const char* name);
[[noreturn]] void RaiseNotComparable();
} // namespace Detail

// The key is not const here, unlike in the map's own pairs, so a vector of these pairs can be
// reordered and assigned.
template <class K, class V> using TPair = std::pair<K, V>;

// Text keys compared ignoring ASCII letter case (ordinal otherwise).
struct TIgnoreCaseHash {
    // Must give one value for texts that TIgnoreCaseEqual calls equal, or a lookup would search
    // the wrong bucket. Change the folding in both or in neither.
    std::size_t operator()(const std::string& text) const noexcept;
};
struct TIgnoreCaseEqual {
    bool operator()(const std::string& a, const std::string& b) const noexcept;
};

// A Delphi-style enumerator: MoveNext first, then Current.
template <class T> class IEnumerator {
public:
    virtual ~IEnumerator() = default;
    virtual bool MoveNext() = 0;
    // Valid after a MoveNext that answered true, and as long as the item stays in its place in the
    // collection.
    virtual const T& Current() const = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Dictionaries

// Every operation runs under the one lock of the dictionary, held only for that operation; enumerate with
// ToArray.
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class TConcurrentDictionary {
public:
    using TItems = std::vector<TPair<K, V>>;

    // The capacity is the number of buckets to start with, not a limit on the items.
    explicit TConcurrentDictionary(std::size_t capacity = 0, const Hash& hash = Hash(), const Eq& eq = Eq())
        : FDictionary(capacity, hash, eq) {}
    TConcurrentDictionary(const Hash& hash, const Eq& eq) : FDictionary(0, hash, eq) {}
    // A later pair for the same key wins.
    explicit TConcurrentDictionary(const TItems& items, const Hash& hash = Hash(), const Eq& eq = Eq())
        : FDictionary(0, hash, eq) {
        // Needs no lock, since no other thread can reach the object while it is being constructed.
        for (const auto& [key, value] : items)
            FDictionary.insert_or_assign(key, value);
    }
    TConcurrentDictionary(std::initializer_list<TPair<K, V>> items) : TConcurrentDictionary(TItems(items)) {}
    // A copy would need the other dictionary's lock; ToArray gives the content instead.
    TConcurrentDictionary(const TConcurrentDictionary&) = delete;
    TConcurrentDictionary& operator=(const TConcurrentDictionary&) = delete;

    // EListError "Duplicates not allowed" when the key is present.
    void Add(const K& key, const V& value) {
        std::lock_guard lock(FLock);
        // emplace leaves the value of a present key alone and answers false. The error leaves with
        // the lock held, and lock_guard releases it on the way out.
        if (!FDictionary.emplace(key, value).second)
            Detail::RaiseDuplicateKey();
    }
    void AddOrSetValue(const K& key, const V& value) {
        std::lock_guard lock(FLock);
        FDictionary.insert_or_assign(key, value);
    }
    // Test and insertion share one lock, so of several threads adding the same absent key one gets
    // true. ContainsKey followed by Add would leave a gap between the two.
    bool TryAdd(const K& key, const V& value) {
        std::lock_guard lock(FLock);
        return FDictionary.emplace(key, value).second;
    }
    void Remove(const K& key) {
        std::lock_guard lock(FLock);
        // An absent key is no error; TryRemove tells whether there was one.
        FDictionary.erase(key);
    }
    bool TryRemove(const K& key) {
        std::lock_guard lock(FLock);
        return FDictionary.erase(key) > 0;
    }
    // On a miss value keeps what the caller had in it, unlike TDictionaryWrapper::TryGetValue,
    // which empties it.
    bool TryGetValue(const K& key, V& value) const {
        std::lock_guard lock(FLock);
        auto it = FDictionary.find(key);
        if (it == FDictionary.end())
            return false;
        value = it->second;
        return true;
    }
    // Stores value only when the key holds a value equal to comparisonValue.
    bool TryUpdate(const K& key, const V& value, const V& comparisonValue) {
        std::lock_guard lock(FLock);
        auto it = FDictionary.find(key);
        // An absent key is not added. With 5 stored, TryUpdate(key, 6, 5) stores 6; the same call
        // again finds 6 and answers false.
        if (it == FDictionary.end() || !(it->second == comparisonValue))
            return false;
        // SetItem takes FLock again on this thread, so the lock type has to be re-entrant. The
        // outer lock makes the comparison and the store one step for other threads.
        SetItem(key, value);
        return true;
    }
    bool ContainsKey(const K& key) const {
        std::lock_guard lock(FLock);
        return FDictionary.contains(key);
    }
    bool ContainsValue(const V& value) const {
        std::lock_guard lock(FLock);
        // Walks the pairs one by one with the lock held, so other threads wait for the whole
        // search.
        return std::any_of(FDictionary.begin(), FDictionary.end(),
                           [&](const auto& p) { return p.second == value; });
    }
    void Clear() {
        std::lock_guard lock(FLock);
        FDictionary.clear();
    }
    void TrimExcess() {
        std::lock_guard lock(FLock);
        FDictionary.rehash(0);
    }
    TItems ToArray() const {
        std::lock_guard lock(FLock);
        // The copy can be walked while other threads change the dictionary. Its order is that of
        // the hash table, not of insertion.
        return TItems(FDictionary.begin(), FDictionary.end());
    }
    // EListError "Item not found" for an absent key.
    V GetItem(const K& key) const {
        std::lock_guard lock(FLock);
        auto it = FDictionary.find(key);
        if (it == FDictionary.end())
            Detail::RaiseKeyNotFound();
        // Returned by value, because a reference would be read after the lock is released, when
        // another thread may have erased the item.
        return it->second;
    }
    // Adds an absent key without complaint, as AddOrSetValue does.
    void SetItem(const K& key, const V& value) {
        std::lock_guard lock(FLock);
        FDictionary.insert_or_assign(key, value);
    }
    std::size_t Count() const {
        std::lock_guard lock(FLock);
        return FDictionary.size();
    }
    // With other threads writing, the answer may be out of date on return; use the Try methods to
    // test and act in one step.
    bool IsEmpty() const { return Count() == 0; }

private:
    std::unordered_map<K, V, Hash, Eq> FDictionary;
    // mutable, so that the const readers can lock it.
    mutable TCriticalSection FLock;
};

template <class K, class V> class IReadOnlyDictionary {
public:
    virtual ~IReadOnlyDictionary() = default;
    virtual bool ContainsKey(const K& key) const = 0;
    virtual V GetItem(const K& key) const = 0;
    virtual bool TryGetValue(const K& key, V& value) const = 0;
    virtual std::size_t Count() const = 0;
    // Walks the dictionary's own pairs: the dictionary must not change while the enumerator is in use.
    virtual std::shared_ptr<IEnumerator<std::pair<const K, V>>> GetEnumerator() const = 0;
};

// The virtual base gives a class that reaches IReadOnlyDictionary through several interfaces one
// copy of it.
template <class K, class V> class IDictionary : public virtual IReadOnlyDictionary<K, V> {
public:
    virtual void Add(const K& key, const V& value) = 0;
    virtual void AddOrSetValue(const K& key, const V& value) = 0;
    virtual void Clear() = 0;
    virtual void SetItem(const K& key, const V& value) = 0;
    virtual void Remove(const K& key) = 0;
};

// Does no locking, unlike TConcurrentDictionary. The wrapped map must exist for as long as the
// wrapper is used.
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class TDictionaryWrapper : public IDictionary<K, V> {
public:
    using TMap = std::unordered_map<K, V, Hash, Eq>;

    // Wraps an existing dictionary; frees it with the wrapper only when ownDictionary.
    TDictionaryWrapper(TMap* dictionary, bool ownDictionary)
        : FDictionary(dictionary), FOwnDictionary(ownDictionary) {}
    // Fills a map of its own; the last pair given for a key wins.
    explicit TDictionaryWrapper(const std::vector<TPair<K, V>>& items)
        : FDictionary(new TMap), FOwnDictionary(true) {
        for (const auto& [key, value] : items)
            FDictionary->insert_or_assign(key, value);
    }
    ~TDictionaryWrapper() override {
        // An owned map must have come from new, since it ends with delete here.
        if (FOwnDictionary)
            delete FDictionary;
    }
    // A copy would hold the same pointer and free an owned map twice.
    TDictionaryWrapper(const TDictionaryWrapper&) = delete;
    TDictionaryWrapper& operator=(const TDictionaryWrapper&) = delete;

    bool ContainsKey(const K& key) const override { return FDictionary->contains(key); }
    V GetItem(const K& key) const override {
        // find and not operator[], which would add an empty value for an absent key.
        auto it = FDictionary->find(key);
        if (it == FDictionary->end())
            Detail::RaiseKeyNotFound();
        return it->second;
    }
    bool TryGetValue(const K& key, V& value) const override {
        // Emptied first, so that a miss does not leave the caller's old value. V needs a default
        // constructor for this.
        value = V{};
        auto it = FDictionary->find(key);
        if (it == FDictionary->end())
            return false;
        value = it->second;
        return true;
    }
    std::size_t Count() const override { return FDictionary->size(); }
    std::shared_ptr<IEnumerator<std::pair<const K, V>>> GetEnumerator() const override {
        // The enumerator refers to the map and does not keep it alive, so an owned map needs its
        // wrapper to last as long as the enumerator.
        return std::make_shared<TEnumerator>(*FDictionary);
    }
    void Add(const K& key, const V& value) override {
        if (!FDictionary->emplace(key, value).second)
            Detail::RaiseDuplicateKey();
    }
    void AddOrSetValue(const K& key, const V& value) override { FDictionary->insert_or_assign(key, value); }
    void Clear() override { FDictionary->clear(); }
    void SetItem(const K& key, const V& value) override { FDictionary->insert_or_assign(key, value); }
    void Remove(const K& key) override { FDictionary->erase(key); }

private:
    class TEnumerator : public IEnumerator<std::pair<const K, V>> {
    public:
        // end() stands both for a walk not yet begun and for a finished one; FStarted tells them
        // apart.
        explicit TEnumerator(const TMap& map) : FMap(map), FIt(map.end()) {}
        bool MoveNext() override {
            // Without the flag, a call after the last pair would start the walk again.
            if (!FStarted) {
                FStarted = true;
                FIt = FMap.begin();
            } else if (FIt != FMap.end()) {
                // Reached just when FIt is not at end(), which must not be incremented; later
                // calls keep answering false.
                ++FIt;
            }
            return FIt != FMap.end();
        }
        const std::pair<const K, V>& Current() const override { return *FIt; }

    private:
        const TMap& FMap;
        typename TMap::const_iterator FIt;
        bool FStarted = false;
    };

    TMap* FDictionary;
    bool FOwnDictionary;
};

// ---------------------------------------------------------------------------------------------------------------
// Lists

enum class TDirection { FromBeginning, FromEnd };
// Extracted is reported when the item is handed back to the caller, by ExtractItem and ExtractAt;
// deletions and replaced items report Removed.
enum class TCollectionNotification { Added, Removed, Extracted };

// Negative, zero or positive, as the run-time library's comparers answer.
template <class T> using TComparer = std::function<int(const T&, const T&)>;
template <class T> using TPredicate = std::function<bool(const T&)>;
template <class T>
using TCollectionNotifyEvent = std::function<void(const T& item, TCollectionNotification action)>;

// Orders by operator< when the type has it; types with only == can be searched but not sorted meaningfully.
template <class T> TComparer<T> DefaultComparer() {
    // Tried before ==, so a type with both operators is also searched by <: two items match when
    // neither is smaller.
    if constexpr (requires(const T& a, const T& b) { a < b; }) {
        return [](const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); };
    } else if constexpr (requires(const T& a, const T& b) { a == b; }) {
        // Never negative, so searches find equal items, while Sort sees no item as smaller than
        // another and leaves the order as it was.
        return [](const T& a, const T& b) { return a == b ? 0 : 1; };
    } else {
        // Raises when called, not when created, so a list of such items can still be filled and
        // read by index.
        return [](const T&, const T&) -> int { Detail::RaiseNotComparable(); };
    }
}

template <class T> class IReadOnlyList {
public:
    virtual ~IReadOnlyList() = default;
    virtual std::size_t GetCapacity() const = 0;
    virtual std::size_t GetCount() const = 0;
    virtual bool GetIsEmpty() const = 0;
    // EArgumentOutOfRangeException outside 0 .. count-1.
    virtual T GetItem(std::ptrdiff_t index) const = 0;
    virtual TComparer<T> GetComparer() const = 0;
    virtual TCollectionNotifyEvent<T> GetOnNotify() const = 0;
    virtual T First() const = 0;
    virtual T First(const TPredicate<T>& predicate) const = 0;
    virtual T Last() const = 0;
    virtual T Last(const TPredicate<T>& predicate) const = 0;
    virtual bool TryGetFirst(T& value) const = 0;
    virtual bool TryGetFirst(T& value, const TPredicate<T>& predicate) const = 0;
    virtual bool TryGetLast(T& value) const = 0;
    virtual bool TryGetLast(T& value, const TPredicate<T>& predicate) const = 0;
    virtual T Single() const = 0;
    virtual T Single(const TPredicate<T>& predicate) const = 0;
    virtual bool TryGetSingle(T& value) const = 0;
    virtual bool TryGetSingle(T& value, const TPredicate<T>& predicate) const = 0;
    virtual bool Contains(const T& value) const = 0;
    virtual std::ptrdiff_t IndexOf(const T& value) const = 0;
    virtual std::ptrdiff_t IndexOfItem(const T& value, TDirection direction) const = 0;
    virtual std::ptrdiff_t LastIndexOf(const T& value) const = 0;
    virtual std::vector<T> ToArray() const = 0;
    virtual std::shared_ptr<IEnumerator<T>> GetEnumerator() const = 0;
};

template <class T> class IList : public virtual IReadOnlyList<T> {
public:
    virtual void SetCapacity(std::size_t value) = 0;
    virtual void SetCount(std::size_t value) = 0;
    virtual void SetItem(std::ptrdiff_t index, const T& value) = 0;
    virtual void SetOnNotify(TCollectionNotifyEvent<T> value) = 0;
    virtual std::ptrdiff_t Add(const T& value) = 0;
    virtual void AddRange(const std::vector<T>& values) = 0;
    virtual void AddRange(const IReadOnlyList<T>& values) = 0;
    virtual void Insert(std::ptrdiff_t index, const T& value) = 0;
    virtual void InsertRange(std::ptrdiff_t index, const std::vector<T>& values, std::size_t count) = 0;
    virtual void InsertRange(std::ptrdiff_t index, const std::vector<T>& values) = 0;
    virtual void InsertRange(std::ptrdiff_t index, const IReadOnlyList<T>& values) = 0;
    virtual std::ptrdiff_t Remove(const T& value) = 0;
    virtual std::ptrdiff_t RemoveItem(const T& value, TDirection direction) = 0;
    virtual void Delete(std::ptrdiff_t index) = 0;
    virtual void DeleteRange(std::ptrdiff_t index, std::ptrdiff_t count) = 0;
    virtual T ExtractItem(const T& value, TDirection direction) = 0;
    virtual T Extract(const T& value) = 0;
    virtual T ExtractAt(std::ptrdiff_t index) = 0;
    virtual void Exchange(std::ptrdiff_t index1, std::ptrdiff_t index2) = 0;
    virtual void Move(std::ptrdiff_t curIndex, std::ptrdiff_t newIndex) = 0;
    virtual void Clear() = 0;
    virtual void Reverse() = 0;
    virtual void Sort() = 0;
    virtual void Sort(const TComparer<T>& comparer) = 0;
    virtual void Sort(const TComparer<T>& comparer, std::ptrdiff_t index, std::ptrdiff_t count) = 0;
    // True when found; foundIndex is the item's position or where it would be inserted.
    virtual bool BinarySearch(const T& item, std::ptrdiff_t& foundIndex) const = 0;
    virtual bool BinarySearch(const T& item, std::ptrdiff_t& foundIndex,
                              const TComparer<T>& comparer) const = 0;
    virtual bool BinarySearch(const T& item, std::ptrdiff_t& foundIndex, const TComparer<T>& comparer,
                              std::ptrdiff_t index, std::ptrdiff_t count) const = 0;
    virtual void TrimExcess() = 0;
};

// Presents a std::vector through the list interfaces; frees it with the wrapper only when it owns it.
template <class T> class TListWrapper : public IList<T> {
public:
    TListWrapper() : FList(new std::vector<T>), FOwnList(true) {}
    // An owned vector must come from new; a borrowed one must outlive the wrapper. Changes made
    // directly to the vector show here but are not notified.
    TListWrapper(std::vector<T>* list, bool ownList) : FList(list), FOwnList(ownList) {}
    explicit TListWrapper(const std::vector<T>& items) : FList(new std::vector<T>(items)), FOwnList(true) {}
    ~TListWrapper() override {
        // The items go without a Removed notification; call Clear first where the handler has to
        // see them leave.
        if (FOwnList)
            delete FList;
    }
    // Two wrappers owning one vector would both free it.
    TListWrapper(const TListWrapper&) = delete;
    TListWrapper& operator=(const TListWrapper&) = delete;

    // Does not reorder the list: BinarySearch without a comparer then needs a new Sort first. The
    // comparer must not be empty, since calling an empty std::function throws.
    void SetComparer(TComparer<T> comparer) { FComparer = std::move(comparer); }

    // IReadOnlyList
    std::size_t GetCapacity() const override { return FList->capacity(); }
    std::size_t GetCount() const override { return FList->size(); }
    bool GetIsEmpty() const override { return FList->empty(); }
    T GetItem(std::ptrdiff_t index) const override { return (*FList)[CheckIndex(index)]; }
    TComparer<T> GetComparer() const override { return FComparer; }
    TCollectionNotifyEvent<T> GetOnNotify() const override { return FOnNotify; }
    T First() const override { return First(AcceptAll()); }
    T First(const TPredicate<T>& predicate) const override {
        // The predicate is checked before the search, so an empty one is refused even for an empty
        // list.
        return Found(FindForward(CheckPredicate(predicate)));
    }
    T Last() const override { return Last(AcceptAll()); }
    T Last(const TPredicate<T>& predicate) const override {
        return Found(FindBackward(CheckPredicate(predicate)));
    }
    bool TryGetFirst(T& value) const override { return TryGetFirst(value, AcceptAll()); }
    bool TryGetFirst(T& value, const TPredicate<T>& predicate) const override {
        // The same search as First; the difference is TryFound, which answers false where Found
        // throws.
        return TryFound(FindForward(CheckPredicate(predicate)), value);
    }
    bool TryGetLast(T& value) const override { return TryGetLast(value, AcceptAll()); }
    bool TryGetLast(T& value, const TPredicate<T>& predicate) const override {
        return TryFound(FindBackward(CheckPredicate(predicate)), value);
    }
    T Single() const override {
        if (FList->empty())
            throw EEmptyListException();
        if (FList->size() > 1)
            throw EListContainsMoreThanOneElementException();
        return FList->front();
    }
    T Single(const TPredicate<T>& predicate) const override {
        CheckPredicate(predicate);
        // Position of the one match so far, -1 while there is none.
        std::ptrdiff_t found = -1;
        for (std::size_t i = 0; i < FList->size(); ++i) {
            if (!predicate((*FList)[i]))
                continue;
            // The second match settles the answer, so the items after it are not tested.
            if (found >= 0)
                throw EListContainsMoreThanOneMatchingElementException();
            found = static_cast<std::ptrdiff_t>(i);
        }
        if (found < 0) {
            // Tells a list without items from one whose items do not match.
            if (FList->empty())
                throw EEmptyListException();
            throw EListContainsNoMatchingElementException();
        }
        return (*FList)[found];
    }
    bool TryGetSingle(T& value) const override { return TryGetSingle(value, AcceptAll()); }
    bool TryGetSingle(T& value, const TPredicate<T>& predicate) const override {
        CheckPredicate(predicate);
        std::ptrdiff_t found = -1;
        for (std::size_t i = 0; i < FList->size(); ++i) {
            if (!predicate((*FList)[i]))
                continue;
            if (found >= 0) {
                // Makes two matches look like none, so TryFound empties value. For "greater than
                // 2", {1, 3} gives 3 and {3, 4} gives false.
                found = -1;
                break;
            }
            found = static_cast<std::ptrdiff_t>(i);
        }
        return TryFound(found, value);
    }
    bool Contains(const T& value) const override { return IndexOf(value) >= 0; }
    std::ptrdiff_t IndexOf(const T& value) const override {
        return IndexOfItem(value, TDirection::FromBeginning);
    }
    // Items match when FComparer answers 0, whatever operator== says, so a comparer of one field
    // finds items by that field. The walk is linear and needs no sorted list.
    std::ptrdiff_t IndexOfItem(const T& value, TDirection direction) const override {
        const auto n = static_cast<std::ptrdiff_t>(FList->size());
        if (direction == TDirection::FromBeginning) {
            for (std::ptrdiff_t i = 0; i < n; ++i)
                if (FComparer((*FList)[i], value) == 0)
                    return i;
        } else {
            // The counter must be signed: an unsigned one would wrap below 0 and the loop would
            // not end.
            for (std::ptrdiff_t i = n - 1; i >= 0; --i)
                if (FComparer((*FList)[i], value) == 0)
                    return i;
        }
        return -1;
    }
    std::ptrdiff_t LastIndexOf(const T& value) const override {
        return IndexOfItem(value, TDirection::FromEnd);
    }
    std::vector<T> ToArray() const override { return *FList; }
    std::shared_ptr<IEnumerator<T>> GetEnumerator() const override {
        // The enumerator refers to the vector, which has to outlive it. Inserting or deleting
        // before its position shifts what it gives next.
        return std::make_shared<TEnumerator>(*FList);
    }

    // IList
    void SetCapacity(std::size_t value) override {
        // Cuts through SetCount, so that the handler hears of the items dropped.
        if (value < FList->size())
            SetCount(value);
        // reserve can only grow. Otherwise the spare room is given up down to the count, not to
        // value: with 3 items and room for 8, asking for 5 may leave room for 3.
        if (value > FList->capacity())
            FList->reserve(value);
        else
            FList->shrink_to_fit();
    }
    void SetCount(std::size_t value) override {
        // Taken from the end, so nothing has to shift: {a, b, c} cut to 1 reports c, then b.
        while (FList->size() > value)
            DeleteAt(FList->size() - 1, TCollectionNotification::Removed);
        // The places added hold default items and are not notified.
        if (FList->size() < value)
            FList->resize(value);
    }
    void SetItem(std::ptrdiff_t index, const T& value) override {
        const std::size_t i = CheckIndex(index);
        // Kept because the handler hears of the old item after it has been overwritten.
        T old = (*FList)[i];
        (*FList)[i] = value;
        // A replacement counts as one item leaving and one arriving, both reported with the new
        // item already in place.
        Notify(old, TCollectionNotification::Removed);
        Notify(value, TCollectionNotification::Added);
    }
    void SetOnNotify(TCollectionNotifyEvent<T> value) override { FOnNotify = std::move(value); }
    std::ptrdiff_t Add(const T& value) override {
        FList->push_back(value);
        Notify(value, TCollectionNotification::Added);
        return static_cast<std::ptrdiff_t>(FList->size()) - 1;
    }
    void AddRange(const std::vector<T>& values) override { InsertRange(Size(), values); }
    // ToArray copies the items before this list changes, so a list can be added to itself.
    void AddRange(const IReadOnlyList<T>& values) override { InsertRange(Size(), values.ToArray()); }
    void Insert(std::ptrdiff_t index, const T& value) override { InsertRange(index, std::vector<T>{value}); }
    void InsertRange(std::ptrdiff_t index, const std::vector<T>& values, std::size_t count) override {
        // An index equal to the count appends. Inserting the first 2 of {x, y, z} at 1 turns {a,
        // b} into {a, x, y, b}. A refused call changes nothing.
        if (index < 0 || index > Size() || count > values.size())
            Detail::RaiseOutOfRange();
        FList->insert(FList->begin() + index, values.begin(),
                      values.begin() + static_cast<std::ptrdiff_t>(count));
        // Notified after the whole insertion, so the handler sees the complete range from the
        // first call on.
        for (std::size_t i = 0; i < count; ++i)
            Notify(values[i], TCollectionNotification::Added);
    }
    void InsertRange(std::ptrdiff_t index, const std::vector<T>& values) override {
        InsertRange(index, values, values.size());
    }
    void InsertRange(std::ptrdiff_t index, const IReadOnlyList<T>& values) override {
        InsertRange(index, values.ToArray());
    }
    std::ptrdiff_t Remove(const T& value) override { return RemoveItem(value, TDirection::FromBeginning); }
    std::ptrdiff_t RemoveItem(const T& value, TDirection direction) override {
        const std::ptrdiff_t index = IndexOfItem(value, direction);
        if (index >= 0)
            DeleteAt(static_cast<std::size_t>(index), TCollectionNotification::Removed);
        // The position the item had, or -1, with no notification, when nothing matched.
        return index;
    }
    void Delete(std::ptrdiff_t index) override {
        DeleteAt(CheckIndex(index), TCollectionNotification::Removed);
    }
    void DeleteRange(std::ptrdiff_t index, std::ptrdiff_t count) override {
        if (index < 0 || count < 0 || index + count > Size())
            Detail::RaiseOutOfRange();
        // Copied before the erase, because the handler is called once the whole range is gone.
        std::vector<T> removed(FList->begin() + index, FList->begin() + index + count);
        FList->erase(FList->begin() + index, FList->begin() + index + count);
        for (const T& item : removed)
            Notify(item, TCollectionNotification::Removed);
    }
    // The item found, or the empty value when absent.
    T ExtractItem(const T& value, TDirection direction) override {
        const std::ptrdiff_t index = IndexOfItem(value, direction);
        // An empty value can also be a real item, such as 0 in a list of int; use IndexOf where
        // the difference matters.
        if (index < 0)
            return T{};
        return DeleteAt(static_cast<std::size_t>(index), TCollectionNotification::Extracted);
    }
    T Extract(const T& value) override { return ExtractItem(value, TDirection::FromBeginning); }
    T ExtractAt(std::ptrdiff_t index) override {
        return DeleteAt(CheckIndex(index), TCollectionNotification::Extracted);
    }
    void Exchange(std::ptrdiff_t index1, std::ptrdiff_t index2) override {
        // Not notified, and neither are Move, Reverse and Sort: no item enters or leaves the list.
        std::swap((*FList)[CheckIndex(index1)], (*FList)[CheckIndex(index2)]);
    }
    void Move(std::ptrdiff_t curIndex, std::ptrdiff_t newIndex) override {
        // newIndex is where the item stands after the move, so the count itself is out of range.
        const std::size_t from = CheckIndex(curIndex), to = CheckIndex(newIndex);
        // The items between the two positions shift by one. In {a, b, c, d}, moving 1 to 3 gives
        // {a, c, d, b}, and moving 3 to 1 gives {a, d, b, c}.
        if (from < to)
            std::rotate(FList->begin() + from, FList->begin() + from + 1, FList->begin() + to + 1);
        else if (to < from)
            std::rotate(FList->begin() + to, FList->begin() + from, FList->begin() + from + 1);
    }
    void Clear() override {
        // Emptied through SetCount and not by the vector's clear, which would skip the
        // notifications.
        SetCount(0);
        FList->shrink_to_fit();
    }
    void Reverse() override { std::reverse(FList->begin(), FList->end()); }
    void Sort() override { Sort(FComparer); }
    void Sort(const TComparer<T>& comparer) override { Sort(comparer, 0, Size()); }
    void Sort(const TComparer<T>& comparer, std::ptrdiff_t index, std::ptrdiff_t count) override {
        CheckRange(index, count);
        // Items that compare equal keep their order. The comparer must order consistently and
        // answer 0, not a negative number, for equal items.
        std::stable_sort(FList->begin() + index, FList->begin() + index + count,
                         [&](const T& a, const T& b) { return comparer(a, b) < 0; });
    }
    bool BinarySearch(const T& item, std::ptrdiff_t& foundIndex) const override {
        return BinarySearch(item, foundIndex, FComparer);
    }
    bool BinarySearch(const T& item, std::ptrdiff_t& foundIndex,
                      const TComparer<T>& comparer) const override {
        return BinarySearch(item, foundIndex, comparer, 0, Size());
    }
    bool BinarySearch(const T& item, std::ptrdiff_t& foundIndex, const TComparer<T>& comparer,
                      std::ptrdiff_t index, std::ptrdiff_t count) const override {
        // The range must already be sorted by this same comparer, or the halving may pass over the
        // item.
        CheckRange(index, count);
        // Both ends are included, so an empty range starts with high below low and answers false
        // with foundIndex equal to index.
        std::ptrdiff_t low = index, high = index + count - 1;
        bool found = false;
        while (low <= high) {
            const std::ptrdiff_t mid = low + (high - low) / 2;
            const int c = comparer((*FList)[mid], item);
            if (c < 0) {
                low = mid + 1;
            } else {
                // Goes on to the left after a match, so low ends at the first of several equal
                // items. In {1, 3, 3, 5}, 3 gives true with 1, and 4 gives false with 3, the place
                // to insert it.
                high = mid - 1;
                if (c == 0)
                    found = true;
            }
        }
        foundIndex = low;
        return found;
    }
    void TrimExcess() override { FList->shrink_to_fit(); }

private:
    class TEnumerator : public IEnumerator<T> {
    public:
        explicit TEnumerator(const std::vector<T>& list) : FList(list) {}
        // FIndex starts at the largest std::size_t, so the first increment wraps to 0, which
        // unsigned arithmetic allows.
        bool MoveNext() override { return ++FIndex < FList.size(); }
        const T& Current() const override { return FList[FIndex]; }

    private:
        const std::vector<T>& FList;
        std::size_t FIndex = static_cast<std::size_t>(-1);
    };

    static TPredicate<T> AcceptAll() {
        return [](const T&) { return true; };
    }
    static const TPredicate<T>& CheckPredicate(const TPredicate<T>& predicate) {
        // Refused by name here, before an empty std::function could throw std::bad_function_call
        // in the middle of a walk.
        if (!predicate)
            Detail::RaiseNilArgument("Predicate");
        return predicate;
    }
    std::ptrdiff_t Size() const { return static_cast<std::ptrdiff_t>(FList->size()); }
    std::size_t CheckIndex(std::ptrdiff_t index) const {
        // The index is signed so that -1 is caught as negative and does not become a huge
        // position.
        if (index < 0 || index >= Size())
            Detail::RaiseOutOfRange();
        return static_cast<std::size_t>(index);
    }
    void CheckRange(std::ptrdiff_t index, std::ptrdiff_t count) const {
        // A count of 0 is accepted, even with index at the end of the list.
        if (index < 0 || count < 0 || index + count > Size())
            Detail::RaiseOutOfRange();
    }
    std::ptrdiff_t FindForward(const TPredicate<T>& predicate) const {
        for (std::ptrdiff_t i = 0; i < Size(); ++i)
            if (predicate((*FList)[i]))
                return i;
        return -1;
    }
    std::ptrdiff_t FindBackward(const TPredicate<T>& predicate) const {
        for (std::ptrdiff_t i = Size() - 1; i >= 0; --i)
            if (predicate((*FList)[i]))
                return i;
        return -1;
    }
    T Found(std::ptrdiff_t index) const {
        if (index >= 0)
            return (*FList)[index];
        if (FList->empty())
            throw EEmptyListException();
        throw EListContainsNoMatchingElementException();
    }
    bool TryFound(std::ptrdiff_t index, T& value) const {
        if (index < 0) {
            // Needs a T with a default constructor; the caller's old value does not survive a
            // miss.
            value = T{};
            return false;
        }
        value = (*FList)[index];
        return true;
    }
    T DeleteAt(std::size_t index, TCollectionNotification action) {
        // Moved out before the erase destroys its place. The handler gets this local item and sees
        // the list already without it.
        T item = std::move((*FList)[index]);
        FList->erase(FList->begin() + static_cast<std::ptrdiff_t>(index));
        Notify(item, action);
        return item;
    }
    void Notify(const T& item, TCollectionNotification action) {
        // Calling an empty std::function would throw, so a list without a handler skips the call.
        if (FOnNotify)
            FOnNotify(item, action);
    }

    std::vector<T>* FList;
    bool FOwnList;
    TComparer<T> FComparer = DefaultComparer<T>();
    TCollectionNotifyEvent<T> FOnNotify;
};

// ---------------------------------------------------------------------------------------------------------------
// Multi-map

enum TDictionaryOwnership : unsigned { doOwnsKeys = 1, doOwnsValues = 2 };
using TDictionaryOwnerships = unsigned;

// A key -> set of values map. Each key's values keep the order they were added in. A map that owns its keys
// or values (raw pointers only) deletes a key when it leaves the map and a value when no key holds it any
// more.
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>,
          class VHash = std::hash<V>>
class TMultiMap {
public:
    explicit TMultiMap(std::size_t capacity = 0, const Hash& hash = Hash(), const Eq& eq = Eq())
        : FDictionary(capacity, hash, eq) {}
    TMultiMap(const Hash& hash, const Eq& eq) : FDictionary(0, hash, eq) {}
    // EInvalidCast when ownership is asked for keys or values that are not pointers.
    TMultiMap(TDictionaryOwnerships ownerships, std::size_t capacity = 0, const Hash& hash = Hash(),
              const Eq& eq = Eq())
        : FDictionary(capacity, hash, eq), FOwnerships(ownerships) {
        // The flags are known at run time, so they are tested here. The delete statements sit
        // behind if constexpr, as they would not compile for types that are not pointers.
        if ((ownerships & doOwnsKeys) && !std::is_pointer_v<K>)
            throw EInvalidCast("Invalid class typecast");
        if ((ownerships & doOwnsValues) && !std::is_pointer_v<V>)
            throw EInvalidCast("Invalid class typecast");
    }
    // The members' own destructors would free the tables but not the objects that the map owns.
    ~TMultiMap() { Clear(); }
    // A copy would own the same pointers and delete them a second time.
    TMultiMap(const TMultiMap&) = delete;
    TMultiMap& operator=(const TMultiMap&) = delete;

    // Counts pairs, not keys: A with x and y, and B with x, make 3.
    std::size_t Count() const { return FCount; }
    bool IsEmpty() const { return FDictionary.empty(); }

    // False for a pair already held.
    bool Add(const K& key, const V& value) {
        // Creates an empty set for a new key; the insertion into it then succeeds, so a refused
        // value leaves no key without values.
        TValueSet& set = FDictionary[key];
        if (!set.Members.insert(value).second)
            return false;
        set.Order.push_back(value);
        // Both counts must move with the sets, since ValueLeft relies on them to know when a value
        // is gone.
        ++FValues[value];
        ++FCount;
        return true;
    }
    void AddRange(const K& key, const std::vector<V>& values) {
        for (const V& value : values)
            Add(key, value);
    }
    // A copy of the key's values; false with no list when the key is absent.
    bool TryGetValues(const K& key, std::shared_ptr<IReadOnlyList<V>>& values) const {
        auto it = FDictionary.find(key);
        if (it == FDictionary.end()) {
            values.reset();
            return false;
        }
        // With pointer values the pointers are copied, not the objects, so the list does not keep
        // alive what an owning map deletes.
        values = std::make_shared<TListWrapper<V>>(it->second.Order);
        return true;
    }
    // EListError "Item not found" for an absent key.
    std::shared_ptr<IReadOnlyList<V>> GetItems(const K& key) const {
        std::shared_ptr<IReadOnlyList<V>> values;
        if (!TryGetValues(key, values))
            Detail::RaiseKeyNotFound();
        return values;
    }
    bool Remove(const K& key, const V& value) {
        auto it = FDictionary.find(key);
        if (it == FDictionary.end() || !it->second.Members.erase(value))
            return false;
        auto& order = it->second.Order;
        // The value leaves both Members and Order before ValueLeft, which may delete the object.
        order.erase(std::find(order.begin(), order.end(), value));
        ValueLeft(value);
        // A key without values must not stay, since ContainsKey and IsEmpty look at the keys
        // alone.
        if (order.empty())
            EraseKey(it);
        return true;
    }
    void RemoveAll(const K& key) {
        auto it = FDictionary.find(key);
        if (it == FDictionary.end())
            return;
        // Values first and the key last, because EraseKey destroys the vector this loop walks.
        for (const V& value : it->second.Order)
            ValueLeft(value);
        EraseKey(it);
    }
    void Clear() {
        // begin() is taken afresh, as RemoveAll erases the entry it pointed at.
        while (!FDictionary.empty())
            RemoveAll(FDictionary.begin()->first);
    }
    void TrimExcess() { FDictionary.rehash(0); }
    bool ContainsKey(const K& key) const { return FDictionary.contains(key); }
    bool Contains(const K& key, const V& value) const {
        auto it = FDictionary.find(key);
        return it != FDictionary.end() && it->second.Members.contains(value);
    }
    // Whether any key holds the value.
    bool ContainsValue(const V& value) const { return FValues.contains(value); }
    std::vector<TPair<K, V>> ToArray() const {
        std::vector<TPair<K, V>> result;
        result.reserve(FCount);
        // Keys come in hash table order, the values of one key in the order they were added.
        for (const auto& [key, set] : FDictionary)
            for (const V& value : set.Order)
                result.emplace_back(key, value);
        return result;
    }

private:
    struct TValueSet {
        // Order keeps the sequence and Members finds duplicates without a walk; both must hold the
        // same values.
        std::vector<V> Order;
        std::unordered_set<V, VHash> Members;
    };
    using TMap = std::unordered_map<K, TValueSet, Hash, Eq>;

    void ValueLeft(const V& value) {
        --FCount;
        auto it = FValues.find(value);
        // With x under A and B the count is 2: removing it from A leaves 1 and the object stays;
        // removing it from B gives 0 and an owned object is deleted.
        if (--it->second == 0) {
            // Taken out of the table before the delete, so that FValues does not hold a freed
            // pointer.
            FValues.erase(it);
            if constexpr (std::is_pointer_v<V>)
                if (FOwnerships & doOwnsValues)
                    delete value;
        }
    }
    void EraseKey(typename TMap::iterator it) {
        // Copied because the erase destroys it->first. An owned key is deleted last, when the map
        // no longer needs to hash or compare it.
        K key = it->first;
        FDictionary.erase(it);
        if constexpr (std::is_pointer_v<K>)
            if (FOwnerships & doOwnsKeys)
                delete key;
    }

    TMap FDictionary;
    std::unordered_map<V, std::size_t, VHash> FValues; // value -> how many keys hold it
    // Without flags the map deletes neither keys nor values; they stay the caller's.
    TDictionaryOwnerships FOwnerships = 0;
    std::size_t FCount = 0;
};

} // namespace Zof
