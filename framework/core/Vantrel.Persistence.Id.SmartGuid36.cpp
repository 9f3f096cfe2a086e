// The time-ordered 36-character key generator.
#include "Vantrel.Persistence.Id.SmartGuid36.h"

#include <cmath>
#include <cstdint>

#include "Platform.Rtl.Guid.h"
#include "Vantrel.Utils.h"

namespace Vantrel::Core {

namespace {

// Days from 1 January of year 1 (counted as day 1) to the date-time epoch 30 December 1899.
constexpr std::int64_t CDateDelta = 693594;
constexpr std::int64_t CMSecsPerDay = 86400000;

std::int64_t TimeStampMilliseconds(Platform::Rtl::TDateTime value) {
    const double days = std::trunc(value.Value());
    const auto time = static_cast<std::int64_t>(std::llround(std::fabs(value.Value() - days) * CMSecsPerDay));
    return (CDateDelta + static_cast<std::int64_t>(days)) * CMSecsPerDay + time;
}

} // namespace

Platform::Rtl::TValue TSmartGuid36Generator::GenerateId(IIdCommandPerformer&) {
    return Platform::Rtl::TValue(NewKey(Platform::Rtl::Now()));
}

std::string TSmartGuid36Generator::NewKey(Platform::Rtl::TDateTime ALocalTime) {
    const auto stamp = static_cast<std::uint64_t>(TimeStampMilliseconds(ALocalTime));
    Platform::Rtl::TGUID guid = Platform::Rtl::CreateGUID();
    // The text form prints D1 and D2 as numbers, so the low 48 bits of the stamp read in order.
    guid.D1 = static_cast<std::uint32_t>(stamp >> 16);
    guid.D2 = static_cast<std::uint16_t>(stamp & 0xFFFF);
    return TUtilsHelper::GuidToString(guid);
}

} // namespace Vantrel::Core
