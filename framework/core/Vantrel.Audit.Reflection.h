// The test of the audit marker.
#pragma once
#include <type_traits>
#include "Vantrel.Audit.Attributes.h"

namespace Vantrel::Core {

class TAuditReflection {
public:
    TAuditReflection() = delete;
    // True unless the class itself carries NotAudit; a marker on an ancestor does not count.
    template <class AClass> static constexpr bool isAuditClass() {
        if constexpr (requires { typename AClass::TNotAuditMarkedClass; })
            return !std::is_same_v<typename AClass::TNotAuditMarkedClass, AClass>;
        else
            return true;
    }
};

} // namespace Vantrel::Core
