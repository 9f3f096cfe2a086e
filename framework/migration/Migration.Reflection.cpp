// The program-wide registry of migration steps by version, and the order in which a run takes them.
#include "Migration.Reflection.h"
#include <algorithm>
#include <map>
#include <string>
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

namespace {

// Keeps one program-wide map from version to step class, each entry holding the class's type, a
// factory and an instance test. Registration checks a new class against every entry of another
// type before storing it. The lookups then lean on the map's ascending keys to find the last
// version, the steps of a run and the version below a step.
struct REntry {
    std::type_index Type;
    std::function<std::unique_ptr<TMigration>()> Factory;
    std::function<bool(const TMigration&)> IsInstance;
};

// Filled by the program's registration function on the main thread before the first run.
std::map<int, REntry>& Registry() {
    // Built on the first call, so it is ready whichever translation unit asks first.
    static std::map<int, REntry> registry;
    return registry;
}

} // namespace

bool TReflection::Register(int version, std::type_index type, TFactory factory, TIsInstance isInstance) {
    auto& registry = Registry();
    if (registry.count(version))
        throw Platform::Rtl::EListError("Duplicates not allowed");
    // The instance tests need a live object, so registering a step runs its constructor.
    const auto probe = factory();
    for (const auto& [v, entry] : registry) {
        // A class registered again under another version is an instance of itself and would be
        // refused below.
        if (entry.Type == type)
            continue;
        if (entry.IsInstance(*probe))
            throw Platform::Rtl::EArgumentException(
                "The migration step of version " + std::to_string(version) +
                " derives from the step of version " + std::to_string(v) +
                "; every migration step must derive directly from TMigration");
        // The reverse test catches a base registered after its derived class, which the test above
        // cannot see.
        if (isInstance(*entry.Factory()))
            throw Platform::Rtl::EArgumentException(
                "The migration step of version " + std::to_string(version) +
                " is a base of the step of version " + std::to_string(v) +
                "; every migration step must derive directly from TMigration");
    }
    // Storing comes last, so a throw above leaves the map unchanged.
    registry.emplace(version, REntry{type, std::move(factory), std::move(isInstance)});
    return true;
}

int TReflection::getLastVersionAvailable() {
    const auto& registry = Registry();
    return registry.empty() ? -1 : registry.rbegin()->first;
}

std::unique_ptr<TMigration> TReflection::getMigrationObject(int AVersion) {
    const auto& registry = Registry();
    const auto it = registry.find(AVersion);
    return it == registry.end() ? nullptr : it->second.Factory();
}

std::vector<int> TReflection::getVersionList(int ACurrentVersion, int ATargetVersion) {
    std::vector<int> versions;
    const bool up = ACurrentVersion < ATargetVersion;
    for (const auto& [v, entry] : Registry()) {
        // With versions 1, 2, 3 and 5, going from 2 to 5 takes 3, 5; going from 5 to 2 takes 5, 3,
        // because step 2 stays applied. Equal versions give an empty range.
        if (up ? (ACurrentVersion < v && v <= ATargetVersion) : (ATargetVersion < v && v <= ACurrentVersion))
            versions.push_back(v);
    }
    if (!up)
        std::reverse(versions.begin(), versions.end());
    return versions;
}

int TReflection::getVersionNumber(const TMigration& AMigration, bool AIsUp) {
    const auto& registry = Registry();
    // TMigration is polymorphic, so typeid through the reference yields the class of the actual
    // step.
    const std::type_index type(typeid(AMigration));
    int version = -1;
    for (const auto& [v, entry] : registry) {
        if (entry.Type == type) {
            version = v;
            break;
        }
    }
    if (AIsUp)
        return version;
    // Keys ascend, so the last match is the greatest: with 1, 3 and 7, undoing 3 gives 1 and
    // undoing 1 gives 0.
    int below = 0;
    for (const auto& [v, entry] : registry)
        if (v < version)
            below = v;
    return below;
}

} // namespace Vantrel::Migration
