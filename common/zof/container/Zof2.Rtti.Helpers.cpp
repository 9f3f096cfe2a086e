// The process-wide run-time type context and the assignability rule.
#include "Zof2.Rtti.Helpers.h"
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <cxxabi.h>
#include <cstdlib>

namespace Zof {

namespace {

// Keeps one descriptor per C++ type in a process-wide table and works out from the descriptors
// which types can stand in for others. Add and GetType fill the table, under a lock that plain
// lookups share. The walks over parents and interfaces take no lock, so declarations have to be
// finished before other threads start asking. As each type has one descriptor, comparing addresses
// is comparing types.
struct TContext {
    std::shared_mutex Lock;
    std::deque<TRttiType*> Types; // owned; a deque keeps addresses stable as it grows
    std::unordered_map<std::type_index, TRttiType*> ByType;
    ~TContext() {
        for (TRttiType* type : Types)
            delete type;
    }
};

TContext& Context() {
    // Built on the first call, so a declaration made while other static objects are being
    // initialised already finds the table ready.
    static TContext context;
    return context;
}

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // The demangler allocates the name with malloc, hence the free below, which does nothing for
    // the null left by a failure.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

} // namespace

void Detail::RaiseInvalidCast() {
    throw ERttiException("Invalid class typecast");
}

bool TRttiType::InheritsFrom(const TRttiType& other) const {
    // The walk starts at the type itself, so every type inherits from itself.
    for (const TRttiType* type = this; type; type = type->FParent)
        if (type == &other)
            return true;
    return false;
}

// Interfaces of a class (own and inherited) or ancestors of an interface, with their own ancestors.
bool TRttiType::HasInterface(const TRttiType& target, bool byGuid) const {
    for (const TLink& link : FInterfaces) {
        // The empty check keeps two interfaces without a GUID from matching each other.
        if (link.Type == &target || (byGuid && !target.FGuid.empty() && link.Type->FGuid == target.FGuid))
            return true;
        if (link.Type->HasInterface(target, byGuid))
            return true;
    }
    return FKind == TRttiTypeKind::Class && FParent && FParent->HasInterface(target, byGuid);
}

bool TRttiType::IsAssignableFrom(const TRttiType& given) const {
    if (this == &given)
        return true;
    if (IsClass() && given.IsClass())
        return given.InheritsFrom(*this);
    // A class is matched by GUID alone, so an interface declared without one accepts no class.
    if (IsInterface() && given.IsClass())
        return !FGuid.empty() && given.HasInterface(*this, true);
    if (IsInterface() && given.IsInterface()) {
        if (!FGuid.empty() && FGuid == given.FGuid)
            return true;
        return given.HasInterface(*this, false);
    }
    return false;
}

std::optional<TValue> TRttiType::Upcast(const TValue& value, const TRttiType& target) const {
    if (this == &target)
        return value;
    if (FKind == TRttiTypeKind::Other)
        return std::nullopt;
    // Each step converts the shared pointer itself, so the value must hold exactly this type.
    // TFancyGreeter, for example, reaches IGreeter by way of IFancyGreeter, before its parent
    // class is tried.
    for (const TLink& link : FInterfaces)
        if (auto result = link.Type->Upcast(link.Cast(value), target))
            return result;
    if (FKind == TRttiTypeKind::Class && FParent)
        return FParent->Upcast(FToParent(value), target);
    return std::nullopt;
}

TRttiType& TType::Add(const std::type_info& type, const std::string& name, TRttiTypeKind kind,
                      const std::string& guid) {
    TContext& context = Context();
    std::unique_lock lock(context.Lock);
    auto it = context.ByType.find(std::type_index(type));
    if (it != context.ByType.end() && it->second->Kind() != TRttiTypeKind::Other)
        throw ERttiException("Type " + name + " is declared already");
    TRttiType* entry;
    if (it != context.ByType.end()) {
        // Changing the entry in place keeps the references that GetType has already handed out
        // valid.
        entry = it->second; // seen before as a plain type: it becomes the declared one
        entry->FQualifiedName = name;
        entry->FKind = kind;
    } else {
        entry = new TRttiType(name, kind, std::type_index(type));
        context.Types.push_back(entry);
        context.ByType.emplace(std::type_index(type), entry);
    }
    entry->FGuid = guid;
    return *entry;
}

void TType::AddDefaultConstructor(TRttiType& type, std::function<TValue(const std::vector<TValue>&)> invoke) {
    type.FConstructors.push_back(TRttiConstructor{{}, std::move(invoke)});
}

TRttiType& TType::Declared(const std::type_info& type, const char* role) {
    TContext& context = Context();
    std::shared_lock lock(context.Lock);
    auto it = context.ByType.find(std::type_index(type));
    // An entry of kind Other came from a mere lookup and counts as undeclared, so bases and
    // interfaces go before the types that name them.
    if (it == context.ByType.end() || it->second->Kind() == TRttiTypeKind::Other)
        throw ERttiException(std::string("The ") + role + " " + Demangled(type) + " must be declared first");
    return *it->second;
}

const TRttiType* TType::Find(std::type_index type) {
    TContext& context = Context();
    std::shared_lock lock(context.Lock);
    auto it = context.ByType.find(type);
    return it == context.ByType.end() || it->second->Kind() == TRttiTypeKind::Other ? nullptr : it->second;
}

const TRttiType& TType::GetType(const std::type_info& type) {
    TContext& context = Context();
    {
        // A shared lock cannot be upgraded, so it is released at the end of this block before the
        // exclusive one is taken.
        std::shared_lock lock(context.Lock);
        auto it = context.ByType.find(std::type_index(type));
        if (it != context.ByType.end())
            return *it->second;
    }
    std::unique_lock lock(context.Lock);
    // Another thread may have added the type between the two locks; emplace then leaves that entry
    // alone and it is returned.
    auto [it, added] = context.ByType.emplace(std::type_index(type), nullptr);
    if (added) {
        it->second = new TRttiType(Demangled(type), TRttiTypeKind::Other, std::type_index(type));
        context.Types.push_back(it->second);
    }
    return *it->second;
}

} // namespace Zof
