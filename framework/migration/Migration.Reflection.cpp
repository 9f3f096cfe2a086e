// The program-wide registry of migration steps by version, and the order in which a run takes them.
#include "Migration.Reflection.h"
#include <algorithm>
#include <map>
#include <string>
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

namespace {

struct REntry {
    std::type_index Type;
    std::function<std::unique_ptr<TMigration>()> Factory;
    std::function<bool(const TMigration&)> IsInstance;
};

// Filled by the program's registration function on the main thread before the first run.
std::map<int, REntry>& Registry() {
    static std::map<int, REntry> registry;
    return registry;
}

} // namespace

bool TReflection::Register(int version, std::type_index type, TFactory factory, TIsInstance isInstance) {
    auto& registry = Registry();
    if (registry.count(version))
        throw Platform::Rtl::EListError("Duplicates not allowed");
    const auto probe = factory();
    for (const auto& [v, entry] : registry) {
        if (entry.Type == type)
            continue;
        if (entry.IsInstance(*probe))
            throw Platform::Rtl::EArgumentException(
                "The migration step of version " + std::to_string(version) +
                " derives from the step of version " + std::to_string(v) +
                "; every migration step must derive directly from TMigration");
        if (isInstance(*entry.Factory()))
            throw Platform::Rtl::EArgumentException(
                "The migration step of version " + std::to_string(version) +
                " is a base of the step of version " + std::to_string(v) +
                "; every migration step must derive directly from TMigration");
    }
    registry.emplace(version, REntry{type, std::move(factory), std::move(isInstance)});
    return true;
}

int TReflection::getLastVersionAvailable() {
    const auto& registry = Registry();
    return registry.empty() ? -1 : registry.rbegin()->first;
}

std::unique_ptr<TMigration> TReflection::getMigrationObject(int _Version) {
    const auto& registry = Registry();
    const auto it = registry.find(_Version);
    return it == registry.end() ? nullptr : it->second.Factory();
}

std::vector<int> TReflection::getVersionList(int _CurrentVersion, int _TargetVersion) {
    std::vector<int> versions;
    const bool up = _CurrentVersion < _TargetVersion;
    for (const auto& [v, entry] : Registry()) {
        if (up ? (_CurrentVersion < v && v <= _TargetVersion) : (_TargetVersion < v && v <= _CurrentVersion))
            versions.push_back(v);
    }
    if (!up)
        std::reverse(versions.begin(), versions.end());
    return versions;
}

int TReflection::getVersionNumber(const TMigration& _Migration, bool _IsUp) {
    const auto& registry = Registry();
    const std::type_index type(typeid(_Migration));
    int version = -1;
    for (const auto& [v, entry] : registry) {
        if (entry.Type == type) {
            version = v;
            break;
        }
    }
    if (_IsUp)
        return version;
    int below = 0;
    for (const auto& [v, entry] : registry)
        if (v < version)
            below = v;
    return below;
}

} // namespace Vantrel::Migration
