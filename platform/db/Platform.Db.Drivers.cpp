// The registry of database drivers by "DriverID".
#include "Platform.Db.Drivers.h"
#include <algorithm>
#include <cctype>
#include <mutex>

#include "Platform.Rtl.Text.h"

namespace Platform::Db {

namespace {
std::string Upper(std::string_view s) {
    return Platform::Rtl::AsciiUpperCase(s);
}
} // namespace

struct TDBDriverRegistry::TState {
    mutable std::mutex Lock;
    std::vector<std::pair<std::string, TConnectionFactory>> Drivers;
};

TDBDriverRegistry::TDBDriverRegistry() : FState(std::make_unique<TState>()) {}
TDBDriverRegistry::~TDBDriverRegistry() = default;

// The registration functions get the registry as an argument and must not call Instance
// themselves, which would enter the running call_once again and could deadlock. When a
// registration throws, the flag stays unset and the next call runs both again; that leaves no
// duplicates, because RegisterDriver replaces an entry of the same ID.
TDBDriverRegistry& TDBDriverRegistry::Instance() {
    static TDBDriverRegistry registry;
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterFirebirdDriver(registry);
        RegisterPostgreSQLDriver(registry);
    });
    return registry;
}

void TDBDriverRegistry::RegisterDriver(std::string_view driverId, TConnectionFactory factory) {
    std::lock_guard guard(FState->Lock);
    const std::string id = Upper(driverId);
    // An ID registered a second time keeps its place in the list and gets the new factory: "fb"
    // after "FB" replaces the entry instead of adding one.
    for (auto& [name, f] : FState->Drivers)
        if (name == id) {
            f = std::move(factory);
            return;
        }
    FState->Drivers.emplace_back(id, std::move(factory));
}

bool TDBDriverRegistry::IsRegistered(std::string_view driverId) const {
    std::lock_guard guard(FState->Lock);
    const std::string id = Upper(driverId);
    return std::any_of(FState->Drivers.begin(), FState->Drivers.end(),
                       [&](const auto& d) { return d.first == id; });
}

std::vector<std::string> TDBDriverRegistry::DriverIDs() const {
    std::lock_guard guard(FState->Lock);
    std::vector<std::string> ids;
    for (const auto& d : FState->Drivers)
        ids.push_back(d.first);
    return ids;
}

std::shared_ptr<IDBConnection> TDBDriverRegistry::CreateConnection(const TConnectionParams& params) const {
    const std::string driverId = params.Value("DriverID");
    TConnectionFactory factory;
    {
        // The lock covers the lookup and the copy of the factory. The factory itself runs after
        // the block, unlocked: the mutex is not recursive, so a factory that asked the registry
        // for something would otherwise wait for itself.
        std::lock_guard guard(FState->Lock);
        const std::string id = Upper(driverId);
        for (const auto& d : FState->Drivers)
            if (d.first == id)
                factory = d.second;
    }
    if (!factory)
        throw EDatabaseError("Driver \"" + driverId + "\" is not registered");
    return factory(params);
}

std::shared_ptr<IDBConnection> CreateConnection(const TConnectionParams& params) {
    return TDBDriverRegistry::Instance().CreateConnection(params);
}

} // namespace Platform::Db
