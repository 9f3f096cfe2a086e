// The program-wide registry of migration steps by version, and the order in which a run takes them.
#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>
#include "Migration.h"

namespace Vantrel::Migration {

class TReflection {
public:
    TReflection() = delete;

    // Registers step class T for version and returns true. A version already taken raises EListError
    // ("Duplicates not allowed"). Every step derives directly from TMigration: a class derived from a
    // registered step, or the base of one, raises EArgumentException naming both versions and leaves the
    // registry as it was, so a slip in the registration list cannot skip a schema version unseen.
    template <class T> static bool RegisterMigration(int version) {
        static_assert(std::is_base_of_v<TMigration, T> && !std::is_same_v<TMigration, T>,
                      "a migration step derives from TMigration");
        return Register(
            version, typeid(T), [] { return std::unique_ptr<TMigration>(std::make_unique<T>()); },
            [](const TMigration& m) { return dynamic_cast<const T*>(&m) != nullptr; });
    }

    // The greatest registered version, -1 when none is registered.
    static int getLastVersionAvailable();
    // A new step of that version, or none.
    static std::unique_ptr<TMigration> getMigrationObject(int AVersion);
    // Up (current < target): (current, target] ascending; otherwise (target, current] descending.
    static std::vector<int> getVersionList(int ACurrentVersion, int ATargetVersion);
    // The version to record after the step ran: its own when up; when down the greatest registered version
    // below it, 0 (no migration applied) when there is none.
    static int getVersionNumber(const TMigration& AMigration, bool AIsUp);

private:
    using TFactory = std::function<std::unique_ptr<TMigration>()>;
    using TIsInstance = std::function<bool(const TMigration&)>;
    static bool Register(int version, std::type_index type, TFactory factory, TIsInstance isInstance);
};

} // namespace Vantrel::Migration
