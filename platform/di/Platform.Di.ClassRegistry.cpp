// The class registry's queries and the process-wide instance.
#include "Platform.Di.ClassRegistry.h"

namespace Platform::Di {

// Answers questions about registered classes and creates their instances as type-erased interface
// pointers. Class entries link to their parent, and inheritance and interface queries walk that
// chain upwards, while registry queries scan the entries in registration order. The registry's
// scans hold a shared lock and adding an entry holds an exclusive one; the class entries' own
// methods take no lock.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c == &other)
            return true;
    return false;
}

// An interface declared by both a class and its ancestor appears twice. The pointers lead into the
// entries' own vectors, so adding interfaces to a class afterwards can invalidate them.
std::vector<const TInterfaceEntry*> TClassInfo::Interfaces() const {
    std::vector<const TInterfaceEntry*> result;
    for (const TClassInfo* c = this; c; c = c->FParent)
        for (const TInterfaceEntry& entry : c->FInterfaces)
            result.push_back(&entry);
    return result;
}

bool TClassInfo::Implements(const Platform::Rtl::TGUID& guid) const {
    for (const TInterfaceEntry* entry : Interfaces())
        if (entry->Guid == guid)
            return true;
    return false;
}

bool TClassInfo::Implements(std::type_index interfaceType) const {
    for (const TInterfaceEntry* entry : Interfaces())
        if (entry->Type == interfaceType)
            return true;
    return false;
}

// Looks at this class only; unlike interfaces, attributes are not taken from ancestors. It also
// tells an absent attribute from one stored as Null.
bool TClassInfo::HasAttribute(const std::string& name) const {
    for (const auto& [key, value] : FAttributes)
        if (key == name)
            return true;
    return false;
}

// When a name was given twice, the first value wins.
Platform::Rtl::TValue TClassInfo::Attribute(const std::string& name) const {
    for (const auto& [key, value] : FAttributes)
        if (key == name)
            return value;
    return {};
}

TErasedPtr TClassInfo::CreateErased(std::type_index interfaceType, const std::string& interfaceName) const {
    if (!FFactory)
        throw ERegistryException("Class " + FQualifiedName + " cannot be instantiated");
    // Find the class in the chain that declares the interface first, so the object is never touched
    // when it would not be handed out anyway.
    const TInterfaceEntry* found = nullptr;
    const TClassInfo* owner = nullptr;
    // The nearest declaring class wins. The break leaves only the inner loop; the test of found
    // ends the outer one.
    for (const TClassInfo* c = this; c && !found; c = c->FParent)
        for (const TInterfaceEntry& entry : c->FInterfaces)
            if (entry.Type == interfaceType) {
                found = &entry;
                owner = c;
                break;
            }
    if (!found)
        throw ERegistryException("Class " + FQualifiedName + " does not implement " + interfaceName);
    TErasedPtr object = FFactory();
    // A void pointer carries no type, so each cast must start from the exact class it expects. If
    // C inherits B, B inherits A and only A declares the interface, the steps of C and B run
    // first, then A's FromClass. When the class declares it itself, the loop does nothing.
    for (const TClassInfo* c = this; c != owner; c = c->FParent)
        object = c->FToParent(object);
    return found->FromClass(object);
}

// The duplicate check and the insertion share one exclusive lock, so two threads cannot both add
// the same type.
TClassInfo& TClassRegistry::AddEntry(std::string name, std::type_index type) {
    std::unique_lock lock(FLock);
    if (FindLocked(type))
        throw ERegistryException("Class " + name + " is already registered");
    // The entry is built here and then moved in, because its constructor is private and open to
    // this class but not to the deque.
    return FClasses.emplace_back(TClassInfo(std::move(name), type));
}

// The caller must already hold FLock, which is not recursive; that is why AddEntry uses this and
// not Find.
const TClassInfo* TClassRegistry::FindLocked(std::type_index type) const {
    for (const TClassInfo& info : FClasses)
        if (info.FType == type)
            return &info;
    return nullptr;
}

// The pointers stay valid after the lock is released, since entries are never removed and a deque
// growing at its end does not move them.
std::vector<const TClassInfo*> TClassRegistry::Classes() const {
    std::shared_lock lock(FLock);
    std::vector<const TClassInfo*> result;
    for (const TClassInfo& info : FClasses)
        result.push_back(&info);
    return result;
}

const TClassInfo* TClassRegistry::Find(std::type_index type) const {
    std::shared_lock lock(FLock);
    return FindLocked(type);
}

const TClassInfo* TClassRegistry::Find(const std::string& qualifiedName) const {
    std::shared_lock lock(FLock);
    for (const TClassInfo& info : FClasses)
        if (info.FQualifiedName == qualifiedName)
            return &info;
    return nullptr;
}

std::vector<const TClassInfo*> TClassRegistry::Implementing(const Platform::Rtl::TGUID& guid) const {
    std::shared_lock lock(FLock);
    std::vector<const TClassInfo*> result;
    for (const TClassInfo& info : FClasses)
        if (info.Implements(guid))
            result.push_back(&info);
    return result;
}

std::vector<const TClassInfo*> TClassRegistry::Implementing(std::type_index interfaceType) const {
    std::shared_lock lock(FLock);
    std::vector<const TClassInfo*> result;
    for (const TClassInfo& info : FClasses)
        if (info.Implements(interfaceType))
            result.push_back(&info);
    return result;
}

// Takes no lock of its own, as Implementing locks and a second lock on the same thread is not
// allowed. With no match the message starts with "0 classes implement".
const TClassInfo& TClassRegistry::SingleImplementation(const Platform::Rtl::TGUID& guid) const {
    const auto found = Implementing(guid);
    if (found.size() != 1)
        throw ERegistryException(std::to_string(found.size()) + " classes implement the interface " +
                                 Platform::Rtl::GUIDToString(guid) + ", expected one");
    return *found.front();
}

// Comparing addresses is enough because each type has a single entry. Grandchildren are left out.
std::vector<const TClassInfo*> TClassRegistry::DirectSubclasses(const TClassInfo& parent) const {
    std::shared_lock lock(FLock);
    std::vector<const TClassInfo*> result;
    for (const TClassInfo& info : FClasses)
        if (info.FParent == &parent)
            result.push_back(&info);
    return result;
}

TClassRegistry& ClassRegistry() {
    // Built on the first call, and the language makes that safe when several threads arrive at
    // once.
    static TClassRegistry registry;
    return registry;
}

} // namespace Platform::Di
