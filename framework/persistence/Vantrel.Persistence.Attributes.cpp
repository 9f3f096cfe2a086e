// The process-wide list of the framework's mapping attributes per class.
#include "Vantrel.Persistence.Attributes.h"

#include <map>
#include <mutex>

namespace Vantrel::Persistence {

namespace {
struct TAttributeStore {
    std::mutex Lock;
    std::map<std::type_index, RClassAttributes> Classes;
};
// The function-local static is built on the first call, once even when threads race, so a class
// may register its attributes during static initialization, whatever the order of the source
// files.
TAttributeStore& Store() {
    static TAttributeStore store;
    return store;
}
} // namespace

// The first attribute of a class creates its entry. Later ones are appended, so duplicates are
// kept.
void TPersistenceAttributes::Add(std::type_index AClass, Replication AAttribute) {
    auto& s = Store();
    std::lock_guard lock(s.Lock);
    s.Classes[AClass].Replications.push_back(std::move(AAttribute));
}

void TPersistenceAttributes::Add(std::type_index AClass, Multitenant AAttribute) {
    auto& s = Store();
    std::lock_guard lock(s.Lock);
    s.Classes[AClass].Multitenants.push_back(AAttribute);
}

void TPersistenceAttributes::Add(std::type_index AClass, TenantDiscriminator AAttribute) {
    auto& s = Store();
    std::lock_guard lock(s.Lock);
    s.Classes[AClass].TenantDiscriminators.push_back(std::move(AAttribute));
}

// The copy is made under the lock, so the caller can read it while other threads add. Using find
// avoids creating an entry for an unknown class.
RClassAttributes TPersistenceAttributes::Of(std::type_index AClass) {
    auto& s = Store();
    std::lock_guard lock(s.Lock);
    auto it = s.Classes.find(AClass);
    return it == s.Classes.end() ? RClassAttributes{} : it->second;
}

} // namespace Vantrel::Persistence
