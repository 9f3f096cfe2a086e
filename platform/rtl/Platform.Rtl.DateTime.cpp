// The date-time type: calendar arithmetic, local time, the FormatDateTime pattern language and date parsing.
#include "Platform.Rtl.DateTime.h"

#include <cmath>
#include <ctime>
#include <cstdio>

#include "Platform.Rtl.Exceptions.h"

namespace Platform::Rtl {

namespace {

// Converts between a day-count date-time value and calendar fields, wall-clock text and Unix
// seconds. A value is a double holding days from 1899-12-30 plus a day fraction; Split turns it
// into a whole day and a millisecond, and Join turns these back. Decoding, formatting and date
// arithmetic start from Split, so they share one rounding rule. Arithmetic goes through a linear
// millisecond count, because before day 0 the raw double does not grow steadily with time.
// Formatting walks a pattern over decoded fields, and parsing runs a cursor over the text and
// builds a value from the fields it reads.
constexpr std::int64_t MSecsPerDay = 86'400'000;
constexpr std::int64_t UnixDateDelta = 25'569; // days from 1899-12-30 to 1970-01-01

// Days relative to 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of the year.
    y -= m <= 2;
    // Eras are 400-year blocks of 146097 days. Subtracting 399 first makes the division round down
    // for negative years, which keeps yoe within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The 153/5 factor gives the days before a month counted from March: for April (1) it is (153
    // + 2) / 5 = 31, the length of March.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01, so the Unix epoch comes out as
    // 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: it finds the 400-year era, the year in it, the day of that
// March-based year, then month and day.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before the division by 365, so the last day of a leap
    // year does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the previous March-based year, so the calendar year
    // is one higher for them.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// The calendar day (relative to 1899-12-30) and the millisecond of the day, rounded to the nearest
// millisecond. Before 1899-12-30 the integer part is the day and the fraction's magnitude the time.
struct RSplit {
    std::int64_t Day;
    std::int64_t Ms;
};

RSplit Split(double value) {
    // NaN and infinities must be stopped before llround. The bound keeps the millisecond product
    // near 2.6e14, well inside 64 bits, but is wider than years 1 to 9999, so a decoded year can
    // still lie outside them.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        throw EConvertError("Invalid argument to date encode");
    // Rounding the whole product carries into the next day by itself: 1.9999999999 becomes
    // 172800000 ms, which is day 2 and millisecond 0.
    if (value >= 0) {
        const auto total = static_cast<std::int64_t>(std::llround(value * static_cast<double>(MSecsPerDay)));
        return {total / MSecsPerDay, total % MSecsPerDay};
    }
    // Below zero the fraction still counts forward from midnight: -1.25 gives day -1 and 21600000
    // ms, which is 06:00 on 1899-12-29.
    const double whole = std::trunc(value);
    auto day = static_cast<std::int64_t>(whole);
    auto ms =
        static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * static_cast<double>(MSecsPerDay)));
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        --day;
    }
    return {day, ms};
}

// For a negative day the time is subtracted, matching how Split reads it. Day -1 at 06:00 must
// become -1.25; adding would give -0.75, which Split reads as 18:00 on 1899-12-30.
double Join(std::int64_t day, std::int64_t ms) {
    const double time = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

// Milliseconds on a linear scale, for arithmetic across 1899-12-30.
std::int64_t ToLinearMs(TDateTime value) {
    const RSplit s = Split(value.Value());
    // Here time always moves upwards: -1.25 becomes -86400000 + 21600000 = -64800000, later than
    // -1.0 at -86400000.
    return s.Day * MSecsPerDay + s.Ms;
}

// Turns a linear count back into a value and throws when the day falls outside the supported
// years, so the arithmetic helpers need no range check of their own on the result.
TDateTime FromLinearMs(std::int64_t total) {
    std::int64_t day = total / MSecsPerDay, ms = total % MSecsPerDay;
    // Division truncates towards zero, so a negative remainder is moved into the day before:
    // -64800000 gives day 0 and a negative rest, corrected to day -1 and 21600000 ms.
    if (ms < 0) {
        ms += MSecsPerDay;
        --day;
    }
    // 0001-01-01 .. 9999-12-31, as EncodeDate allows.
    if (day < -693593 || day > 2958465)
        throw EConvertError("Invalid argument to date encode");
    return TDateTime(Join(day, ms));
}

// The month is tested before DaysInMonth is reached, because that function throws on a bad month
// while this check must just return false.
bool ValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool ValidTime(int hour, int minute, int second, int ms) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && ms >= 0 &&
           ms < 1000;
}

