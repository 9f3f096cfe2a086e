// Date-time offsets: conversions between local time, UTC and fixed offsets, ISO 8601 output and reading.
#include "Zof2.Types.DateTimeOffset.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "Platform.Rtl.DateTime.h"

namespace Zof {

namespace Rtl = Platform::Rtl;

namespace {

bool HasTimeOfDay(TDateTime value) {
    return value.TimePart().Value() != 0.0;
}

// A TDateTime of day 0 carries a time of day alone, such as 0.5 for 12:00. Truncation rounds
// towards zero, so any value between -1 and 1 has no day part.
bool HasDayPart(TDateTime value) {
    return std::trunc(value.Value()) != 0.0;
}

// Works in whole milliseconds: the division drops ticks below 10,000, so a finer part of the span
// is lost.
TDateTime Shift(TDateTime value, TTimeSpan span) {
    return Rtl::IncMilliSecond(value, span.Ticks / TTimeSpan::TicksPerMillisecond);
}

// The clock read in UTC directly: converting the local clock would be an hour off in the repeated hour at the
// end of daylight saving.
TDateTime UtcClock() {
    using namespace std::chrono;
    // The count starts at 1970-01-01, which is day 25569 of TDateTime, so adding the milliseconds
    // to that day gives the UTC date-time.
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return Rtl::IncMilliSecond(TDateTime(25569.0), ms);
}

TTimeSpan CurrentZoneOffset() {
    return TTimeSpan::FromMinutes(Rtl::LocalUtcOffsetMinutes(Rtl::Now()));
}

} // namespace

DateTimeOffset::DateTimeOffset(TDateTime dateTime, TTimeSpan offset)
    : FDateTime(dateTime), FOffset(offset), FHasOffset(true) {}

// The kind only labels the date-time and never shifts it. Each case assigns a whole new object
// first, which resets every field, so the flags must be set after that assignment. An Unspecified
// value still stores the current zone offset in FOffset, but FHasOffset tells the other methods to
// ignore it.
DateTimeOffset::DateTimeOffset(TDateTime dateTime, TDateTimeKind kind) {
    switch (kind) {
    case TDateTimeKind::Local:
        *this = DateTimeOffset(dateTime, CurrentZoneOffset());
        break;
    case TDateTimeKind::Utc:
        *this = DateTimeOffset(dateTime, TTimeSpan{});
        FIsUTC = true;
        break;
    case TDateTimeKind::Unspecified:
        *this = DateTimeOffset(dateTime, CurrentZoneOffset());
        FHasOffset = false;
        break;
    default:
        throw EDateTimeOffsetException("DateTimeOffset: TDateTimeKind not supported");
    }
}

DateTimeOffset DateTimeOffset::Now() {
    return DateTimeOffset(Rtl::Now(), TDateTimeKind::Local);
}

// Keeps the instant and moves the clock reading: 10:00 at +01:00 becomes 12:00 for an offset of
// +03:00.
DateTimeOffset DateTimeOffset::Now(TTimeSpan offset) {
    DateTimeOffset result = Now();
    result.SetOffset(offset);
    return result;
}

DateTimeOffset DateTimeOffset::Now(int hourOffset) {
    return Now(TTimeSpan::FromHours(hourOffset));
}

DateTimeOffset DateTimeOffset::UtcNow() {
    return DateTimeOffset(UtcClock(), TDateTimeKind::Utc);
}

// With an offset present the instant stays and the clock time moves by the difference; without one
// the clock time stays and merely gains the offset. The raw input is dropped on a change because
// AsString would otherwise return text with the old offset.
void DateTimeOffset::SetOffset(TTimeSpan offset) {
    if (FHasOffset && offset != FOffset)
        FRawInput.clear();
    // The shift needs the old FOffset, so it must run before the new one is stored.
    if (FHasOffset)
        FDateTime = Shift(FDateTime, offset - FOffset);
    else
        FHasOffset = true;
    FOffset = offset;
}

TDateTime DateTimeOffset::UtcDateTime() const {
    if (FHasOffset)
        return Shift(FDateTime, TTimeSpan{-FOffset.Ticks});
    // A date alone is returned as it stands, since a zone conversion could move its midnight into
    // a neighbouring day.
    return HasTimeOfDay(FDateTime) ? Rtl::LocalToUtc(FDateTime) : FDateTime;
}

TDateTime DateTimeOffset::LocalDateTime() const {
    if (!FHasOffset)
        return FDateTime;
    // A value of day 0 has no real date for which to look up a zone rule, so it takes the zone
    // offset of this moment instead.
    if (HasDayPart(FDateTime))
        return Rtl::UtcToLocal(UtcDateTime());
    return Shift(UtcDateTime(), CurrentZoneOffset());
}

DateTimeOffset DateTimeOffset::ToLocalTime() const {
    return DateTimeOffset(LocalDateTime(), TDateTimeKind::Local);
}

DateTimeOffset DateTimeOffset::ToUniversalTime() const {
    return DateTimeOffset(UtcDateTime(), TDateTimeKind::Utc);
}

// Goes through UTC, so the instant is kept: 10:00 UTC becomes 15:30 for +05:30. The result is a
// new object without raw input or UTC flag, so an offset of zero prints "+00:00" and not "Z".
DateTimeOffset DateTimeOffset::ToOffset(TTimeSpan offset) const {
    return DateTimeOffset(Shift(UtcDateTime(), offset), offset);
}

DateTimeOffset DateTimeOffset::ToOffset(int hourOffset) const {
    return ToOffset(TTimeSpan::FromHours(hourOffset));
}

DateTimeOffset DateTimeOffset::RemoveMilliseconds() const {
    const int ms = Rtl::DecodeDateTime(FDateTime).Millisecond;
    return DateTimeOffset(Rtl::IncMilliSecond(FDateTime, -ms), FOffset);
}

std::string DateTimeOffset::ToString(std::string_view format) const {
    std::string pattern;
    // This test comes first, so a date alone without offset ignores the caller's format.
    if (!FHasOffset && !HasTimeOfDay(FDateTime))
        pattern = "yyyy-mm-dd";
    else if (format.find_first_not_of(" \t") == std::string_view::npos)
        pattern = "yyyy-mm-dd\"T\"hh:nn:ss.zzz";
    else
        pattern = format;
    std::string text = Rtl::FormatDateTime(pattern, FDateTime);
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, ".000") == 0)
        text.resize(text.size() - 4);
    if (!FHasOffset)
        return text;
    if (FIsUTC)
        return text + "Z";
    const std::int64_t minutes = FOffset.TotalMinutes();
    char suffix[32];
    // The sign is written apart from the absolute value because -30 minutes divided by 60 gives 0
    // hours and would lose the minus. An offset of -90 minutes prints "-01:30".
    std::snprintf(suffix, sizeof suffix, "%s%.2lld:%.2lld", minutes < 0 ? "-" : "+",
                  static_cast<long long>(std::llabs(minutes) / 60),
                  static_cast<long long>(std::llabs(minutes) % 60));
    return text + suffix;
}

