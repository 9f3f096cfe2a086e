// Text keys of 36 lower-case characters whose order follows the time they were made.
#pragma once
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.Id.Interfaces.h"

namespace Vantrel::Core {

class TSmartGuid36Generator : public TIdGenerator {
public:
    // Needs no SQL: the performer is not used.
    Platform::Rtl::TValue GenerateId(IIdCommandPerformer& Performer) override;

    // The key for the given local time: its first 12 hexadecimal digits are the millisecond time stamp
    // (days since 1 January of year 1, counted from 1), the rest come from a new random GUID.
    static std::string NewKey(Platform::Rtl::TDateTime ALocalTime);
};

} // namespace Vantrel::Core
