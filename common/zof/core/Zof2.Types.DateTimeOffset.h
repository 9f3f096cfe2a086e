// A date-time with its offset from UTC, its ISO 8601 text forms and the tolerant ISO 8601 reader.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zof {

using Platform::Rtl::TDateTime;
using TRtlException = Platform::Rtl::Exception;

ZUV_DECLARE_EXCEPTION(EDateTimeOffsetException, TRtlException)

// A signed span of time in 100-nanosecond ticks.
struct TTimeSpan {
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerMinute = 60 * 1000 * TicksPerMillisecond;
    static constexpr std::int64_t TicksPerDay = 24 * 60 * TicksPerMinute;

    std::int64_t Ticks = 0;

    static constexpr TTimeSpan FromMinutes(std::int64_t minutes) {
        return TTimeSpan{minutes * TicksPerMinute};
    }
    static constexpr TTimeSpan FromHours(std::int64_t hours) { return FromMinutes(hours * 60); }
    constexpr std::int64_t TotalMinutes() const { return Ticks / TicksPerMinute; }
    constexpr int Hours() const { return static_cast<int>(Ticks / (60 * TicksPerMinute)); }
    constexpr int Minutes() const { return static_cast<int>(Ticks / TicksPerMinute % 60); }
    constexpr double TotalDays() const { return static_cast<double>(Ticks) / TicksPerDay; }
    constexpr auto operator<=>(const TTimeSpan&) const = default;
    constexpr TTimeSpan operator-(const TTimeSpan& other) const { return TTimeSpan{Ticks - other.Ticks}; }
};

enum class TDateTimeKind { Unspecified, Local, Utc };

// The local zone means the machine's time zone; the current zone offset is its offset at this moment.
class DateTimeOffset {
public:
    // Unspecified, day 0.
    DateTimeOffset() = default;
    DateTimeOffset(TDateTime dateTime, TTimeSpan offset);
    // EDateTimeOffsetException "DateTimeOffset: TDateTimeKind not supported" for a value outside the
    // enumeration.
    DateTimeOffset(TDateTime dateTime, TDateTimeKind kind);

    static DateTimeOffset FromLocalTime(TDateTime value) {
        return DateTimeOffset(value, TDateTimeKind::Local);
    }
    static DateTimeOffset FromUniversalTime(TDateTime value) {
        return DateTimeOffset(value, TDateTimeKind::Utc);
    }
    static DateTimeOffset Now();
    static DateTimeOffset Now(TTimeSpan offset);
    static DateTimeOffset Now(int hourOffset);
    static DateTimeOffset UtcNow();

    DateTimeOffset ToLocalTime() const;
    DateTimeOffset ToUniversalTime() const;
    DateTimeOffset ToOffset(TTimeSpan offset) const;
    DateTimeOffset ToOffset(int hourOffset) const;
    DateTimeOffset RemoveMilliseconds() const;

    // ISO 8601 text: "yyyy-mm-dd\"T\"hh:nn:ss.zzz" unless another FormatDateTime pattern is given, without a
    // trailing ".000", with "Z" or "+hh:nn"; a date alone without offset is always "yyyy-mm-dd".
    std::string ToString() const { return ToString(""); }
    std::string ToString(std::string_view format) const;
    std::string ToISO8601() const { return ToString(""); }

    // EConvertError "Value %s is not a valid datetime" when the text is not ISO 8601.
    static DateTimeOffset Parse(std::string_view input);
    static bool TryParse(std::string_view input, DateTimeOffset& value);

    // The conversions of the value type: a date-time becomes a local value (unspecified when it has no time
    // of day) and comes back as the local date-time; text is parsed and comes back as the raw input or
    // ToString.
    static DateTimeOffset FromDateTime(TDateTime value);
    static DateTimeOffset FromString(std::string_view value) { return Parse(value); }
    TDateTime AsDateTime() const { return LocalDateTime(); }
    std::string AsString() const { return FRawInput.empty() ? ToString() : FRawInput; }

    TDateTime DateTime() const { return FDateTime; }
    TTimeSpan Offset() const { return FOffset; }
    bool HasOffset() const { return FHasOffset; }
    bool IsUTC() const { return FIsUTC; }
    const std::string& RawInput() const { return FRawInput; }
    TDateTime UtcDateTime() const;
    TDateTime LocalDateTime() const;

private:
    friend class TISO8601;
    void SetOffset(TTimeSpan offset);

    TDateTime FDateTime;
    TTimeSpan FOffset;
    bool FHasOffset = false;
    bool FIsUTC = false;
    std::string FRawInput;
};

// Offset views of a plain date-time.
struct TDateTimeHelper {
    static DateTimeOffset AsLocalTime(TDateTime value) { return DateTimeOffset(value, TDateTimeKind::Local); }
    static DateTimeOffset AsUniversalTime(TDateTime value) {
        return DateTimeOffset(value, TDateTimeKind::Utc);
    }
    // The value read as UTC, converted to local time.
    static DateTimeOffset ToLocalTime(TDateTime value);
    // The value read as local time, converted to UTC.
    static DateTimeOffset ToUniversalTime(TDateTime value);
};

// The tolerant ISO 8601 reader: "yyyy-mm-dd", "yyyymmdd" or "dd/mm/yyyy", then a time with "T" or a space
// ("hh", "hh:nn", "hh:nn:ss[.fff]", or without colons after a "T"), then "Z" or "+hh[:nn]" / "-hh[:nn]".
class TISO8601 {
public:
    explicit TISO8601(std::string_view value) : FValue(value) {}
    DateTimeOffset Parse();
    bool TryParse(DateTimeOffset& value);
    static DateTimeOffset Parse(std::string_view value);
    static bool TryParse(std::string_view value, DateTimeOffset& result);

private:
    char Peek(std::size_t ahead = 0) const;
    bool AtEnd() const { return Peek() == '\0'; }
    bool ReadDigits(int count, int& number);
    bool ReadDate(TDateTime& date);

    std::string FValue;
    std::size_t FCharIndex = 0;
    bool FIsUTC = false;
};

template <class T> constexpr bool IsDateTimeOffsetType() {
    return std::is_same_v<std::remove_cvref_t<T>, DateTimeOffset>;
}
inline bool IsDateTimeOffsetType(const std::type_info& type) {
    return type == typeid(DateTimeOffset);
}

} // namespace Zof