DateTimeOffset DateTimeOffset::Parse(std::string_view input) {
    return TISO8601::Parse(input);
}

bool DateTimeOffset::TryParse(std::string_view input, DateTimeOffset& value) {
    return TISO8601::TryParse(input, value);
}

DateTimeOffset DateTimeOffset::FromDateTime(TDateTime value) {
    DateTimeOffset result(value, TDateTimeKind::Local);
    // A date alone gives up its offset, so that it prints without a time and UtcDateTime leaves
    // its day unchanged.
    if (!HasTimeOfDay(value))
        result.FHasOffset = false;
    return result;
}

DateTimeOffset TDateTimeHelper::ToLocalTime(TDateTime value) {
    return DateTimeOffset(Rtl::UtcToLocal(value), TDateTimeKind::Local);
}

DateTimeOffset TDateTimeHelper::ToUniversalTime(TDateTime value) {
    return DateTimeOffset(Rtl::LocalToUtc(value), TDateTimeKind::Utc);
}

// ---------------------------------------------------------------------------------------------------------------

char TISO8601::Peek(std::size_t ahead) const {
    // Reading past the end yields NUL instead of failing, so callers test characters without
    // checking the length. A NUL inside the text therefore counts as its end too.
    const std::size_t at = FCharIndex + ahead;
    return at < FValue.size() ? FValue[at] : '\0';
}

// Needs exactly count digits. On failure the digits already read stay consumed, and a caller that
// wants to try another form must restore FCharIndex itself.
bool TISO8601::ReadDigits(int count, int& number) {
    number = 0;
    for (int i = 0; i < count; ++i) {
        const char c = Peek();
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
        ++FCharIndex;
    }
    return true;
}

bool TISO8601::ReadDate(TDateTime& date) {
    const std::size_t start = FCharIndex;
    int year = 0, month = 0, day = 0;
    if (ReadDigits(4, year)) {
        const bool dash = Peek() == '-';
        if (dash)
            ++FCharIndex;
        // The first separator decides for the second: "2021-03-04" and "20210304" pass,
        // "2021-0304" does not.
        if (ReadDigits(2, month) && (!dash || Peek() == '-')) {
            if (dash)
                ++FCharIndex;
            if (ReadDigits(2, day) && Rtl::TryEncodeDate(year, month, day, date))
                return true;
        }
    }
    FCharIndex = start;
    if (ReadDigits(2, day) && Peek() == '/') {
        ++FCharIndex;
        if (ReadDigits(2, month) && Peek() == '/') {
            ++FCharIndex;
            if (ReadDigits(4, year)) {
                // The day is expected first, but a month above 12 shows the reverse order:
                // "03/25/2021" is read as day 3, month 25 and swapped to 25 March.
                if (month > 12 && day <= 12)
                    std::swap(month, day);
                if (Rtl::TryEncodeDate(year, month, day, date))
                    return true;
            }
        }
    }
    FCharIndex = start;
    return false;
}