// The 60LL literal makes the whole sum 64-bit. The caller must have checked the fields with
// ValidTime, as nothing is checked here.
std::int64_t TimeMs(int hour, int minute, int second, int ms) {
    return ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
}

constexpr const char* ShortMonthNames[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                             "jul", "ago", "set", "out", "nov", "dez"};
constexpr const char* LongMonthNames[12] = {"janeiro",  "fevereiro", "março",    "abril",
                                            "maio",     "junho",     "julho",    "agosto",
                                            "setembro", "outubro",   "novembro", "dezembro"};
constexpr const char* ShortDayNames[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
constexpr const char* LongDayNames[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                         "quinta-feira", "sexta-feira",   "sábado"};
constexpr std::string_view ShortDateFormat = "dd/mm/yyyy";
// The words "de" are quoted because a bare d would be read as a day token. The result looks like
// "segunda-feira, 5 de fevereiro de 2024".
constexpr std::string_view LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
constexpr std::string_view ShortTimeFormat = "hh:nn";
constexpr std::string_view LongTimeFormat = "hh:nn:ss";

// Handles ASCII letters only, so bytes of multi-byte characters pass through unchanged and the
// locale has no effect.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Upper(text[i]) != Upper(prefix[i]))
            return false;
    return true;
}

// digits is a minimum width filled with zeros, not a limit: 7 with 2 gives "07", and 123 with 1
// still gives "123".
void AppendNumber(std::string& out, long long n, int digits) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", digits, n);
    out += buffer;
}

class TDateFormatter {
public:
    // The value is decoded once here, so nested calls to Format work from the same fields.
    TDateFormatter(TDateTime value) {
        FParts = DecodeDateTime(value);
        FDayOfWeek = DayOfWeek(value);
    }

