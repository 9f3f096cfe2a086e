// Character classes, text checks, value conversions and rounding.
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Zof2.Xml.Utils.h"

using namespace Zof::Xml;
namespace Rtl = Platform::Rtl;

TEST(XmlUtils, CharacterClassesAndTextChecks) {
    // XML excludes FFFE from its characters although it fits in 16 bits, while code points above
    // FFFF, such as 1F600 below, are allowed.
    EXPECT_EQ(TXmlCharHelper::CharKind(0xFFFE), TXmlCharKind::Invalid);
    EXPECT_EQ(TXmlCharHelper::CharKind(0xE9), TXmlCharKind::Character);
    EXPECT_EQ(TXmlCharHelper::CharKind(U'\r'), TXmlCharKind::NewLine13);
    EXPECT_FALSE(TXmlCharHelper::IsChar(0x1));
    EXPECT_TRUE(TXmlCharHelper::IsChar(0x1F600));
    EXPECT_FALSE(IsValidXmlName(""));
    EXPECT_FALSE(IsValidXmlName("1a"));
    EXPECT_FALSE(IsValidXmlName("-a"));
    EXPECT_TRUE(IsValidXmlName("p:a"));
    EXPECT_TRUE(IsValidXmlName("_a"));
    // The name is UTF-8, so its bytes have to be decoded before the letters are classified.
    EXPECT_TRUE(IsValidXmlName("a\xC3\xA7\xC3\xA3o"));
    // A hyphen at the end would run into the closing "-->" and form the forbidden "--". The CDATA
    // and PI checks refuse their own closing marks for the same reason.
    EXPECT_FALSE(IsValidCommentText("a-"));
    EXPECT_FALSE(IsValidCommentText("a--b"));
    EXPECT_TRUE(IsValidCommentText(""));
    EXPECT_FALSE(IsValidCDataText("a]]>"));
    EXPECT_FALSE(IsValidPIText("a?>"));
    EXPECT_TRUE(IsWhitespaceText(" \t\r\n"));
    // Empty text counts as whitespace, so a caller that needs content has to test for emptiness
    // separately.
    EXPECT_TRUE(IsWhitespaceText(""));
    EXPECT_EQ(LineBreakToCharRef(TXmlLineBreak::CRLF), "&#xD;&#xA;");
    EXPECT_TRUE(IsIsoDateTimeText("2024-01-05T10:20:30.123-03:00"));
    EXPECT_FALSE(IsIsoDateTimeText("2024-01-05"));
    EXPECT_FALSE(IsIsoDateTimeText("  "));
}

TEST(XmlUtils, ValuesToText) {
    // The second argument is the number of decimals: 0 drops the point as well, 2 pads with zeros,
    // and -1 writes only the digits needed, as does leaving it out.
    EXPECT_EQ(TXmlDataUtils::FloatToStr(2.4, 0), "2");
    EXPECT_EQ(TXmlDataUtils::FloatToStr(1.5, 2), "1.50");
    EXPECT_EQ(TXmlDataUtils::FloatToStr(0.1, -1), "0.1");
    EXPECT_EQ(TXmlDataUtils::FloatToStr(1234567.5, 2), "1234567.50");
    EXPECT_EQ(TXmlDataUtils::FloatToStr(1234.5), "1234.5");
    // The precision in the format sets a minimum of three digits, so 7 is padded to 007.
    EXPECT_EQ(TXmlDataUtils::IntToStr(7, "%.3d"), "007");
    EXPECT_EQ(TXmlDataUtils::IntToStr(123), "123");
    EXPECT_EQ(TXmlDataUtils::Int64ToStr(-9000000000LL), "-9000000000");
    EXPECT_EQ(TXmlDataUtils::BooleanToStr(true), "true");
    // TimeToStr writes milliseconds only when they are not zero. DateTimeToStr differs: it writes
    // .000 unless told to ignore them.
    EXPECT_EQ(TXmlDataUtils::TimeToStr(Rtl::EncodeTime(10, 20, 30, 5)), "10:20:30.005");
    EXPECT_EQ(TXmlDataUtils::TimeToStr(Rtl::EncodeTime(10, 20, 30, 0)), "10:20:30");
    EXPECT_EQ(TXmlDataUtils::DateToStr(Rtl::EncodeDate(2024, 1, 5)), "2024-01-05");
    auto moment = Rtl::EncodeDateTime(2024, 3, 4, 14, 7, 9, 45);
    // The offset is in minutes: 14:07 UTC less 180 minutes is 11:07, written with -03:00. The
    // clock time and the suffix must change together, or the text would name another moment.
    EXPECT_EQ(TXmlDataUtils::DateTimeToStr(moment,
                                           TISO8601Option::InputIsUTC | TISO8601Option::TimeZoneOffset, -180),
              "2024-03-04T11:07:09.045-03:00");
    // A single option is not yet a set, hence the cast; joining two with | gives the set type
    // directly.
    EXPECT_EQ(TXmlDataUtils::DateTimeToStr(moment, static_cast<TISO8601Options>(TISO8601Option::InputIsUTC)),
              "2024-03-04T14:07:09.045Z");
    EXPECT_EQ(
        TXmlDataUtils::DateTimeToStr(moment, TISO8601Option::InputIsUTC | TISO8601Option::IgnoreMilliseconds),
        "2024-03-04T14:07:09Z");
}