bool TISO8601::TryParse(DateTimeOffset& value) {
    // The result is reset before reading, so after a failure the caller holds a default value and
    // not the previous one.
    value = DateTimeOffset();
    FCharIndex = 0;
    FIsUTC = false;
    // Empty text succeeds as an unspecified day 0, and FRawInput stays empty.
    if (FValue.empty() || FValue[0] == '\0') {
        value = DateTimeOffset(TDateTime(0), TDateTimeKind::Unspecified);
        return true;
    }
    TDateTime date(0);
    // A missing date is no error: ReadDate has put the position back, and "12:30" is then read as
    // a time on day 0.
    if (!ReadDate(date))
        date = TDateTime(0);

    int hours = 0, minutes = 0, seconds = 0, ms = 0;
    const auto isZoneSign = [this] { return Peek() == '+' || Peek() == '-' || Peek() == 'Z'; };
    const auto timeEnds = [&] { return AtEnd() || isZoneSign(); };
    bool timeDone = AtEnd();
    if (!timeDone) {
        bool withT = false;
        if (Peek() == 'T' || Peek() == ' ') {
            withT = Peek() == 'T';
            ++FCharIndex;
        } else if (Peek() < '0' || Peek() > '9') {
            // Lets a zone follow the date directly, as in "2021-03-04Z"; any other character is
            // rejected by the end check below.
            timeDone = true;
        }
        if (!timeDone) {
            if (!ReadDigits(2, hours))
                return false;
            timeDone = timeEnds();
        }
        if (!timeDone) {
            const bool colon = Peek() == ':';
            if (colon)
                ++FCharIndex;
            // Without a "T" the colon is required, so "T1230" is a time and "1230" is not.
            if (!withT && !colon)
                return false;
            if (!ReadDigits(2, minutes))
                return false;
            timeDone = timeEnds();
            if (!timeDone) {
                if (colon) {
                    if (Peek() != ':')
                        return false;
                    ++FCharIndex;
                }
                if (!ReadDigits(2, seconds))
                    return false;
                if (Peek() == '.' || Peek() == ',') {
                    ++FCharIndex;
                    int weight = 100, digits = 0;
                    while (Peek() >= '0' && Peek() <= '9') {
                        ms += (Peek() - '0') * weight;
                        // The weight runs 100, 10, 1, 0, so digits after the third are consumed
                        // but add nothing: ".1239" gives 100 + 20 + 3 = 123 ms.
                        weight /= 10;
                        ++digits;
                        ++FCharIndex;
                        if (timeEnds())
                            break;
                    }
                    if (digits == 0 || !timeEnds())
                        return false;
                }
            }
        }
    }

    bool hasZone = false;
    TTimeSpan offset;
    if (Peek() == 'Z') {
        ++FCharIndex;
        hasZone = true;
        FIsUTC = true;
    } else if (Peek() == '+' || Peek() == '-') {
        const int sign = Peek() == '-' ? -1 : 1;
        ++FCharIndex;
        int zoneHours = 0, zoneMinutes = 0;
        if (!ReadDigits(2, zoneHours))
            return false;
        if (Peek() == ':')
            ++FCharIndex;
        // The minutes may be absent: "+05" ends here with zoneMinutes still 0.
        if (!AtEnd() && !ReadDigits(2, zoneMinutes))
            return false;
        hasZone = true;
        // The sign applies to hours and minutes together: "-03:30" gives -(180 + 30) = -210
        // minutes.
        offset = TTimeSpan::FromMinutes(sign * (zoneHours * 60 + zoneMinutes));
    }
    if (!AtEnd())
        return false;
    if (hours > 23 || minutes > 59 || seconds > 59)
        return false;

    // For 01:02:03.5 this is ((60 + 2) * 60 + 3) * 1000 + 500 = 3,723,500 ms.
    const std::int64_t timeMs = ((hours * 60LL + minutes) * 60 + seconds) * 1000 + ms;
    value = DateTimeOffset(Rtl::IncMilliSecond(date, timeMs), offset);
    // The constructor has just marked the offset as present, so text without a zone must clear
    // that mark afterwards.
    value.FHasOffset = hasZone;
    value.FIsUTC = FIsUTC;
    value.FRawInput = FValue;
    return true;
}

DateTimeOffset TISO8601::Parse() {
    DateTimeOffset value;
    if (!TryParse(value))
        throw Rtl::EConvertError("Value " + FValue + " is not a valid datetime");
    return value;
}

DateTimeOffset TISO8601::Parse(std::string_view value) {
    return TISO8601(value).Parse();
}

bool TISO8601::TryParse(std::string_view value, DateTimeOffset& result) {
    return TISO8601(value).TryParse(result);
}

} // namespace Zof
