// What the NFS-e web API records are built on: the owning field of a sub-record, and the two list shapes (a
// list of texts, a list that owns its records). The records and the named list classes (stringList,
// TDocDedRedList,
// ...) are generated from VantrelApiDtos.decl on these.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zuv::Nfse::Api {

// The field through which a record owns a sub-record or a list: one object or null, freed with the field.
// Given the object it already holds, Reset keeps it and frees nothing. The records' header names over a
// hundred record types; this holder costs next to nothing to instantiate for each, where unique_ptr would
// make including the header several times slower. Its members are instantiated only where the records'
// constructors and setters are compiled.
template <class T> class TOwned {
public:
    TOwned() = default;
    explicit TOwned(std::unique_ptr<T> AValue) : FValue(AValue.release()) {}
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;
    ~TOwned() { delete FValue; }

    T* Get() const { return FValue; }
    void Reset(std::unique_ptr<T> AValue) {
        if (AValue.get() == FValue) {
            AValue.release(); // the object held already: it stays, nothing is freed
            return;
        }
        T* old = FValue;
        FValue = AValue.release();
        delete old;
    }

private:
    T* FValue = nullptr;
};

// Raises EArgumentOutOfRangeException (OpenApiJson.h) for an index outside 0 to ACount - 1.
void CheckListIndex(int AIndex, std::size_t ACount);

// Texts, held as copies.
class TApiTextList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& operator[](int AIndex) const {
        CheckListIndex(AIndex, FItems.size());
        return FItems[static_cast<std::size_t>(AIndex)];
    }
    void SetItem(int AIndex, std::string AValue) {
        CheckListIndex(AIndex, FItems.size());
        FItems[static_cast<std::size_t>(AIndex)] = std::move(AValue);
    }
    void Add(std::string AValue) { FItems.push_back(std::move(AValue)); }
    void Delete(int AIndex) {
        CheckListIndex(AIndex, FItems.size());
        FItems.erase(FItems.begin() + AIndex);
    }
    void Clear() { FItems.clear(); }
    const std::vector<std::string>& Items() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::string> FItems;
};

// Records owned by the list: removing or replacing an element frees it, freeing the list frees every element,
// and Extract hands one to the caller without freeing it. An element may be null.
template <class T> class TApiObjectList {
public:
    TApiObjectList() = default;
    TApiObjectList(const TApiObjectList&) = delete;
    TApiObjectList& operator=(const TApiObjectList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    T* operator[](int AIndex) const {
        CheckListIndex(AIndex, FItems.size());
        return FItems[static_cast<std::size_t>(AIndex)].get();
    }
    // Frees the element held at the index, unless it is AValue itself.
    void SetItem(int AIndex, std::unique_ptr<T> AValue) {
        CheckListIndex(AIndex, FItems.size());
        auto& item = FItems[static_cast<std::size_t>(AIndex)];
        if (AValue.get() == item.get())
            AValue.release();
        else
            item = std::move(AValue);
    }
    T* Add(std::unique_ptr<T> AValue) {
        FItems.push_back(std::move(AValue));
        return FItems.back().get();
    }
    void Delete(int AIndex) {
        CheckListIndex(AIndex, FItems.size());
        FItems.erase(FItems.begin() + AIndex);
    }
    // Takes the element out of the list; it belongs to the caller from then on.
    std::unique_ptr<T> Extract(int AIndex) {
        CheckListIndex(AIndex, FItems.size());
        std::unique_ptr<T> item = std::move(FItems[static_cast<std::size_t>(AIndex)]);
        FItems.erase(FItems.begin() + AIndex);
        return item;
    }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

} // namespace Zuv::Nfse::Api
