// The permission mark of a REST contract: which entity-set operations the contract grants.
#pragma once
#include "Vantrel.XData.Interfaces.h"

namespace Vantrel::XData {

class EntitySetPermissions {
public:
    explicit constexpr EntitySetPermissions(TEntitySetPermissions AEntitySetPermissions)
        : FEntitySetPermissions(AEntitySetPermissions) {}
    constexpr TEntitySetPermissions Value() const { return FEntitySetPermissions; }

private:
    TEntitySetPermissions FEntitySetPermissions;
};

} // namespace Vantrel::XData