    // Appends to out and never clears it, which lets tokens such as "c" and "t" expand by calling
    // Format again with a fixed pattern.
    void Format(std::string_view pattern, std::string& out, int level = 0) {
        // Stops runaway nesting. The built-in patterns contain no token that expands further, so
        // they stay at level 1.
        if (level > 2)
            return;
        char lastToken = ' ';
        std::size_t i = 0;
        while (i < pattern.size()) {
            const char starter = pattern[i];
            char token = Upper(starter);
            if (token >= 'A' && token <= 'Z') {
                // An "m" run means minutes when the last letter token was an hour, so "hh:mm"
                // works. Punctuation and quoted text do not reset this, but the minutes token
                // does: in "hh:mm mm" the second run is the month.
                if (token == 'M' && lastToken == 'H')
                    token = 'N';
                lastToken = token;
            }
            // Measures the run of the same letter, ignoring case, and moves i past it. A branch
            // must call it or advance i itself, or the loop would never end.
            const auto count = [&] {
                std::size_t j = i + 1;
                while (j < pattern.size() && Upper(pattern[j]) == Upper(starter))
                    ++j;
                const int n = static_cast<int>(j - i);
                i = j;
                return n;
            };
            switch (token) {
            case 'Y': {
                const int n = count();
                if (n <= 2)
                    AppendNumber(out, FParts.Year % 100, 2);
                else
                    AppendNumber(out, FParts.Year, 4);
                break;
            }
            case 'M': {
                const int n = count();
                // The run length is also the width, so "m" gives 2 and "mm" gives 02 for February;
                // three letters pick the short name and more pick the long one.
                if (n <= 2)
                    AppendNumber(out, FParts.Month, n);
                else
                    out += (n == 3 ? ShortMonthNames : LongMonthNames)[FParts.Month - 1];
                break;
            }
            case 'D': {
                const int n = count();
                // Up to two letters give the day number, three or four the weekday name, five the
                // short date and six or more the long date.
                if (n <= 2)
                    AppendNumber(out, FParts.Day, n);
                else if (n <= 4)
                    out += (n == 3 ? ShortDayNames : LongDayNames)[FDayOfWeek - 1];
                else
                    Format(n == 5 ? ShortDateFormat : LongDateFormat, out, level + 1);
                break;
            }
            case 'H': {
                const int n = count();
                int hour = FParts.Hour;
                // i already points past the hour run, so only a marker later in the same pattern
                // switches to the 12-hour clock.
                if (HasAmPm(pattern.substr(i))) {
                    // Hours 0 and 12 both give 0 here and are shown as 12; 13 becomes 1.
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                AppendNumber(out, hour, n >= 2 ? 2 : 1);
                break;
            }
            case 'N': {
                const int n = count();
                AppendNumber(out, FParts.Minute, n >= 2 ? 2 : 1);
                break;
            }
            case 'S': {
                const int n = count();
                AppendNumber(out, FParts.Second, n >= 2 ? 2 : 1);
                break;
            }
            case 'Z': {
                const int n = count();
                // Two or more letters pad to three digits, so 7 ms prints as 007; a single "z"
                // prints 7.
                AppendNumber(out, FParts.Millisecond, n >= 2 ? 3 : 1);
                break;
            }
            case 'T': {
                const int n = count();
                Format(n == 1 ? ShortTimeFormat : LongTimeFormat, out, level + 1);
                break;
            }
            case 'C': {
                count();
                Format(ShortDateFormat, out, level + 1);
                // At exactly midnight the general format shows the date alone.
                if (FParts.Hour || FParts.Minute || FParts.Second || FParts.Millisecond) {
                    out += ' ';
                    Format(LongTimeFormat, out, level + 1);
                }
                break;
            }
            case 'A': {
                const std::string_view rest = pattern.substr(i);
                const bool pm = FParts.Hour >= 12;
                if (StartsWithNoCase(rest, "am/pm")) {
                    // The case comes from the half of the marker that matches the time: the "pm"
                    // part starts at offset 3 of "am/pm", so "am/PM" prints "am" or "PM".
                    AppendCased(out, pm ? "pm" : "am", rest.substr(pm ? 3 : 0, 2));
                    i += 5;
                } else if (StartsWithNoCase(rest, "a/p")) {
                    AppendCased(out, pm ? "p" : "a", rest.substr(pm ? 2 : 0, 1));
                    i += 3;
                } else if (StartsWithNoCase(rest, "ampm")) {
                    out += pm ? "PM" : "AM";
                    i += 4;
                } else {
                    // An "a" that starts no marker is copied as plain text, one character at a
                    // time.
                    out += starter;
                    ++i;
                }
                break;
            }
            case '/':
                out += '/';
                ++i;
                break;
            case ':':
                out += ':';
                ++i;
                break;
            case '\'':
            case '"': {
                // Text runs to the next quote of the same kind, so the other kind can appear
                // inside it. Without a closing quote the rest of the pattern is literal.
                const std::size_t close = pattern.find(starter, i + 1);
                const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
                out += pattern.substr(i + 1, end - i - 1);
                i = close == std::string_view::npos ? pattern.size() : close + 1;
                break;
            }
            default:
                out += starter;
                ++i;
                break;
            }
        }
    }

private:
    // Looks for a 12-hour marker outside quoted text; an unclosed quote turns the rest into
    // literal text, so the search ends there.
    static bool HasAmPm(std::string_view rest) {
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '\'' || rest[i] == '"') {
                const std::size_t close = rest.find(rest[i], i + 1);
                if (close == std::string_view::npos)
                    return false;
                i = close;
                continue;
            }
            const std::string_view tail = rest.substr(i);
            if (StartsWithNoCase(tail, "am/pm") || StartsWithNoCase(tail, "a/p") ||
                StartsWithNoCase(tail, "ampm"))
                return true;
        }
        return false;
    }

    // "am/pm" and "a/p" follow the case the pattern writes them in.
    static void AppendCased(std::string& out, std::string_view word, std::string_view written) {
        for (std::size_t k = 0; k < word.size(); ++k) {
            const bool upper = k < written.size() && written[k] >= 'A' && written[k] <= 'Z';
            out += upper ? Upper(word[k]) : word[k];
        }
    }

    RDateParts FParts;
    int FDayOfWeek;
};

// A small cursor over the text being parsed.
struct TScanner {
    // This is a view, so the caller's text must outlive the scanner. Copying a scanner is cheap
    // and serves as a saved position.
    std::string_view Text;
    std::size_t Pos = 0;