namespace {

// Sets the process's time zone for one test and puts the earlier one back.
class TZoneGuard {
public:
    // The earlier value is copied at once, because setenv may invalidate the pointer getenv
    // returned. tzset then makes the C library take up the new zone. TZ belongs to the whole
    // process, so other threads should not convert times meanwhile.
    explicit TZoneGuard(const char* zone) {
        if (const char* before = std::getenv("TZ"))
            FBefore = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early or an exception
    // passes through.
    ~TZoneGuard() {
        // A variable that was not set is removed again, since an empty TZ does not mean the same
        // as none.
        if (FBefore)
            setenv("TZ", FBefore->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> FBefore;
};

} // namespace

TEST(XmlUtils, ALocalTimeSkippedByDaylightSavingIsRefused) {
    // Three hours behind UTC, two in summer time, which begins at midnight on the third Sunday of October
    // (21 October 2018) and ends at midnight on the third Sunday of February.
    TZoneGuard zone("<-03>3<-02>,M10.3.0/0,M2.3.0/0");
    try {
        // Without InputIsUTC the value is taken as local time. Clocks jump from 00:00 to 01:00 on
        // this night, so 00:30 matches no moment in UTC.
        TXmlDataUtils::DateTimeToStr(Rtl::EncodeDateTime(2018, 10, 21, 0, 30, 0, 0));
        FAIL() << "a local time that never was was written";
    } catch (const ELocalTimeInvalid& e) {
        // The expected text formats the date with the same library function, so the test does not
        // depend on that function's date format.
        EXPECT_EQ(std::string(e.what()),
                  "The given \"" + Rtl::DateTimeToStr(Rtl::EncodeDateTime(2018, 10, 21, 0, 30, 0, 0)) +
                      "\" local time is invalid (situated within the missing period prior to DST).");
    }
    // On either side of the gap the offset differs: 01:30 is two hours behind UTC and gives 03:30,
    // while 23:30 the evening before is three behind and gives 02:30.
    EXPECT_EQ(TXmlDataUtils::DateTimeToStr(Rtl::EncodeDateTime(2018, 10, 21, 1, 30, 0, 0)),
              "2018-10-21T03:30:00.000Z");
    EXPECT_EQ(TXmlDataUtils::DateTimeToStr(Rtl::EncodeDateTime(2018, 10, 20, 23, 30, 0, 0)),
              "2018-10-21T02:30:00.000Z");
    // The hour repeated where summer time ends is written, and a value given as UTC is never refused.
    EXPECT_NO_THROW(TXmlDataUtils::DateTimeToStr(Rtl::EncodeDateTime(2019, 2, 16, 23, 30, 0, 0)));
    // The same clock reading as the refused one, but as UTC it needs no zone rule and is written
    // unchanged.
    EXPECT_EQ(TXmlDataUtils::DateTimeToStr(Rtl::EncodeDateTime(2018, 10, 21, 0, 30, 0, 0),
                                           static_cast<TISO8601Options>(TISO8601Option::InputIsUTC)),
              "2018-10-21T00:30:00.000Z");
}

TEST(XmlUtils, ADateWithAnOffsetIsTheLocalDateMovedToUtcAndByTheOffset) {
    // The expected values include the local offset, so the zone has to be fixed for the test to
    // pass on any machine.
    TZoneGuard zone("<-03>3");
    struct Case {
        const char* Text;
        TDateTime Expected;
    };
    // Local midnight is 03:00 UTC, and the written offset is then added: -03:00 gives 00:00, Z
    // leaves 03:00, +0130 gives 04:30 and +3 gives 06:00.
    for (const Case& c : std::vector<Case>{{"2024-01-05-03:00", Rtl::EncodeDateTime(2024, 1, 5, 0, 0, 0, 0)},
                                           {"2024-01-05Z", Rtl::EncodeDateTime(2024, 1, 5, 3, 0, 0, 0)},
                                           // the offset's forms of the common utilities: hh:nn, hhnn, hh
                                           {"2024-01-05+0130", Rtl::EncodeDateTime(2024, 1, 5, 4, 30, 0, 0)},
                                           {"2024-01-05+3", Rtl::EncodeDateTime(2024, 1, 5, 6, 0, 0, 0)},
                                           {"2024-01-05+3:00", Rtl::EncodeDateTime(2024, 1, 5, 6, 0, 0, 0)}})
        EXPECT_EQ(TXmlDataUtils::StrToDate(c.Text), c.Expected) << c.Text;
    // The hour may have one digit but the minutes need two.
    EXPECT_THROW(TXmlDataUtils::StrToDate("2024-01-05+3:0"), EXmlConversionError);
}

TEST(XmlUtils, TextToValues) {
    EXPECT_TRUE(TXmlDataUtils::StrToBoolean("1"));
    EXPECT_FALSE(TXmlDataUtils::StrToBoolean("false"));
    // Matching is exact: capitals and surrounding spaces are refused, and the message quotes the
    // text just as it was given.
    for (const char* bad : {"TRUE", " true", "yes"}) {
        try {
            TXmlDataUtils::StrToBoolean(bad);
            FAIL() << bad;
        } catch (const EXmlConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid boolean value");
        }
    }
    EXPECT_EQ(TXmlDataUtils::StrToInt("-42"), -42);
    // The whole text has to be a number, so trailing characters are an error and not ignored. The
    // next value is well formed but exceeds the 32-bit maximum of 2147483647.
    EXPECT_THROW(TXmlDataUtils::StrToInt("4x"), EXmlConversionError);
    EXPECT_THROW(TXmlDataUtils::StrToInt("99999999999"), EXmlConversionError);
    EXPECT_DOUBLE_EQ(TXmlDataUtils::StrToFloat("1.5e3"), 1500.0);
    // The decimal separator is the point; a comma is refused, not read as one.
    EXPECT_THROW(TXmlDataUtils::StrToFloat("1,5"), EXmlConversionError);
    EXPECT_EQ(TXmlDataUtils::StrToDate("2024-01-05"), Rtl::EncodeDate(2024, 1, 5));
    try {
        // Well formed but not in the calendar, so the check has to go beyond the pattern of
        // digits.
        TXmlDataUtils::StrToDate("2023-02-30");
        FAIL();
    } catch (const EXmlConversionError& e) {
        EXPECT_STREQ(e.what(), "'2023-02-30' is not a valid date");
    }
    // Besides the ISO form, day/month/year with a space before the time is accepted.
    EXPECT_EQ(TXmlDataUtils::StrToDateTime("31/01/2024 10:20:30"),
              Rtl::EncodeDateTime(2024, 1, 31, 10, 20, 30, 0));
    // The fraction is a part of a second, so .5 means 500 milliseconds and not 5.
    EXPECT_EQ(TXmlDataUtils::StrToDateTime("2024-01-31T10:20:30.5"),
              Rtl::EncodeDateTime(2024, 1, 31, 10, 20, 30, 500));
    EXPECT_THROW(TXmlDataUtils::StrToDateTime(""), EXmlConversionError);
    EXPECT_EQ(TXmlDataUtils::TimeToStr(TXmlDataUtils::StrToTime("10:20:30")), "10:20:30");
    EXPECT_THROW(TXmlDataUtils::StrToTime("25:00:00"), EXmlConversionError);
    auto bytes = TXmlDataUtils::StrToBytes("aGVsbG8=");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    // '$' is outside the base64 alphabet. Any exception type will do here, unlike the conversions
    // above.
    EXPECT_ANY_THROW(TXmlDataUtils::StrToBytes("a$=="));
}

// The digit is a power of ten: -2 rounds to hundredths, 0 to units and 2 to hundreds, so 1250
// becomes 1300 and -1249 becomes -1200.
TEST(XmlUtils, RoundToRoundsHalvesAwayFromZero) {
    struct Case {
        long double value;
        int digit;
        long double expected;
    };
    // 2.675 and 1.005 have no exact binary form, yet they must round as the decimal halves they
    // are written as. The negative cases show that halves move away from zero: -2.5 gives -3, not
    // -2.
    for (const auto& c : std::vector<Case>{{2.675L, -2, 2.68L},
                                           {-2.5L, 0, -3.0L},
                                           {-0.05L, -1, -0.1L},
                                           {1250.0L, 2, 1300.0L},
                                           {1.005L, -2, 1.01L},
                                           {2.4L, 0, 2.0L},
                                           {-1249.0L, 2, -1200.0L}}) {
        // A tolerance is needed because results such as 2.68 are not exact in binary either.
        EXPECT_NEAR(static_cast<double>(TMathUtils::RoundTo(c.value, c.digit)),
                    static_cast<double>(c.expected), 1e-9)
            << static_cast<double>(c.value) << " " << c.digit;
    }
}
