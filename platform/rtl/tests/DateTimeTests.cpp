// Tests of the date-time type: calendar, milliseconds, dates before 1899, formatting and parsing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"

using namespace Platform::Rtl;

// Checks the date-time type outward from its number: encoding and decoding first, then arithmetic,
// Unix and local time, formatting and parsing. A value is a double that counts days from
// 1899-12-30, with the time of day as its fraction. Arithmetic and parsing results are mostly
// compared through FormatDateTime, so a break in the formatter shows up in those tests too. Input
// that names no real date or time is expected to raise EConvertError, or to return false from the
// Try functions.
TEST(DateTime, EncodesDaysSince18991230) {
    struct Case {
        int y, m, d;
        double value;
    };
    // 1899-12-30 is 0 and 1899-12-31 is 1, which makes 1900-01-01 equal 2. The 1800 row pins a
    // century year without a leap day: 1 January is -36522, and 31 + 28 days later 1 March is
    // -36463. The last two rows are the ends of the calendar.
    for (const auto& c : std::vector<Case>{{1899, 12, 30, 0},
                                           {1900, 1, 1, 2},
                                           {2000, 1, 1, 36526},
                                           {2024, 2, 29, 45351},
                                           {1899, 12, 29, -1},
                                           {1800, 3, 1, -36463},
                                           {1, 1, 1, -693593},
                                           {9999, 12, 31, 2958465}}) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d).Value(), c.value) << c.y << "-" << c.m << "-" << c.d;
        // Decodes the number from the table rather than the result of EncodeDate, so two errors
        // that cancel each other out cannot pass.
        const RDateParts p = DecodeDateTime(TDateTime(c.value));
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
    }
}

TEST(DateTime, ImpossibleDatesAndTimesRaise) {
    struct Case {
        int y, m, d, h, n, s, z;
    };
    // Each row has a single impossible field, so a missing range check on that field makes its row
    // fail.
    for (const auto& c : std::vector<Case>{{2023, 2, 29, 0, 0, 0, 0},
                                           {2024, 13, 1, 0, 0, 0, 0},
                                           {2024, 4, 31, 0, 0, 0, 0},
                                           {0, 1, 1, 0, 0, 0, 0},
                                           {2024, 1, 1, 24, 0, 0, 0},
                                           {2024, 1, 1, 0, 60, 0, 0},
                                           {2024, 1, 1, 0, 0, 0, 1000}}) {
        EXPECT_THROW(EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.z), EConvertError);
    }
    TDateTime out;
    // The Try form reports by its return value instead of raising. 1900 and 2100 divide by 100 but
    // not by 400 and have no 29 February; 2000 divides by 400 and has one.
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, out));
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, out));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_FALSE(IsLeapYear(2100));
}

TEST(DateTime, MillisecondsRoundTripWithoutDrift) {
    // Day zero, a recent date, the last date and a negative one. Doubles get coarser as the day
    // count grows: near 2958465 neighbouring values lie about 0.04 ms apart, so decoding has to
    // round to the nearest millisecond, as truncating could lose one.
    for (const auto& date : {EncodeDate(1899, 12, 30), EncodeDate(2024, 12, 31), EncodeDate(9999, 12, 31),
                             EncodeDate(1850, 6, 15)}) {
        const RDateParts d = DecodeDateTime(date);
        // With 59:59 fixed below, rounding 999 up by mistake would carry into the minute and the
        // hour, and at hour 23 into the next day.
        for (int ms : {0, 1, 499, 500, 998, 999}) {
            for (int h : {0, 12, 23}) {
                const TDateTime v = EncodeDateTime(d.Year, d.Month, d.Day, h, 59, 59, ms);
                const RDateParts p = DecodeDateTime(v);
                EXPECT_EQ(p.Year, d.Year);
                EXPECT_EQ(p.Day, d.Day);
                EXPECT_EQ(p.Hour, h);
                EXPECT_EQ(p.Minute, 59);
                EXPECT_EQ(p.Second, 59);
                EXPECT_EQ(p.Millisecond, ms) << d.Year << " " << h << " " << ms;
            }
        }
    }
}

TEST(DateTime, DatesBefore1899KeepTheTimeAsAPositiveFraction) {
    const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    // The day is -1 and six hours are 0.25, but the fraction is written away from zero: -1.25, not
    // -0.75. Within a negative day a later time is therefore a smaller number, and raw values must
    // not be compared or subtracted as if they were linear.
    EXPECT_EQ(v.Value(), -1.25);
    EXPECT_EQ(v.DatePart().Value(), -1);
    EXPECT_EQ(v.TimePart().Value(), 0.25);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", v), "29/12/1899 06:00");
    // Arithmetic runs on real time across the day zero.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", IncMilliSecond(v, 24 * 3600000LL)), "30/12/1899 06:00");
    // The raw values are about -1.9583 and 0.0417, exactly 2 days apart when subtracted, while the
    // real gap is 2 hours. Both have to be turned into linear time first.
    EXPECT_EQ(MilliSecondsBetween(EncodeDateTime(1899, 12, 29, 23, 0, 0, 0),
                                  EncodeDateTime(1899, 12, 30, 1, 0, 0, 0)),
              2 * 3600000LL);
    EXPECT_EQ(DayOfWeek(v), 6); // a Friday
}

