// Test support: entities of any mapped class filled with sample values, with the rows they need saved first.
#pragma once
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.Mapping.h"

namespace ModelTest {

// A sample value of the column's type and size; salt makes values of one column differ between calls.
Platform::Rtl::TValue Sample(const Platform::Orm::TColumnMap& column, int salt);

// Builds entities with every plain column set, every reference set to a saved target (built the same way,
// once per class) and, for a class whose key the program sets, its key set too.
class TGraph {
public:
    explicit TGraph(Platform::Orm::TObjectManager& manager) : FManager(manager) {}
    // A new entity of cls, not saved; its references' targets are saved.
    Platform::Orm::TObjectRef Build(const Platform::Orm::TClassMap& cls);
    // The saved entity of cls shared by every holder that refers to that class.
    Platform::Orm::TObjectRef Target(const Platform::Orm::TClassMap& cls);
    // Sets every plain column but the key to a new sample value.
    void Fill(const Platform::Orm::TClassMap& cls, void* instance);

private:
    Platform::Orm::TObjectManager& FManager;
    std::map<std::type_index, Platform::Orm::TObjectRef> FTargets;
    std::set<std::type_index> FBuilding;
};

// The value a column of instance holds, reading a large value not read yet from the database.
Platform::Rtl::TValue StoredValue(const Platform::Orm::TColumnMap& column, void* instance);

} // namespace ModelTest
