// The kinds of entity change and the contract of the sink that records them.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include "Platform.Rtl.Variant.h"

namespace Platform::Orm {
class TMappingExplorer;
}
namespace Platform::Db {
class IDBConnection;
}

namespace Vantrel::Core {

enum class TCommandType { ctInsert, ctUpdate, ctDelete, ctIncludeInList, ctRemoveFromList };

// An entity or list item handed to the sink, with its class so that the sink can find its mapping.
struct TAuditObject {
    std::shared_ptr<void> Instance;
    std::type_index Class = typeid(void);

    bool Assigned() const { return Instance != nullptr; }
    template <class T> static TAuditObject Of(const std::shared_ptr<T>& AObject) {
        return {std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(AObject)),
                typeid(T)};
    }
};

// Column name -> column value.
using TAuditState = std::map<std::string, Platform::Rtl::TValue>;

class IAuditDataLogger {
public:
    virtual ~IAuditDataLogger() = default;
    // AItem is the list item for the two list commands and unassigned otherwise.
    virtual void DoLog(TCommandType ACommandType, const TAuditObject& AEntity, const TAuditObject& AItem,
                       const TAuditState& ANewState, const TAuditState& AOldState,
                       const Platform::Orm::TMappingExplorer* AMappingExplorer,
                       const std::shared_ptr<Platform::Db::IDBConnection>& AConnection) = 0;
};

} // namespace Vantrel::Core