TEST(DateTime, CalendarArithmetic) {
    const TDateTime jan31 = EncodeDateTime(2024, 1, 31, 10, 30, 0, 0);
    // The day is cut to the last one of the target month and the time is kept. Thirteen months
    // from 31 January 2024 end in February 2025, which has only 28 days.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(jan31)), "2024-02-29 10:30");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncMonth(jan31, -2)), "2023-11-30");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncMonth(jan31, 13)), "2025-02-28");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncYear(EncodeDate(2024, 2, 29))), "2025-02-28");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncDay(jan31, 1)), "2024-02-01");
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
    // Only full 24-hour periods count: 23:00 to midnight is one hour, hence 0, although the date
    // changes. The line above passes the later date first and still gets a positive count.
    EXPECT_EQ(DaysBetween(EncodeDateTime(2024, 1, 1, 23, 0, 0, 0), EncodeDate(2024, 1, 2)), 0);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2); // Monday
    // Numbering starts at 1 for Sunday, not Monday as in ISO 8601.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 7)), 1); // Sunday
    EXPECT_EQ(YearOf(jan31), 2024);
    EXPECT_EQ(MonthOf(jan31), 1);
    EXPECT_EQ(DayOf(jan31), 31);
}

TEST(DateTime, ArithmeticPastTheCalendarRaises) {
    const TDateTime last = EncodeDateTime(9999, 12, 31, 23, 59, 59, 999);
    const TDateTime first = EncodeDate(1, 1, 1);
    // Adding nothing at either end must succeed, so the limits themselves are valid and only a
    // result beyond them raises.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", IncMilliSecond(last, 0)), "9999-12-31 23:59:59.999");
    EXPECT_THROW(IncMilliSecond(last, 1), EConvertError);
    EXPECT_THROW(IncDay(last, 1), EConvertError);
    EXPECT_THROW(IncMilliSecond(first, -1), EConvertError);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncMilliSecond(first, 0)), "0001-01-01");
}

TEST(DateTime, UnixTime) {
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
    // 2000-01-01 is day 36526 and 1970-01-01 is day 25569; the 10957 days between them times 86400
    // give 946684800.
    EXPECT_EQ(DateTimeToUnix(EncodeDate(2000, 1, 1)), 946684800);
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(1969, 12, 31, 23, 59, 59, 0)), -1);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", UnixToDateTime(1700000000)), "2023-11-14 22:13:20");
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-86400 * 365)), -86400 * 365);
}

TEST(DateTime, LocalTimeFollowsTheZone) {
    // Each test runs in its own process, so the zone can be set here.
    setenv("TZ", "<-03>3", 1);
    // The C library rereads TZ here. POSIX counts the offset westward, so the 3 means three hours
    // behind UTC, which is the -180 minutes expected below.
    tzset();
    const TDateTime local = EncodeDateTime(2024, 6, 1, 10, 0, 0, 250);
    EXPECT_EQ(LocalUtcOffsetMinutes(local), -180);
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", LocalToUtc(local)), "13:00:00.250");
    EXPECT_EQ(UtcToLocal(LocalToUtc(local)), local);
    const TDateTime now = Now();
    EXPECT_EQ(Today(), now.DatePart());
}

TEST(DateTime, FormatDateTimePatterns) {
    // Month 3, day 5, minute 7 and second 9 are all different single digits, so mixed-up fields
    // and missing zero padding both show in the text.
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        std::string pattern, expected;
    };
    // Letters work in either case. "mm" is the month except after an hour, where it is the minute:
    // "dd/mm/yyyy HH:mm" gives 03 and then 07. Quoted text is copied without its quotes, and an
    // unknown letter such as "x" stands for itself. An am/pm marker also changes the hour written
    // before it, 14 to 02, so the formatter must know of the marker before it writes the hour.
    for (const auto& c : std::vector<Case>{
             {"dd/mm/yyyy", "05/03/2024"},
             {"d/m/yy", "5/3/24"},
             {"yyyy-mm-dd", "2024-03-05"},
             {"yyyymmdd", "20240305"},
             {"ddmmyyyy", "05032024"},
             {"dd.mm.yyyy", "05.03.2024"},
             {"mm/yyyy", "03/2024"},
             {"yyyy-mm-dd_HH-nn-ss", "2024-03-05_14-07-09"},
             {"yyyy-mm-dd HH:nn:ss.zzz", "2024-03-05 14:07:09.045"},
             {"hh:nn:ss:zzz", "14:07:09:045"},
             {"dd/MM/yyyy HH:nn:ss", "05/03/2024 14:07:09"},
             {"dd/mm/yyyy HH:mm", "05/03/2024 14:07"},
             {"yyyyMMdd_HHnnss", "20240305_140709"},
             {"yyyymmddHHnnsszzz", "20240305140709045"},
             {"dd/mm/yyy \"às\" HH:nn:ss", "05/03/2024 às 14:07:09"},
             {"'dia' d 'de' mmmm", "dia 5 de março"},
             {"ddd, dddd, mmm", "ter, terça-feira, mar"},
             {"ddddd", "05/03/2024"},
             {"dddddd", "terça-feira, 5 de março de 2024"},
             {"c", "05/03/2024 14:07:09"},
             {"t | tt", "14:07 | 14:07:09"},
             {"h:n:s.z", "14:7:9.45"},
             {"hh:nn am/pm", "02:07 pm"},
             {"h AM/PM", "2 PM"},
             {"h a/p", "2 p"},
             {"x y", "x 24"},
         }) {
        EXPECT_EQ(FormatDateTime(c.pattern, v), c.expected) << c.pattern;
    }
    // Hour 0 reads as 12 on the 12-hour clock.
    EXPECT_EQ(FormatDateTime("hh:nn AM/PM", EncodeTime(0, 5, 0, 0)), "12:05 AM");
}

