// Roots of the framework's exceptions and the business-rule error.
#pragma once
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Core {

// The short name of the run-time library's base exception that the framework's declarations use. The
// declaring macro takes a qualified base as well: it inherits the constructors through an alias of its own.
using TRtlException = Platform::Rtl::Exception;

// The framework's root: tenant handling, interface and implementation checks.
ZUV_DECLARE_EXCEPTION(EVantrelCoreException, TRtlException)

// A business rule refused the operation; the message is Portuguese text for the user. Deliberately not a
// framework exception: handlers that catch EVantrelCoreException must not catch it.
ZUV_DECLARE_EXCEPTION(EBusinessException, TRtlException)

} // namespace Vantrel::Core
