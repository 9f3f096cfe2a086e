// The source of tenant values that an entity model using multitenancy supplies.
#pragma once
#include "Platform.Orm.Mapping.h"

namespace Vantrel::Persistence {

class TAbstractTenantValueGenerator {
public:
    virtual ~TAbstractTenantValueGenerator() = default;
    // The tenant value for the entity; the entity is unassigned when a value for queries is wanted.
    virtual Platform::Rtl::TValue GenerateTenantValue(const Platform::Orm::TObjectRef& Entity) = 0;
    // Whether tenant handling applies now.
    virtual bool IsEnabled() = 0;
};

} // namespace Vantrel::Persistence