TEST(DateTime, BrazilianFormsOmitAZeroTime) {
    EXPECT_EQ(DateToStr(EncodeDate(2015, 4, 1)), "01/04/2015");
    EXPECT_EQ(TimeToStr(EncodeTime(8, 5, 3, 0)), "08:05:03");
    // A time of exactly midnight is left out, so the text alone cannot tell a plain date from a
    // date at 00:00:00.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2015, 4, 1)), "01/04/2015");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2015, 4, 1, 8, 5, 3, 0)), "01/04/2015 08:05:03");
    EXPECT_EQ(DateToISO8601(EncodeDateTime(2015, 4, 1, 8, 5, 3, 7)), "2015-04-01T08:05:03.007");
}

TEST(DateTime, ParsesTheBrazilianAndIsoForms) {
    struct Case {
        std::string text, expected;
    };
    // Outer blanks are ignored and the two-digit year 15 becomes 2015. The ".5" is a fraction of a
    // second, 500 ms and not 5. A time alone lands on day zero, 1899-12-30.
    for (const auto& c : std::vector<Case>{{"01/04/2015", "2015-04-01 00:00:00.000"},
                                           {" 1/4/2015 ", "2015-04-01 00:00:00.000"},
                                           {"1/4/15", "2015-04-01 00:00:00.000"},
                                           {"31/12/1899 10:20", "1899-12-31 10:20:00.000"},
                                           {"29/02/2024 23:59:59.999", "2024-02-29 23:59:59.999"},
                                           {"2024-01-31", "2024-01-31 00:00:00.000"},
                                           {"2024-01-31 10:20:30", "2024-01-31 10:20:30.000"},
                                           {"2024-01-31T10:20:30.5", "2024-01-31 10:20:30.500"},
                                           {"10:20:30", "1899-12-30 10:20:30.000"}}) {
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", StrToDateTime(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(StrToDate("2024-02-29"), EncodeDate(2024, 2, 29));
    EXPECT_EQ(StrToTime("10:20"), EncodeTime(10, 20, 0, 0));
    EXPECT_EQ(StrToDate("10/10/1850"), EncodeDate(1850, 10, 10));
    // 28 December 1899 is day -2, and noon adds its 0.5 away from zero.
    EXPECT_EQ(StrToDateTime("28/12/1899 12:00").Value(), -2.5);
}

TEST(DateTime, RejectsTextThatIsNotADate) {
    // Slashed dates are read day first, so "01/13/2024" has month 13. A three-digit year, dashes
    // in a day-first date, trailing characters and a "T" with no time after it are refused too.
    for (const std::string text :
         {"", "abc", "31/02/2024", "2024-02-30", "32/01/2024", "01/13/2024", "1/4/215", "01/04/2015x",
          "2024-01-31T", "2015-4", "01-04-2015", "01/04/2015 25:00"}) {
        TDateTime v;
        EXPECT_FALSE(TryStrToDateTime(text, v)) << text;
        EXPECT_THROW(StrToDateTime(text), EConvertError) << text;
    }
    // Returns the message of the EConvertError, or "no error" when the parser accepts the text, so
    // a wrong acceptance fails as a readable string mismatch.
    const auto message = [](auto parse, const std::string& text) {
        try {
            parse(text);
        } catch (const EConvertError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(StrToDate, "30/02/2024"), "'30/02/2024' is not a valid date");
    // StrToDate refuses text with a time and StrToTime refuses a date, while StrToDateTime takes
    // either form. The message names the kind that the called function wanted.
    EXPECT_EQ(message(StrToDate, "01/04/2015 10:00"), "'01/04/2015 10:00' is not a valid date");
    EXPECT_EQ(message(StrToDateTime, "x"), "'x' is not a valid date and time");
    EXPECT_EQ(message(StrToTime, "24:00"), "'24:00' is not a valid time");
    EXPECT_EQ(message(StrToTime, "01/04/2015"), "'01/04/2015' is not a valid time");
}
