// The class marker that keeps a class out of the audit of entity changes.
#pragma once

namespace Vantrel::Core {

// The marker itself; a class carries it with VANTREL_NOT_AUDIT(ClassName) in its body.
struct NotAudit {};

} // namespace Vantrel::Core

// Names the marking class, so that a subclass, which inherits the alias, is still seen as unmarked.
#define VANTREL_NOT_AUDIT(ClassName) using TNotAuditMarkedClass = ClassName;
