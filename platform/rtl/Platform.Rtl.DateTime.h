// The date-time type: days since 1899-12-30 with the time of day as the fraction, as the database layer and
// the formats of the system expect.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform::Rtl {

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : FValue(value) {}
    constexpr double Value() const { return FValue; }
    constexpr auto operator<=>(const TDateTime&) const = default;
    // Whole days (the date part) and the time of day.
    TDateTime DatePart() const;
    TDateTime TimePart() const;

private:
    double FValue = 0.0;
};

struct RDateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// EConvertError on an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
RDateParts DecodeDateTime(TDateTime value);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int DayOfWeek(TDateTime value); // 1 = Sunday ... 7 = Saturday
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);

TDateTime Now();   // local time
TDateTime Today(); // local date, time 00:00
TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncYear(TDateTime value, int years = 1);
TDateTime IncMilliSecond(TDateTime value, std::int64_t ms);
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
int DaysBetween(TDateTime a, TDateTime b);

// Unix time in seconds (UTC) <-> date-time; the conversions treat the date-time as UTC.
std::int64_t DateTimeToUnix(TDateTime value);
TDateTime UnixToDateTime(std::int64_t seconds);
// The local time zone's offset from UTC in minutes at the given local date-time.
int LocalUtcOffsetMinutes(TDateTime local);
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);

// Delphi's FormatDateTime pattern language: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz, am/pm,
// "/" (date separator), ":" (time separator), 'quoted' and "quoted" literals; c, ddddd, t, tt shorthands.
// Names of months and days are the Brazilian ones; separators are "/" and ":".
std::string FormatDateTime(std::string_view pattern, TDateTime value);

// Brazilian forms: "dd/mm/yyyy", "hh:nn:ss", "dd/mm/yyyy hh:nn:ss".
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value); // time omitted when it is 00:00:00, as Delphi does

// Parsing of "dd/mm/yyyy" (also "d/m/yy"), "dd/mm/yyyy hh:nn[:ss[.zzz]]", "hh:nn[:ss]" and the ISO/SQL form
// "yyyy-mm-dd[ hh:nn:ss[.zzz]]" (also with 'T'). EConvertError "'%s' is not a valid date" and similar.
TDateTime StrToDate(std::string_view text);
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToTime(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
// ISO 8601 "yyyy-mm-ddThh:nn:ss.zzz" without offset.
std::string DateToISO8601(TDateTime value);

} // namespace Platform::Rtl