    bool AtEnd() const { return Pos >= Text.size(); }
    // Matches exactly, case included, and leaves the position alone on a mismatch.
    bool Accept(char c) {
        if (!AtEnd() && Text[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    // Up to maxDigits decimal digits; false when there is none.
    bool Number(int& value, int maxDigits, int* digits = nullptr) {
        int n = 0;
        value = 0;
        // Digits beyond maxDigits stay unread, so an overlong number makes the caller's next step
        // fail instead of being cut short.
        while (!AtEnd() && n < maxDigits && Text[Pos] >= '0' && Text[Pos] <= '9') {
            value = value * 10 + (Text[Pos] - '0');
            ++Pos;
            ++n;
        }
        if (digits)
            *digits = n;
        return n > 0;
    }
    void SkipBlanks() {
        while (!AtEnd() && static_cast<unsigned char>(Text[Pos]) <= ' ')
            ++Pos;
    }
};

int ExpandTwoDigitYear(int year) {
    // The fifty-year window around the current year.
    const int currentYear = YearOf(Now());
    // With 2024 as the current year the base is 1974 and its century 1900: 74 becomes 1974, while
    // 73 gives 1973, below the base, and moves to 2073.
    const int centuryBase = currentYear - 50;
    year += centuryBase / 100 * 100;
    if (year < centuryBase)
        year += 100;
    return year;
}

bool ScanDate(TScanner& s, TDateTime& result) {
    int a = 0, b = 0, c = 0, digitsA = 0, digitsC = 0;
    if (!s.Number(a, 4, &digitsA))
        return false;
    // The length of the first number picks the order: four digits mean year-month-day with dashes,
    // one or two mean day/month/year with slashes.
    if (digitsA == 4) {
        // ISO / SQL order.
        if (!s.Accept('-') || !s.Number(b, 2) || !s.Accept('-') || !s.Number(c, 2))
            return false;
        return TryEncodeDate(a, b, c, result);
    }
    if (digitsA > 2 || !s.Accept('/') || !s.Number(b, 2) || !s.Accept('/') || !s.Number(c, 4, &digitsC))
        return false;
    if (digitsC == 3)
        return false;
    // Only a year written with one or two digits is expanded; "0024" has four and stays year 24.
    const int year = digitsC <= 2 ? ExpandTwoDigitYear(c) : c;
    return TryEncodeDate(year, b, a, result);
}

bool ScanTime(TScanner& s, TDateTime& result) {
    int hour = 0, minute = 0, second = 0, ms = 0, msDigits = 0;
    if (!s.Number(hour, 2) || !s.Accept(':') || !s.Number(minute, 2))
        return false;
    if (s.Accept(':')) {
        if (!s.Number(second, 2))
            return false;
        if (s.Accept('.') || s.Accept(',')) {
            if (!s.Number(ms, 3, &msDigits))
                return false;
            // Scales a short fraction to milliseconds: ".5" is read as 5 with one digit and
            // becomes 500.
            for (int k = msDigits; k < 3; ++k)
                ms *= 10;
        }
    }
    if (!ValidTime(hour, minute, second, ms))
        return false;
    result = EncodeTime(hour, minute, second, ms);
    return true;
}

// Follows the same sign rule as Join; date must be a whole day, as TryEncodeDate produces.
TDateTime Combine(TDateTime date, TDateTime time) {
    return TDateTime(date.Value() >= 0 ? date.Value() + time.Value() : date.Value() - time.Value());
}

// Reads an optional or required date, then a time where allowed, and demands that just blanks
// remain. value is written only on success.
bool ParseDateTime(std::string_view text, bool allowDate, bool allowTime, bool requireDate,
                   TDateTime& value) {
    TScanner s{text};
    s.SkipBlanks();
    TDateTime date, time;
    bool haveDate = false;
    if (allowDate) {
        // The date is tried on a copy, so after a failure the time scan starts again from the
        // first character. "12:30" fails as a date at the colon and is then read as a time.
        TScanner probe = s;
        if (ScanDate(probe, date)) {
            s = probe;
            haveDate = true;
        } else if (requireDate) {
            return false;
        }
    }
    if (haveDate && allowTime) {
        const bool separatorT = s.Accept('T');
        if (!separatorT)
            s.SkipBlanks();
        // After a "T" a time must follow; after blanks or nothing it is needed only if text
        // remains, so a date alone is accepted.
        if ((separatorT || !s.AtEnd()) && !ScanTime(s, time))
            return false;
    } else if (!haveDate) {
        if (!allowTime || !ScanTime(s, time))
            return false;
    }
    s.SkipBlanks();
    if (!s.AtEnd())
        return false;
    value = haveDate ? Combine(date, time) : time;
    return true;
}

} // namespace

// Goes through Split rather than plain truncation, so a value within half a millisecond of the
// next midnight counts as that next day when it is not negative.
TDateTime TDateTime::DatePart() const {
    const RSplit s = Split(FValue);
    return TDateTime(static_cast<double>(s.Day));
}

// The result is never negative, even for values before 1899-12-30, where -1.25 gives 0.25.
TDateTime TDateTime::TimePart() const {
    const RSplit s = Split(FValue);
    return TDateTime(static_cast<double>(s.Ms) / static_cast<double>(MSecsPerDay));
}

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        throw EConvertError("Invalid argument to date encode");
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Leaves result untouched when the date is invalid.
bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (!ValidDate(year, month, day))
        return false;
    result = TDateTime(static_cast<double>(DaysFromCivil(year, month, day) + UnixDateDelta));
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (!ValidTime(hour, minute, second, millisecond))
        throw EConvertError("Invalid argument to time encode");
    return TDateTime(static_cast<double>(TimeMs(hour, minute, second, millisecond)) /
                     static_cast<double>(MSecsPerDay));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const TDateTime date = EncodeDate(year, month, day);
    if (!ValidTime(hour, minute, second, millisecond))
        throw EConvertError("Invalid argument to time encode");
    // Join is needed instead of a plain sum, since dates before 1899-12-30 take the time with the
    // opposite sign.
    return TDateTime(
        Join(static_cast<std::int64_t>(date.Value()), TimeMs(hour, minute, second, millisecond)));
}

// The fields come from one rounded millisecond count, so a value just short of a full minute
// carries over and seconds never show as 60.
RDateParts DecodeDateTime(TDateTime value) {
    const RSplit s = Split(value.Value());
    RDateParts parts;
    CivilFromDays(s.Day - UnixDateDelta, parts.Year, parts.Month, parts.Day);
    parts.Hour = static_cast<int>(s.Ms / 3'600'000);
    parts.Minute = static_cast<int>(s.Ms / 60'000 % 60);
    parts.Second = static_cast<int>(s.Ms / 1000 % 60);
    parts.Millisecond = static_cast<int>(s.Ms % 1000);
    return parts;
}

int YearOf(TDateTime value) {
    return DecodeDateTime(value).Year;
}
int MonthOf(TDateTime value) {
    return DecodeDateTime(value).Month;
}
int DayOf(TDateTime value) {
    return DecodeDateTime(value).Day;
}

int DayOfWeek(TDateTime value) {
    // 1899-12-30 was a Saturday.
    const std::int64_t day = Split(value.Value()).Day;
    // Returns 1 for Sunday to 7 for Saturday; day 0 gives 6 + 1 = 7. The second "+ 7" and modulo
    // keep negative days in range: day -10 gives -4, then 3, and returns 4, Wednesday.
    return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // tm counts years from 1900 and months from 0. A leap second can appear as 60, which
    // EncodeDateTime would reject, so it is held at 59.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ts.tv_nsec / 1'000'000));
}

TDateTime Today() {
    return Now().DatePart();
}

TDateTime IncDay(TDateTime value, int days) {
    return IncMilliSecond(value, days * MSecsPerDay);
}

TDateTime IncMonth(TDateTime value, int months) {
    const RDateParts p = DecodeDateTime(value);
    // Months are counted on one scale from year 0. Stepping back one month from January 2024 gives
    // 24287, which is year 2023 with rest 11, so December.
    const std::int64_t index = static_cast<std::int64_t>(p.Year) * 12 + (p.Month - 1) + months;
    const auto year = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
    const int month = static_cast<int>(index - static_cast<std::int64_t>(year) * 12) + 1;
    // Must come before the day is adjusted and encoded, so an out-of-range year is reported here.
    if (year < 1 || year > 9999)
        throw EConvertError("Invalid argument to date encode");
    // A day the target month lacks becomes its last day: 31 January 2024 plus one month is 29
    // February.
    const int day = p.Day > DaysInMonth(year, month) ? DaysInMonth(year, month) : p.Day;
    return EncodeDateTime(year, month, day, p.Hour, p.Minute, p.Second, p.Millisecond);
}

TDateTime IncYear(TDateTime value, int years) {
    return IncMonth(value, years * 12);
}

TDateTime IncMilliSecond(TDateTime value, std::int64_t ms) {
    return FromLinearMs(ToLinearMs(value) + ms);
}

std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
    const std::int64_t diff = ToLinearMs(a) - ToLinearMs(b);
    return diff < 0 ? -diff : diff;
}

// Counts full 24-hour spans, not calendar dates: 23:00 to 01:00 the next day gives 0.
int DaysBetween(TDateTime a, TDateTime b) {
    return static_cast<int>(MilliSecondsBetween(a, b) / MSecsPerDay);
}

// Applies no time zone, so a local time has to pass through LocalToUtc first to give a true Unix
// time.
std::int64_t DateTimeToUnix(TDateTime value) {
    // Whole seconds, truncated towards the epoch.
    return (ToLinearMs(value) - UnixDateDelta * MSecsPerDay) / 1000;
}

TDateTime UnixToDateTime(std::int64_t seconds) {
    return FromLinearMs(UnixDateDelta * MSecsPerDay + seconds * 1000);
}

// Returns the minutes to add to UTC to get local time: positive east of Greenwich, negative west.
// Seconds of an offset are dropped.
int LocalUtcOffsetMinutes(TDateTime local) {
    const RDateParts p = DecodeDateTime(local);
    std::tm tm{};
    tm.tm_year = p.Year - 1900;
    tm.tm_mon = p.Month - 1;
    tm.tm_mday = p.Day;
    tm.tm_hour = p.Hour;
    tm.tm_min = p.Minute;
    tm.tm_sec = p.Second;
    // Asks mktime to work out from the zone rules whether daylight saving applies at that date.
    tm.tm_isdst = -1;
    // The copy is taken first because mktime rewrites the fields of its argument.
    std::tm asUtc = tm;
    const time_t utc = mktime(&tm);
    if (utc == static_cast<time_t>(-1))
        return 0;
    // Reading the same clock fields as UTC makes the difference the offset: three hours behind
    // UTC, wall minus utc is -10800 seconds, so -180 minutes.
    const time_t wall = timegm(&asUtc);
    return static_cast<int>((wall - utc) / 60);
}

TDateTime LocalToUtc(TDateTime local) {
    return IncMilliSecond(local, -static_cast<std::int64_t>(LocalUtcOffsetMinutes(local)) * 60'000);
}

TDateTime UtcToLocal(TDateTime utc) {
    const std::int64_t linear = ToLinearMs(utc) - UnixDateDelta * MSecsPerDay;
    std::int64_t seconds = linear / 1000;
    // Rounds down before 1970: -500 ms divides to 0 but belongs to second -1.
    if (linear % 1000 < 0)
        --seconds;
    const auto t = static_cast<time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is the offset in seconds for that instant. Adding it to the original value keeps
    // the milliseconds.
    return IncMilliSecond(utc, static_cast<std::int64_t>(local.tm_gmtoff) * 1000);
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    std::string out;
    TDateFormatter formatter(value);
    formatter.Format(pattern.empty() ? std::string_view("c") : pattern, out);
    return out;
}

std::string DateToStr(TDateTime value) {
    return FormatDateTime(ShortDateFormat, value);
}

std::string TimeToStr(TDateTime value) {
    return FormatDateTime(LongTimeFormat, value);
}

std::string DateTimeToStr(TDateTime value) {
    return FormatDateTime("c", value);
}

// Trailing text other than blanks, including a time, makes this fail.
bool TryStrToDate(std::string_view text, TDateTime& value) {
    return ParseDateTime(text, true, false, true, value);
}

// Also accepts a time alone, which gives a value on day 0, 1899-12-30.
bool TryStrToDateTime(std::string_view text, TDateTime& value) {
    return ParseDateTime(text, true, true, false, value);
}

TDateTime StrToDate(std::string_view text) {
    TDateTime value;
    if (!TryStrToDate(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid date");
    return value;
}

TDateTime StrToDateTime(std::string_view text) {
    TDateTime value;
    if (!TryStrToDateTime(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
    return value;
}

TDateTime StrToTime(std::string_view text) {
    TDateTime value;
    if (!ParseDateTime(text, false, true, false, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid time");
    return value;
}

std::string DateToISO8601(TDateTime value) {
    // The "T" is quoted because a bare one would expand to the short time. "mm" is the month here
    // as it follows the year, and no zone suffix is written.
    return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", value);
}

} // namespace Platform::Rtl
